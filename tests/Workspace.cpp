#include "Workspace.h"

#include "TestSupport.h"

#include "app/Startup.h"
#include "common/DateText.h"
#include "db/DatabaseFiles.h"
#include "recordview/RecordGrid.h"

namespace quorvel::test {

Workspace::Workspace()
{
    initialisePaths(ctx, dir.path());
    grid.setRowCount(initialGridRows);
    recordview::setRecordColumns(grid, shell, false);
}

bool Workspace::showSheet(const QString &sheet, const std::vector<Record> &records, const QString &password)
{
    if (!makeDatabase(QStringLiteral("ygkqsj.mdb"), sheet, password, records) ||
        !db.openDatabase(state.dbPath, password))
        return false;
    state.sheetName = sheet;
    state.lastQuery = RecordQuery{sheet, {}};
    return recordview::loadQuery(ctx, *state.lastQuery);
}

bool Workspace::makeDatabase(const QString &fileName, const QString &sheet, const QString &password,
                             const std::vector<Record> &records)
{
    const QString file = path(fileName);
    if (!dbfiles::createDatabaseWithSheet(file, sheet, password))
        return false;
    Database fill;
    if (!fill.openDatabase(file, password) || !fill.begin())
        return false;
    for (const Record &r : records) {
        const bool ok =
            fill.execute(QStringLiteral("INSERT INTO %1 (姓名, 日期, 正班工时, 年, 月, 日) VALUES (?, ?, ?, ?, ?, ?)")
                             .arg(quoteIdentifier(sheet)),
                         {r.name, dateText(r.year, r.month, r.day), r.regular, r.year, r.month, r.day});
        if (!ok)
            return false;
    }
    return fill.commit();
}

bool Workspace::makeDamagedDatabase(const QString &fileName, const QString &sheet, const QString &password)
{
    std::vector<Record> records;
    for (int i = 0; i < 3000; ++i)
        records.push_back({QStringLiteral("员工%1").arg(i % 100), 2026, 1 + i % 12, 1 + i % 28, 8});
    return makeDatabase(fileName, sheet, password, records) && damageMiddle(path(fileName));
}

QStringList Workspace::shownNames() const
{
    QStringList names;
    for (int row = 1; row < grid.rowCount() && !grid.getCell(row, 0).isEmpty(); ++row)
        names << grid.getCell(row, 1);
    return names;
}

} // namespace quorvel::test
