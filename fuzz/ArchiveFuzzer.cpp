// Update archives: any bytes given as a ZIP archive either extract or are refused, and
// nothing is ever written outside the staging folder. What extracted is exactly the entries
// named, each a plain file within the size limit, and no more entries and bytes than the
// archive's limits allow. Entries are limited to 64 KiB here so that a compressed bomb stays
// quick.

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "FuzzSupport.h"
#include "update/Archive.h"
#include "update/UpdateAnswer.h"

using namespace quorvel;

namespace {

constexpr qint64 maxEntryBytes = 64 * 1024;
const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir root(fuzz::scratchFolder());
    const QString archive = root.filePath(QStringLiteral("update.zip"));
    const QString staging = root.filePath(QStringLiteral("staging"));
    QDir(staging).removeRecursively();
    FUZZ_CHECK(root.mkpath(staging), staging);
    FUZZ_CHECK(fuzz::writeFile(archive, fuzz::bytesOf(data, size)), archive);

    QStringList names;
    const update::ArchiveLimits limits = update::archiveLimits(static_cast<qint64>(size), maxEntryBytes);
    const update::ArchiveResult result = update::extractArchive(archive, staging, limits, &names);

    const QStringList beside = root.entryList(everything, QDir::Name);
    FUZZ_CHECK(beside == QStringList({QStringLiteral("staging"), QStringLiteral("update.zip")}),
               QStringLiteral("written outside the staging folder: ") + beside.join(u' '));
    if (result != update::ArchiveResult::Extracted)
        return 0;

    const QStringList extracted = QDir(staging).entryList(everything);
    FUZZ_CHECK(QSet<QString>(extracted.begin(), extracted.end()) == QSet<QString>(names.begin(), names.end()),
               extracted.join(u' ') + QStringLiteral(" / ") + names.join(u' '));
    qint64 total = 0;
    for (const QString &name : names) {
        FUZZ_CHECK(update::isPlainFileName(name), name);
        const QFileInfo file(QDir(staging).filePath(name));
        FUZZ_CHECK(file.isFile() && !file.isSymLink() && file.size() <= maxEntryBytes, name);
        total += file.size();
    }
    FUZZ_CHECK(names.size() <= limits.maxEntries && total <= limits.maxTotalBytes,
               QStringLiteral("%1 entries, %2 bytes unpacked").arg(names.size()).arg(total));
    return 0;
}
