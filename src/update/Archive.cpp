/*
 * Unpacks a ZIP archive through minizip in two walks over its directory. listEntries checks every
 * name, the entry count and the announced sizes without writing anything. extractArchive then
 * walks the entries again, and extractCurrent writes each one, counting the bytes actually
 * inflated against the per-entry and total limits. The second walk takes its target names from the
 * first by position. Any failure deletes what has been written.
 */
#include "update/Archive.h"

#include <algorithm>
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

// Bit 11 of the ZIP general-purpose flag marks a UTF-8 file name.
constexpr unsigned long utf8NameFlag = 1UL << 11;

struct ZipCloser
{
    // Lets every early return close the archive.
    void operator()(void *zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// The current entry's name and size; nothing when the entry cannot be read.
std::optional<std::pair<QString, ZPOS64_T>> currentEntry(unzFile zip)
{
    unz_file_info64 info{};
    // The first call, with no buffer, only learns the name length; the second fills a buffer of
    // exactly that length.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    QByteArray rawName(static_cast<qsizetype>(info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(zip, &info, rawName.data(), static_cast<uLong>(rawName.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return std::nullopt;
    const QString name = (info.flag & utf8NameFlag) ? QString::fromUtf8(rawName) : gbk::decode(rawName);
    return std::pair{name, info.uncompressed_size};
}

// Writes the current entry to target; total counts the bytes of every entry so far.
ArchiveResult extractCurrent(unzFile zip, const QString &target, const ArchiveLimits &limits, qint64 &total)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return ArchiveResult::Unreadable;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        unzCloseCurrentFile(zip);
        return ArchiveResult::WriteFailed;
    }
    // Reads in 64 KiB chunks; 0 ends the entry and a negative value is an error.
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
        total += n;
        // Checked before writing, so an over-limit chunk never reaches disk. The entry limit wins:
        // with maxEntryBytes 100, a chunk that takes written to 120 gives TooLarge even when the
        // total is also over.
        if (written > limits.maxEntryBytes || total > limits.maxTotalBytes) {
            unzCloseCurrentFile(zip);
            return written > limits.maxEntryBytes ? ArchiveResult::TooLarge : ArchiveResult::TooLargeInTotal;
        }
        if (out.write(buffer.constData(), n) != n) {
            unzCloseCurrentFile(zip);
            return ArchiveResult::WriteFailed;
        }
    }
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        return ArchiveResult::Unreadable;
    // A failed flush counts as a write failure.
    return out.flush() ? ArchiveResult::Extracted : ArchiveResult::WriteFailed;
}

// First pass: every name, the count and the announced sizes, before a single byte is written.
ArchiveResult listEntries(unzFile zip, const ArchiveLimits &limits, QStringList &names)
{
    ZPOS64_T announced = 0;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip)) {
        if (status != UNZ_OK)
            return ArchiveResult::Unreadable;
        // Checked before the entry is read: with maxEntries 10000, the 10001st entry stops the
        // walk.
        if (names.size() >= limits.maxEntries)
            return ArchiveResult::TooManyEntries;
        const auto entry = currentEntry(zip);
        if (!entry)
            return ArchiveResult::Unreadable;
        if (!isPlainFileName(entry->first))
            return ArchiveResult::UnsafeEntry;
        if (entry->second > static_cast<ZPOS64_T>(limits.maxEntryBytes))
            return ArchiveResult::TooLarge;
        announced += entry->second;
        if (announced > static_cast<ZPOS64_T>(limits.maxTotalBytes))
            return ArchiveResult::TooLargeInTotal;
        names.append(entry->first);
    }
    return ArchiveResult::Extracted;
}

} // namespace

ArchiveLimits archiveLimits(qint64 archiveBytes, qint64 maxEntryBytes)
{
    ArchiveLimits limits;
    limits.maxEntryBytes = maxEntryBytes;
    // A 10 MiB archive may unpack to 40 MiB, and a 200 MiB one is capped at 512 MiB. A negative
    // size counts as 0, giving a total of 0 that any byte exceeds.
    limits.maxTotalBytes = std::min(maxArchiveGrowth * std::max<qint64>(archiveBytes, 0), maxUnpackedBytes);
    return limits;
}

bool isArchiveName(const QString &name)
{
    // "update.ZIP" and "gzip" both pass, since no dot is required.
    return name.right(3).compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
}

ArchiveResult extractArchive(const QString &archivePath, const QString &folder, const ArchiveLimits &limits,
                             QStringList *entryNames)
{
    // encodeName gives the path in the file system's encoding.
    Zip zip(unzOpen64(QFile::encodeName(archivePath).constData()));
    if (!zip)
        return ArchiveResult::Unreadable;
    QStringList names;
    if (const ArchiveResult listed = listEntries(zip.get(), limits, names); listed != ArchiveResult::Extracted)
        return listed;

    const QDir dir(folder);
    qsizetype index = 0;
    qint64 total = 0;
    ArchiveResult result = ArchiveResult::Extracted;
    // Stops at the first failure; an entry beyond those listed makes the archive Unreadable.
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK && result == ArchiveResult::Extracted;
         status = unzGoToNextFile(zip.get())) {
        // The sizes in the directory are the archive's word only: the extraction counts again.
        result = index < names.size() ? extractCurrent(zip.get(), dir.filePath(names[index++]), limits, total)
                                      : ArchiveResult::Unreadable;
    }
    // A second walk with fewer entries than the first also counts as unreadable.
    if (result == ArchiveResult::Extracted && index != names.size())
        result = ArchiveResult::Unreadable;
    // index is raised before each extraction, so the entry that failed partway is among the files
    // removed.
    if (result != ArchiveResult::Extracted) {
        // Nothing of a refused archive stays unpacked.
        for (qsizetype i = 0; i < index; ++i)
            QFile::remove(dir.filePath(names[i]));
        return result;
    }
    // Names are handed back only on success.
    if (entryNames)
        *entryNames = names;
    return result;
}

} // namespace quorvel::update
