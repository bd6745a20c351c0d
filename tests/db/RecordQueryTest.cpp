/*
 * Checks the builders of record queries. whereClause turns a RecordCondition into SQL text plus a
 * parallel list of bound values. selectRecords and countRecords build whole statements from a
 * sheet name and a condition, and readEmployeeNames lists the names of a sheet. The first two
 * tests inspect the built text and values without a database. The others create a sheet file with
 * dbfiles::createDatabaseWithSheet, open it with Database, insert rows, and run the built
 * statements through Database::query.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/QStringPrinting.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"

using namespace quorvel;

TEST(RecordQueryTest, ConditionsAreBoundInTheirOrder)
{
    // The fields are set as day, month, year, date text, name, yet the clause lists name first and
    // day last. The order of the SQL therefore follows a fixed column order, not the order of
    // assignment.
    RecordCondition all;
    all.day = QStringLiteral(" 9 ");
    all.month = QStringLiteral("11");
    all.year = QStringLiteral("2012");
    all.dateText = QStringLiteral("2012年11月9日");
    all.name = QStringLiteral("O'Brien");
    const auto where = whereClause(all);
    ASSERT_TRUE(where);
    EXPECT_EQ(where->sql,
              QStringLiteral(" WHERE \"姓名\" = ? AND \"日期\" = ? AND \"年\" = ? AND \"月\" = ? AND \"日\" = ?"));
    // The day " 9 " is bound as the integer 9, so number texts are trimmed and bound as qlonglong.
    // The name is bound rather than spliced into the text, so its quote needs no escaping.
    EXPECT_EQ(where->values, (QVariantList{QStringLiteral("O'Brien"), QStringLiteral("2012年11月9日"), qlonglong(2012),
                                           qlonglong(11), qlonglong(9)}));

    // An empty condition still yields a clause, with empty text and no values, so a caller can
    // append it unconditionally.
    const auto none = whereClause({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->sql.isEmpty());
    EXPECT_TRUE(none->values.isEmpty());
}

TEST(RecordQueryTest, NumbersThatAreNotWholeMakeTheStatementFail)
{
    // Each text is refused: null, letters, a fraction, an inner blank, and a number past the
    // 64-bit range. The refusal reaches selectRecords and countRecords even when a valid name is
    // set as well.
    for (const QString &typed : {QString(), QStringLiteral("abc"), QStringLiteral("8.5"), QStringLiteral("1 1"),
                                 QStringLiteral("99999999999999999999")}) {
        SCOPED_TRACE(typed.toStdString());
        RecordCondition year;
        year.year = typed;
        EXPECT_FALSE(whereClause(year));
        RecordCondition day;
        day.name = QStringLiteral("甲");
        day.day = typed;
        EXPECT_FALSE(selectRecords({QStringLiteral("表"), day}));
        EXPECT_FALSE(countRecords({QStringLiteral("表"), day}));
    }
    // A sheet name with a line feed, or a null sheet name, makes the statement fail even with an
    // empty condition.
    EXPECT_FALSE(selectRecords({QStringLiteral("a\nb"), {}}));
    EXPECT_FALSE(selectRecords({QString(), {}}));
    EXPECT_FALSE(countRecords({QString(), {}}));
}

TEST(RecordQueryTest, SelectsTheMatchingRecordsOfASheet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mdb"));
    // The sheet name carries both a single and a double quote, so every statement must pass it
    // through quoteIdentifier.
    const QString sheetName = QStringLiteral("O'Brien's \"sheet\"");
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, sheetName, QString()));
    Database db;
    ASSERT_TRUE(db.openDatabase(path, QString()));
    const struct
    {
        QString name;
        int year, month, day;
    } records[] = {
        {QStringLiteral("O'Brien"), 2012, 11, 9},
        {QStringLiteral("O'Brien"), 2012, 12, 9},
        {QStringLiteral("王小明"), 2012, 11, 9},
        {QStringLiteral("O'Brien"), 2013, 11, 10},
    };
    // The rows get IDs 1 to 4. Rows 1 and 3 share a date, rows 1, 2 and 4 share a name, and only
    // row 4 has day 10.
    for (const auto &r : records) {
        const QString date = QStringLiteral("%1年%2月%3日").arg(r.year).arg(r.month).arg(r.day);
        ASSERT_TRUE(
            db.execute(QStringLiteral("INSERT INTO ") + quoteIdentifier(sheetName) +
                           QStringLiteral(" (\"姓名\", \"日期\", \"年\", \"月\", \"日\") VALUES (?, ?, ?, ?, ?)"),
                       {r.name, date, r.year, r.month, r.day}));
    }

    const auto ids = [&](const RecordCondition &condition) {
        const auto statement = selectRecords({sheetName, condition});
        if (!statement)
            return QStringLiteral("<none>");
        Recordset *rs = db.query(statement->sql, statement->values);
        if (!rs)
            return QStringLiteral("<failed>");
        QStringList found;
        for (; !rs->isEof(); rs->moveNext())
            found.append(rs->readText(1));
        db.closeRecordset(rs);
        // The count of the same condition agrees with the records found.
        const auto count = countRecords({sheetName, condition});
        Recordset *counted = count ? db.query(count->sql, count->values) : nullptr;
        EXPECT_TRUE(counted && counted->readText(1) == QString::number(found.size()));
        db.closeRecordset(counted);
        return found.join(QLatin1Char(','));
    };
    RecordCondition condition;
    EXPECT_EQ(ids(condition), QStringLiteral("1,2,3,4"));
    condition.name = QStringLiteral("O'Brien");
    // Narrowing step by step: the name keeps 1,2,4, adding month 11 keeps 1,4, and adding year
    // 2012 keeps only 1.
    EXPECT_EQ(ids(condition), QStringLiteral("1,2,4"));
    condition.month = QStringLiteral("11");
    EXPECT_EQ(ids(condition), QStringLiteral("1,4"));
    condition.year = QStringLiteral("2012");
    EXPECT_EQ(ids(condition), QStringLiteral("1"));
    condition = {};
    condition.dateText = QStringLiteral("2012年11月9日");
    EXPECT_EQ(ids(condition), QStringLiteral("1,3"));
    condition = {};
    // "+10" matches day 10, so a leading plus sign is accepted in a whole number, unlike the inner
    // blank refused above.
    condition.day = QStringLiteral("+10");
    EXPECT_EQ(ids(condition), QStringLiteral("4"));
}

// The names of a sheet in the order of each one's first record: names that come back after
// others, a record without a name and one with an empty name (shown once), and names whose
// sort order differs from the order of their records.
TEST(RecordQueryTest, EmployeeNamesComeInTheOrderOfTheirFirstRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mdb"));
    const QString sheetName = QStringLiteral("考勤");
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, sheetName, QString()));
    Database db;
    ASSERT_TRUE(db.openDatabase(path, QString()));
    // A sheet without records gives an empty list rather than a failure.
    EXPECT_EQ(readEmployeeNames(db, sheetName), QStringList());
    const QVariant names[] = {
        QStringLiteral("王五"), QStringLiteral("张三"),    QStringLiteral("王五"), QVariant(),
        QStringLiteral("123"),  QStringLiteral("O'Brien"), QStringLiteral(""),     QStringLiteral("张三"),
        QStringLiteral("阿明")};
    for (const QVariant &name : names) {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO ") + quoteIdentifier(sheetName) +
                                   QStringLiteral(" (\"姓名\", \"年\", \"月\", \"日\") VALUES (?, 2026, 1, 1)"),
                               {name}));
    }
    // The null row and the empty-name row share one entry, a null QString, placed where the null
    // row first came. "123" and O'Brien keep their insert order, not sorted order.
    EXPECT_EQ(readEmployeeNames(db, sheetName),
              (QStringList{QStringLiteral("王五"), QStringLiteral("张三"), QString(), QStringLiteral("123"),
                           QStringLiteral("O'Brien"), QStringLiteral("阿明")}));
}
