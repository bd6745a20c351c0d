#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/QStringPrinting.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"

using namespace quorvel;

namespace {

// Members are destroyed in reverse order, so db closes before dir removes the temporary directory.
class SheetSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("ygkqsj.mdb"));
        ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, sheetName, QString()));
        ASSERT_TRUE(db.openDatabase(path, QString()));
    }

    // Returns execute's result, so false means the engine refused the new row. The other columns
    // of that row are left unset.
    bool insert(const QString &column, const QVariant &value)
    {
        return db.execute(QStringLiteral("INSERT INTO ") + quoteIdentifier(sheetName) + QStringLiteral(" (") +
                              quoteIdentifier(column) + QStringLiteral(") VALUES (?)"),
                          {value});
    }

    QTemporaryDir dir;
    QString path;
    const QString sheetName = QStringLiteral("2012年考勤");
    Database db;
};

} // namespace

TEST_F(SheetSchemaTest, ColumnsComeInTheirOrderWithTheirTypes)
{
    // readText counts from 1 here: field 2 of table_info is the column name and field 3 its
    // declared type.
    Recordset *rs = db.query(QStringLiteral("PRAGMA table_info(") + quoteIdentifier(sheetName) + QLatin1Char(')'));
    ASSERT_NE(rs, nullptr);
    QStringList seen;
    for (; !rs->isEof(); rs->moveNext())
        seen.append(rs->readText(2) + QLatin1Char(' ') + rs->readText(3));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ID INTEGER"), QStringLiteral("姓名 VARCHAR(20)"),
                                 QStringLiteral("日期 VARCHAR(14)"), QStringLiteral("正班工时 DOUBLE"),
                                 QStringLiteral("加班工时 DOUBLE"), QStringLiteral("件数 DOUBLE"),
                                 QStringLiteral("旷工天数 REAL"), QStringLiteral("迟到分钟 REAL"),
                                 QStringLiteral("请假天数 REAL"), QStringLiteral("年 INTEGER"),
                                 QStringLiteral("月 INTEGER"), QStringLiteral("日 INTEGER")}));

    // The engine numbers the records, never reusing the number of a deleted one.
    ASSERT_TRUE(insert(QStringLiteral("姓名"), QStringLiteral("甲")));
    ASSERT_TRUE(insert(QStringLiteral("姓名"), QStringLiteral("乙")));
    ASSERT_TRUE(
        db.execute(QStringLiteral("DELETE FROM ") + quoteIdentifier(sheetName) + QStringLiteral(" WHERE ID = 2")));
    ASSERT_TRUE(insert(QStringLiteral("姓名"), QStringLiteral("丙")));
    // IDs 1 and 2 were used and 2 was deleted, so the highest remaining ID is 1. Getting 3 rather
    // than 2 shows the numbering keeps the highest number ever handed out.
    EXPECT_EQ(db.lastInsertId(), 3);
}

// Number columns take number texts with surrounding blanks or an exponent, and they take null.
// They refuse words, empty text and a decimal comma. Lengths count characters, not bytes: twenty
// copies of 王 are 60 UTF-8 bytes yet fit the 20-character name column.
TEST_F(SheetSchemaTest, ColumnsRefuseWhatIsNotTheirType)
{
    const QString name20(20, QChar(u'王'));
    const struct
    {
        const char *what;
        QString column;
        QVariant value;
        bool accepted;
    } cases[] = {
        {"number", QStringLiteral("正班工时"), 8.5, true},
        {"number text", QStringLiteral("加班工时"), QStringLiteral("8.5"), true},
        {"number text with blanks", QStringLiteral("件数"), QStringLiteral(" 8.5 "), true},
        {"negative exponent text", QStringLiteral("件数"), QStringLiteral("-1.5e2"), true},
        {"null", QStringLiteral("正班工时"), QVariant(), true},
        {"word", QStringLiteral("正班工时"), QStringLiteral("abc"), false},
        {"empty text", QStringLiteral("加班工时"), QString(), false},
        {"decimal comma", QStringLiteral("件数"), QStringLiteral("8,5"), false},
        {"real number text", QStringLiteral("旷工天数"), QStringLiteral("1.5"), true},
        {"real word", QStringLiteral("迟到分钟"), QStringLiteral("ten"), false},
        {"real empty", QStringLiteral("请假天数"), QString(), false},
        {"whole number text", QStringLiteral("年"), QStringLiteral("2012"), true},
        {"whole word", QStringLiteral("月"), QStringLiteral("十一"), false},
        {"whole empty", QStringLiteral("日"), QString(), false},
        {"name of 20 characters", QStringLiteral("姓名"), name20, true},
        {"name of 21 characters", QStringLiteral("姓名"), name20 + QChar(u'王'), false},
        {"date of 14 characters", QStringLiteral("日期"), QStringLiteral("2012年11月19日abc"), true},
        {"date of 15 characters", QStringLiteral("日期"), QStringLiteral("2012年11月19日abcd"), false},
        {"name with quotes", QStringLiteral("姓名"), QStringLiteral("O'Brien \"Jr\" [x]"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // lastError is printed so a case that goes the wrong way shows the engine's reason.
        EXPECT_EQ(insert(c.column, c.value), c.accepted) << db.lastError().toStdString();
    }

    // Number texts are stored as numbers.
    QStringList storage;
    // typeof shows how the accepted values were stored. " 8.5 " becomes real 8.5, "-1.5e2" becomes
    // real -150.0, and "2012" in 年 becomes integer 2012. 迟到分钟 and 请假天数 have no accepted non-null
    // value, so they are not queried.
    for (const char16_t *column : {u"正班工时", u"加班工时", u"件数", u"旷工天数", u"年"}) {
        Recordset *rs =
            db.query(QStringLiteral("SELECT group_concat(typeof(%1) || ':' || %1, ' ') FROM %2 WHERE %1 IS NOT NULL")
                         .arg(quoteIdentifier(QString::fromUtf16(column)), quoteIdentifier(sheetName)));
        ASSERT_NE(rs, nullptr);
        storage.append(rs->readText(1));
        db.closeRecordset(rs);
    }
    EXPECT_EQ(storage, (QStringList{QStringLiteral("real:8.5"), QStringLiteral("real:8.5"),
                                    QStringLiteral("real:8.5 real:-150.0"), QStringLiteral("real:1.5"),
                                    QStringLiteral("integer:2012")}));
}

TEST_F(SheetSchemaTest, IndexesAreMadeOnceForNameAndDate)
{
    // Both rounds run every statement without error, yet the engine lists exactly two indexes, so
    // a second run neither fails nor adds indexes.
    for (int round = 0; round < 2; ++round) {
        for (const QString &statement : sheet::createIndexStatements(sheetName))
            EXPECT_TRUE(db.execute(statement)) << db.lastError().toStdString();
    }
    Recordset *rs = db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"),
                             {sheetName});
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->readText(1), QStringLiteral("2"));
}

