#include "common/SafeFile.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "common/Logging.h"

namespace quorvel::safefile {

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Logs why a file could not be read or written, in the system's words.
bool failed(const QFileDevice &file, const char *what)
{
    qCWarning(lcFiles).noquote() << what << QDir::toNativeSeparators(file.fileName()) << "-" << file.errorString();
    return false;
}

bool committed(QSaveFile &file)
{
    return file.commit() || failed(file, "cannot replace");
}

} // namespace

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes beside the target and renames over it only after a complete write.
    // Unbuffered, and the size checked: a buffered QSaveFile can commit a write that the
    // disk cut short when the loss happens in its final flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file, "cannot write");
    if (file.write(bytes) != bytes.size() || file.size() != bytes.size()) {
        failed(file, "cannot write");
        file.cancelWriting();
        return false;
    }
    return committed(file);
}

bool copyOver(const QString &source, const QString &target)
{
    // Writing a file onto itself would truncate the source before it is read.
    if (sameFile(source, target)) {
        qCWarning(lcFiles).noquote() << "will not copy a file onto itself:" << QDir::toNativeSeparators(target);
        return false;
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return failed(input, "cannot read");
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(output, "cannot write");
    constexpr qint64 chunkSize = 1 << 20;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(chunkSize);
        if (chunk.isEmpty())
            break;
        if (output.write(chunk) != chunk.size()) {
            failed(output, "cannot write");
            output.cancelWriting();
            return false;
        }
    }
    if (input.error() != QFileDevice::NoError || output.size() != input.size()) {
        failed(input.error() != QFileDevice::NoError ? static_cast<QFileDevice &>(input) : output, "cannot copy");
        output.cancelWriting();
        return false;
    }
    // A copy of a book is as private as the book (0600), whatever the file it replaces was.
    output.setPermissions(input.permissions());
    return committed(output);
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
