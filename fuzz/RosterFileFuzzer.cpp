// Roster files (导入名册): any bytes, as a CSV or as an .xlsx, are either read into a table or
// refused with a reason; a table read is previewed without crashing, and a preview that may be
// written holds only rows a worker can be made of.

#include <QDir>

#include "FuzzSupport.h"
#include "roster/Roster.h"
#include "roster/RosterFiles.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says which reader gets the rest: even for a CSV, odd for a workbook.
    const bool workbook = (data[0] & 1) != 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QString path =
        QDir(fuzz::scratchFolder()).filePath(workbook ? QStringLiteral("名册.xlsx") : QStringLiteral("名册.csv"));
    FUZZ_CHECK(fuzz::writeFile(path, bytes), path);

    QString reason;
    const std::optional<roster::TextTable> table = roster::readTableFile(path, reason);
    if (!table) {
        FUZZ_CHECK(!reason.isEmpty(), QStringLiteral("a file was refused without a reason"));
        return 0;
    }
    const roster::ImportPreview preview = roster::previewTable(*table, roster::Roster{});
    if (!preview.writable())
        return 0;
    FUZZ_CHECK(preview.problem.isEmpty() && preview.problemCount() == 0, preview.problem);
    for (const roster::ImportRow &row : preview.rows) {
        FUZZ_CHECK(row.problem.isEmpty(), row.problem);
        FUZZ_CHECK(!row.worker.name.trimmed().isEmpty(), QStringLiteral("a writable row without a name"));
        FUZZ_CHECK(row.worker.hired.isValid(), row.worker.name);
    }
    return 0;
}