// Names with quotes, brackets, a blank, a semicolon and trailing dashes each become a sheet with
// its indexes. Each is then filled and read back through quoteIdentifier. The file is created with
// the password "pw" and reopened with it.
TEST(SheetSchemaNames, OddNamesWorkAsSheets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mdb"));
    const QStringList names = {
        QStringLiteral("O'Brien"),   QStringLiteral("say \"hi\""),      QStringLiteral("[表]"),
        QStringLiteral("two words"), QStringLiteral("x; DROP TABLE y"), QStringLiteral("考勤表--")};
    // Only the first name is made by createDatabaseWithSheet; the rest go through
    // sheet::createStatement on the open connection.
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, names.first(), QStringLiteral("pw")));
    Database db;
    ASSERT_TRUE(db.openDatabase(path, QStringLiteral("pw")));
    for (const QString &name : names.mid(1)) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(db.execute(sheet::createStatement(name))) << db.lastError().toStdString();
        for (const QString &statement : sheet::createIndexStatements(name))
            ASSERT_TRUE(db.execute(statement)) << db.lastError().toStdString();
    }
    for (const QString &name : names) {
        ASSERT_TRUE(db.execute(
            QStringLiteral("INSERT INTO ") + quoteIdentifier(name) + QStringLiteral(" (\"姓名\") VALUES (?)"), {name}));
        Recordset *rs = db.query(QStringLiteral("SELECT \"姓名\" FROM ") + quoteIdentifier(name));
        ASSERT_NE(rs, nullptr);
        EXPECT_EQ(rs->readText(1), name);
        db.closeRecordset(rs);
    }
    // The database is closed before listSheets reads the file by path with the same password. The
    // names come back in the order they were created.
    db.closeDatabase();
    QStringList listed;
    ASSERT_TRUE(dbfiles::listSheets(path, QStringLiteral("pw"), listed));
    EXPECT_EQ(listed, names);
}

// A valid name has 1 to 64 characters and no tab, line feed, NUL, next line, line or paragraph
// separator, or lone surrogate. "SQLite_sequence" is refused, so the engine's own table name is
// refused regardless of letter case.
TEST(SheetSchemaNames, ValidNames)
{
    const struct
    {
        const char *what;
        QString name;
        bool valid;
    } cases[] = {
        {"chinese", QStringLiteral("2012年考勤"), true},
        {"quote and blank", QStringLiteral("O'Brien sheet"), true},
        {"64 characters", QString(64, QChar(u'表')), true},
        {"empty", QString(), false},
        {"65 characters", QString(65, QChar(u'表')), false},
        {"tab", QStringLiteral("a\tb"), false},
        {"line feed", QStringLiteral("a\nb"), false},
        {"nul", QString(QChar(u'\0')) + QStringLiteral("a"), false},
        {"next line", QStringLiteral("a\u0085b"), false},
        {"line separator", QStringLiteral("a\u2028b"), false},
        {"paragraph separator", QStringLiteral("a\u2029b"), false},
        {"lone surrogate", QStringLiteral("a") + QChar(0xD800), false},
        {"engine's own name", QStringLiteral("SQLite_sequence"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sheet::isValidName(c.name), c.valid);
    }
}

TEST(SheetSchemaNames, EditableColumnsAreTheRecordsOwnValues)
{
    for (const char16_t *name :
         {u"姓名", u"日期", u"正班工时", u"加班工时", u"件数", u"旷工天数", u"迟到分钟", u"请假天数"})
        EXPECT_TRUE(sheet::isEditableColumn(QString::fromUtf16(name)));
    // The match is exact: the empty text and "姓名 " with a trailing blank are refused, and so are
    // ID, 编号 and the year, month and day columns.
    for (const char16_t *name : {u"ID", u"编号", u"年", u"月", u"日", u"", u"姓名 "})
        EXPECT_FALSE(sheet::isEditableColumn(QString::fromUtf16(name)));
}
