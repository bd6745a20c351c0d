#pragma once

#include <cstddef>

#include <QByteArrayView>
#include <QString>

namespace quorvel {

// A password held in memory that is locked against swapping, fenced by guard pages and wiped
// when it is cleared or destroyed. Copies are rare and each has locked memory of its own.
class Secret
{
public:
    Secret() = default;
    // Copies the text as UTF-8; the caller's QString is not touched (see takeFrom).
    explicit Secret(const QString &text);
    ~Secret();
    Secret(const Secret &other);
    Secret &operator=(const Secret &other);
    Secret(Secret &&other) noexcept;
    Secret &operator=(Secret &&other) noexcept;

    // Moves the text into a secret and overwrites the QString's own characters, when the
    // QString is the only holder of them.
    static Secret takeFrom(QString &text);

    // Bytes that are no text, such as a key.
    static Secret fromBytes(QByteArrayView bytes);

    bool isEmpty() const { return m_size == 0; }
    // The UTF-8 bytes, valid while the secret lives and is not changed.
    QByteArrayView utf8() const;
    // The same bytes ending with a zero, for a C interface that takes a string.
    const char *terminated() const;
    // A short-lived copy for an interface that takes a QString.
    QString toString() const;
    void clear();

    bool operator==(const Secret &other) const;

private:
    void assign(QByteArrayView bytes);

    unsigned char *m_bytes = nullptr;
    std::size_t m_size = 0;
};

// Overwrites the characters of a QString that no other QString shares, then empties it.
void wipe(QString &text);

} // namespace quorvel
