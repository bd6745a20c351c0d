#include "common/SafeFile.h"

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QSaveFile>

namespace quorvel::safefile {

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes beside the target and renames over it only after a complete write.
    // Unbuffered, and the size checked: a buffered QSaveFile can commit a write that the
    // disk cut short when the loss happens in its final flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size() || file.size() != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool copyOver(const QString &source, const QString &target)
{
    // Writing a file onto itself would truncate the source before it is read.
    if (sameFile(source, target))
        return false;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    constexpr qint64 chunkSize = 1 << 20;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(chunkSize);
        if (chunk.isEmpty())
            break;
        if (output.write(chunk) != chunk.size()) {
            output.cancelWriting();
            return false;
        }
    }
    if (input.error() != QFileDevice::NoError || output.size() != input.size()) {
        output.cancelWriting();
        return false;
    }
    return output.commit();
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code error;
    const bool same = std::filesystem::equivalent(fsPath(a), fsPath(b), error);
    return !error && same;
}

} // namespace quorvel::safefile
