#include "update/Archive.h"

#include <memory>
#include <optional>
#include <utility>

#include <QDir>
#include <QFile>

#include <unzip.h>

#include "common/Gbk.h"
#include "update/UpdateAnswer.h"

namespace quorvel::update {

namespace {

constexpr unsigned long utf8NameFlag = 1UL << 11;

struct ZipCloser
{
    void operator()(void *zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// The current entry's name and size; nothing when the entry cannot be read.
std::optional<std::pair<QString, ZPOS64_T>> currentEntry(unzFile zip)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    QByteArray rawName(static_cast<qsizetype>(info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(zip, &info, rawName.data(), static_cast<uLong>(rawName.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return std::nullopt;
    const QString name = (info.flag & utf8NameFlag) ? QString::fromUtf8(rawName) : gbk::decode(rawName);
    return std::pair{name, info.uncompressed_size};
}

ArchiveResult extractCurrent(unzFile zip, const QString &target, qint64 maxEntryBytes)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return ArchiveResult::Unreadable;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        unzCloseCurrentFile(zip);
        return ArchiveResult::WriteFailed;
    }
    QByteArray buffer(qsizetype{64} * 1024, '\0');
    qint64 written = 0;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(zip);
            return ArchiveResult::Unreadable;
        }
        if (n == 0)
            break;
        written += n;
        if (written > maxEntryBytes) {
            unzCloseCurrentFile(zip);
            return ArchiveResult::TooLarge;
        }
        if (out.write(buffer.constData(), n) != n) {
            unzCloseCurrentFile(zip);
            return ArchiveResult::WriteFailed;
        }
    }
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        return ArchiveResult::Unreadable;
    return out.flush() ? ArchiveResult::Extracted : ArchiveResult::WriteFailed;
}

} // namespace

bool isArchiveName(const QString &name)
{
    return name.right(3).compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
}

ArchiveResult extractArchive(const QString &archivePath, const QString &folder, qint64 maxEntryBytes,
                             QStringList *entryNames)
{
    Zip zip(unzOpen64(QFile::encodeName(archivePath).constData()));
    if (!zip)
        return ArchiveResult::Unreadable;

    // First pass: every name and size, before a single byte is written.
    QStringList names;
    for (int status = unzGoToFirstFile(zip.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(zip.get())) {
        if (status != UNZ_OK)
            return ArchiveResult::Unreadable;
        const auto entry = currentEntry(zip.get());
        if (!entry)
            return ArchiveResult::Unreadable;
        if (!isPlainFileName(entry->first))
            return ArchiveResult::UnsafeEntry;
        if (entry->second > static_cast<ZPOS64_T>(maxEntryBytes))
            return ArchiveResult::TooLarge;
        names.append(entry->first);
    }

    const QDir dir(folder);
    int index = 0;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        // The sizes in the directory are the archive's word only: the extraction counts again.
        const ArchiveResult result = extractCurrent(zip.get(), dir.filePath(names[index++]), maxEntryBytes);
        if (result != ArchiveResult::Extracted)
            return result;
    }
    if (index != names.size())
        return ArchiveResult::Unreadable;
    if (entryNames)
        *entryNames = names;
    return ArchiveResult::Extracted;
}

} // namespace quorvel::update
