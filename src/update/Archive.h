#pragma once

#include <QString>
#include <QStringList>

// ZIP archives of an update.
namespace quorvel::update {

enum class ArchiveResult {
    Extracted,
    UnsafeEntry,     // an entry whose name is not a plain file name (a folder, "../x", "/x", ...)
    TooLarge,        // an entry larger than the limit
    TooLargeInTotal, // all entries together larger than the limit
    TooManyEntries,
    Unreadable, // not an archive, damaged, or a checksum that does not match
    WriteFailed,
};

struct ArchiveLimits
{
    qint64 maxEntryBytes = 0;
    qint64 maxTotalBytes = 0;
    int maxEntries = 10000;
};

// An archive unpacks to at most four times its own size and never more than 512 MiB.
inline constexpr qint64 maxArchiveGrowth = 4;
inline constexpr qint64 maxUnpackedBytes = qint64{512} * 1024 * 1024;

// The limits for an archive of this size whose entries may each be up to maxEntryBytes.
ArchiveLimits archiveLimits(qint64 archiveBytes, qint64 maxEntryBytes);

// Extracts every entry of the archive into the folder, which must exist and be empty.
// Every entry name, the count and the announced sizes are checked before anything is written,
// and the sizes again while writing; entries must be plain file names. Names are UTF-8 when
// the entry says so, GBK otherwise. On failure the files written so far are removed again.
[[nodiscard]] ArchiveResult extractArchive(const QString &archivePath, const QString &folder,
                                           const ArchiveLimits &limits, QStringList *entryNames = nullptr);

// True when the name ends in "zip" in any letter case.
bool isArchiveName(const QString &name);

} // namespace quorvel::update
