/*
 * Shared fuzz helpers: one scratch folder per process, whole-file writes and reads, and a failure
 * that prints to stderr and aborts.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

namespace quorvel::fuzz {

const QString &scratchFolder()
{
    static QTemporaryDir dir;
    // Both statics are set on the first call only, so every later call returns the same folder; a
    // failed folder makes each call fail.
    static const QString path = dir.isValid() ? dir.path() : QString();
    if (path.isEmpty())
        fail("cannot make a scratch folder");
    return path;
}

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    // Flushed so the message survives the abort.
    std::fflush(stderr);
    std::abort();
}

} // namespace quorvel::fuzz
