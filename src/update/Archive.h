#pragma once

#include <QString>
#include <QStringList>

// ZIP archives of an update.
namespace quorvel::update {

enum class ArchiveResult {
    Extracted,
    UnsafeEntry, // an entry whose name is not a plain file name (a folder, "../x", "/x", ...)
    TooLarge,    // an entry larger than the limit
    Unreadable,  // not an archive, damaged, or a checksum that does not match
    WriteFailed,
};

// Extracts every entry of the archive into the folder, which must exist and be empty.
// Every entry name is checked before anything is written; entries must be plain file names.
// Names are UTF-8 when the entry says so, GBK otherwise. On failure the folder may hold
// partial files: it is a staging folder that the caller throws away.
ArchiveResult extractArchive(const QString &archivePath, const QString &folder, qint64 maxEntryBytes,
                             QStringList *entryNames = nullptr);

// True when the name ends in "zip" in any letter case.
bool isArchiveName(const QString &name);

} // namespace quorvel::update
