#include "common/Secret.h"

#include <cstring>
#include <new>
#include <utility>

#include <sodium.h>

namespace quorvel {

Secret::Secret(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    assign(bytes);
    sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

Secret::~Secret()
{
    clear();
}

Secret::Secret(const Secret &other)
{
    assign(other.utf8());
}

Secret &Secret::operator=(const Secret &other)
{
    if (this != &other) {
        clear();
        assign(other.utf8());
    }
    return *this;
}

Secret::Secret(Secret &&other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

Secret &Secret::operator=(Secret &&other) noexcept
{
    if (this != &other) {
        clear();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Secret Secret::fromBytes(QByteArrayView bytes)
{
    Secret secret;
    secret.assign(bytes);
    return secret;
}

Secret Secret::takeFrom(QString &text)
{
    Secret secret(text);
    wipe(text);
    return secret;
}

void Secret::assign(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (sodium_init() < 0)
        throw std::bad_alloc();
    // sodium_malloc locks the pages (as far as the system's limit allows) and wipes them when
    // they are freed.
    // One byte more for the zero that ends the bytes for a C interface.
    auto *memory = static_cast<unsigned char *>(sodium_malloc(static_cast<std::size_t>(bytes.size()) + 1));
    if (!memory)
        throw std::bad_alloc();
    std::memcpy(memory, bytes.data(), static_cast<std::size_t>(bytes.size()));
    memory[bytes.size()] = 0;
    m_bytes = memory;
    m_size = static_cast<std::size_t>(bytes.size());
}

QByteArrayView Secret::utf8() const
{
    return m_bytes ? QByteArrayView(m_bytes, static_cast<qsizetype>(m_size)) : QByteArrayView();
}

const char *Secret::terminated() const
{
    return m_bytes ? reinterpret_cast<const char *>(m_bytes) : "";
}

QString Secret::toString() const
{
    return QString::fromUtf8(utf8());
}

void Secret::clear()
{
    if (m_bytes)
        sodium_free(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
}

bool Secret::operator==(const Secret &other) const
{
    return m_size == other.m_size && (m_size == 0 || sodium_memcmp(m_bytes, other.m_bytes, m_size) == 0);
}

void wipe(QString &text)
{
    // data() detaches a shared QString first; then only this copy is overwritten, which is all
    // that can be reached from here.
    if (!text.isEmpty() && !text.isDetached()) {
        text.clear();
        return;
    }
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace quorvel
