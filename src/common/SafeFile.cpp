#include "common/SafeFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
    if (!file.commit())
        return failed(file, "cannot replace");
    syncFolderOf(file.fileName());
    return true;
}

} // namespace

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QFileDevice &file, const char *what) {
        if (error)
            *error = file.errorString();
        return failed(file, what);
    };
    // QSaveFile writes beside the target and renames over it only after a complete write.
    // Unbuffered, and the size checked: a buffered QSaveFile can commit a write that the
    // disk cut short when the loss happens in its final flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file, "cannot write");
    if (file.write(bytes) != bytes.size() || file.size() != bytes.size()) {
        fail(file, "cannot write");
        file.cancelWriting();
        return false;
    }
    if (!committed(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<QString> reserveBeside(const QString &target, QString *error)
{
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        failed(file, "cannot make a temporary file beside");
        return std::nullopt;
    }
    return file.fileName();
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

bool copyInto(const QString &source, const QString &target, QString *error)
{
    const auto fail = [error](const QFileDevice &file, const char *what) {
        if (error)
            *error = file.errorString();
        return failed(file, what);
    };
    if (sameFile(source, target)) {
        if (error)
            *error = QStringLiteral("a file cannot be copied onto itself");
        qCWarning(lcFiles).noquote() << "will not copy a file onto itself:" << QDir::toNativeSeparators(target);
        return false;
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return fail(input, "cannot read");
    QFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(output, "cannot write");
    constexpr qint64 chunkSize = 1 << 20;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(chunkSize);
        if (chunk.isEmpty())
            break;
        // A write cut short says why only when the rest is tried (a full disk, a size limit).
        for (qint64 done = 0; done < chunk.size();) {
            const qint64 written = output.write(chunk.constData() + done, chunk.size() - done);
            if (written <= 0)
                return fail(output, "cannot write");
            done += written;
        }
    }
    if (input.error() != QFileDevice::NoError)
        return fail(input, "cannot read");
    if (output.size() != input.size()) {
        const QString reason = QStringLiteral("the copy is %1 bytes, the file %2").arg(output.size()).arg(input.size());
        if (error)
            *error = reason;
        qCWarning(lcFiles).noquote() << "cannot copy" << QDir::toNativeSeparators(source) << "-" << reason;
        return false;
    }
    // The copy is renamed over an older one next: its bytes must be on the disk before its name is.
    if (::fsync(output.handle()) != 0) {
        const QString reason = qt_error_string(errno);
        if (error)
            *error = reason;
        qCWarning(lcFiles).noquote() << "cannot flush" << QDir::toNativeSeparators(target) << "-" << reason;
        return false;
    }
    // A file system without owners and modes (a FAT drive) refuses them; the copy then keeps the
    // temporary's own (0600 where modes exist) and that drive's.
    if (!output.setPermissions(input.permissions()))
        failed(output, "cannot set the permissions of");
    output.close();
    if (output.error() != QFileDevice::NoError)
        return fail(output, "cannot write");
    return true;
}

void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qCWarning(lcFiles).noquote() << "cannot sync the folder"
                                     << QDir::toNativeSeparators(QString::fromLocal8Bit(folder)) << "-"
                                     << qt_error_string(errno);
    if (fd >= 0)
        ::close(fd);
}

bool replaceWith(const QString &source, const QString &target, QString *reason)
{
    std::error_code error;
    std::filesystem::rename(fsPath(source), fsPath(target), error);
    if (error) {
        if (reason)
            *reason = QString::fromStdString(error.message());
        qCWarning(lcFiles).noquote() << "cannot rename" << QDir::toNativeSeparators(source) << "over"
                                     << QDir::toNativeSeparators(target) << ":"
                                     << QString::fromStdString(error.message());
        return false;
    }
    syncFolderOf(target);
    return true;
}

QString writeFailureText(const QString &path)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("文件夹不存在");
    if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        return QStringLiteral("没有写入权限");
    // A little room is needed for any file; less than that is a full disk.
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < qint64{1024} * 1024)
        return QStringLiteral("磁盘已满");
    if (target.isDir())
        return QStringLiteral("已有同名的文件夹");
    return QStringLiteral("文件正被其他程序使用或无法写入");
}

int removeLeftovers(const QString &folder, qint64 unchangedSeconds)
{
    // Our own temporary books and backups, and QSaveFile's temporaries of the files it replaces
    // here (the book, the backups and the configuration); nothing a user could have named so.
    static const QRegularExpression leftover(
        QStringLiteral("^(.+\\.mdb\\.[A-Za-z0-9]{6}\\.tmp(-journal)?"
                       "|(kqbpz\\.ini|[^.]+\\.mdb|BF[A-Za-z]+\\.bak)\\.[A-Za-z0-9]{6}"
                       "|BF[A-Za-z]+\\.bak\\.[A-Za-z0-9]{6}\\.tmp)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-unchangedSeconds);
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !leftover.match(entry.fileName()).hasMatch() || entry.lastModified().toUTC() > before)
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            qCInfo(lcFiles).noquote() << "removed a leftover of an interrupted save:"
                                      << QDir::toNativeSeparators(entry.absoluteFilePath());
        }
    }
    return removed;
}

std::optional<QByteArray> readAtMost(QFile &file, qint64 maxBytes)
{
    constexpr qint64 chunkBytes = 64 * 1024;
    QByteArray bytes;
    if (file.size() > maxBytes)
        return std::nullopt;
    bytes.reserve(file.size());
    while (bytes.size() <= maxBytes) {
        const QByteArray chunk = file.read(std::min(chunkBytes, maxBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes.append(chunk);
    }
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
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
