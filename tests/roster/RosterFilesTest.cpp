/*
 * Tests the roster's file path from end to end. A table file is read into a TextTable: a GBK CSV,
 * a workbook from a spreadsheet library, or a hand-built workbook of inline strings. previewTable
 * checks it against the roster, and importRoster writes it only when the preview is writable. The
 * fixture makes a workspace database whose sheet holds records of 赵六 and 钱七, then opens it. Its
 * roster() and preview() helpers read the roster from the database on every call, so each preview
 * sees what earlier imports wrote. Round trips through rosterCsv and writeRosterXlsx check that
 * exported files read back to the same rows.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include <minizip/zip.h>
#include <xlsxwriter.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/Gbk.h"
#include "common/QStringPrinting.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "roster/Roster.h"
#include "roster/RosterFiles.h"

using namespace quorvel;
using namespace quorvel::roster;
using namespace quorvel::test;

namespace {

// The sheet the fixture's database is made with, and the one previewFromSheet reads later;
// password both creates and opens that database.
const QString sheetName = QStringLiteral("考勤");
const QString password = QStringLiteral("口令");

// Builds a QDate from year, month and day, so expected dates read short.
QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

// The wage window's rates passed to every import. In the first test, a set given only 正班单价 22.5 is
// read back as {22.5, 30, 1.5, 4, 0.5, 100, 0, 0, 0}, so the items a file leaves out come from
// this list.
const AllRates windowRates{20, 30, 1.5, 4, 0.5, 100, 0, 0, 0};

// An .xlsx as another spreadsheet program writes it by hand: inline strings, no shared strings.
bool writeInlineXlsx(const QString &path, const std::vector<QStringList> &rows)
{
    // The sheet XML is built by hand. Row numbers count from 1, and each cell's column letter is
    // 'A' plus its index, so a row here may have at most 26 cells.
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (size_t r = 0; r < rows.size(); ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString ref = QChar(u'A' + c) + QString::number(r + 1);
            // Every cell is an inline string with HTML-escaped text, so a reader must take
            // t="inlineStr" cells and cannot rely on a shared-strings part.
            sheet += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                         .arg(ref, rows[r][c].toHtmlEscaped());
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");
    // Four package parts: the content types, a workbook naming one sheet, and a relationship
    // mapping that sheet's rId7 to worksheets/roster.xml. The sheet is found only by following the
    // relationship, not by a fixed part name.
    const std::pair<const char *, QByteArray> parts[] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
         "name=\"名册\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId7\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/roster.xml\"/></Relationships>"},
        {"xl/worksheets/roster.xml", sheet.toUtf8()},
    };
    // QFile::encodeName turns the path into the local 8-bit form the C zip library takes; the test
    // paths hold Chinese characters.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &[name, bytes] : parts) {
        zip_fileinfo info{};
        // Once a step fails, ok stays false and the && skips every later zip call for the
        // remaining parts, but zipClose below still runs.
        ok = ok &&
             zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose is evaluated first, so the archive is closed even when writing a part failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

class RosterFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three records: 赵六 on 2026-03-09 and again on 2026-03-02, and 钱七 on 2026-02-02.
        // RosterFromTheSheetsNames depends on 赵六's earlier day being listed last.
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), sheetName, password,
                                    {{QStringLiteral("赵六"), 2026, 3, 9, 8},
                                     {QStringLiteral("钱七"), 2026, 2, 2, 8},
                                     {QStringLiteral("赵六"), 2026, 3, 2, 8}}));
        // A failed ASSERT here ends the test before its body runs.
        ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, password));
    }

    Roster roster()
    {
        // On a failed read the test is marked failed, and an empty Roster is returned so the
        // caller can go on.
        const auto read = readRoster(ws.db);
        EXPECT_TRUE(read.has_value());
        return read.value_or(Roster());
    }

    ImportPreview preview(const QString &path)
    {
        QString reason;
        // readTableFile fills reason only on failure; it is streamed into the failed expectation.
        const auto table = readTableFile(path, reason);
        EXPECT_TRUE(table.has_value()) << reason.toStdString();
        // The preview is checked against the roster as stored now, so names already imported count
        // as duplicates.
        return previewTable(table.value_or(TextTable()), roster());
    }

    Workspace ws;
};

} // namespace

// A GBK CSV with a title line above its header: the workers, their teams and a rate set whose
// items left out are the wage window's.
TEST_F(RosterFiles, ImportsAGbkCsv)
{
    const QString text = QStringLiteral("2026年员工名册,,,,,\r\n"
                                        "姓名,工号,班组,入职日期,正班单价,起始日期,曾用名\r\n"
                                        "张三,001,焊工,2026年1月5日,22.5,2026-12-16,张叁\r\n"
                                        "\"李,四\",002,,2026/2/1,,,\r\n");
    const QString path = ws.path(QStringLiteral("名册.csv"));
    // gbk::encode writes the text as GBK bytes, so readTableFile must recognise a file that is not
    // UTF-8.
    ASSERT_TRUE(writeAll(path, gbk::encode(text)));
    const ImportPreview found = preview(path);
    ASSERT_TRUE(found.writable()) << found.problemLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_EQ(found.rows[0].line, 3);

    // 2026-12-14 is the import day, and it becomes the date of each former name taken from 曾用名
    // (see zhang.formerNames).
    const EditResult imported = importRoster(ws.db, found, windowRates, d(2026, 12, 14));
    ASSERT_TRUE(imported.done()) << imported.message.toStdString();
    const Roster read = roster();
    ASSERT_EQ(read.workers.size(), 2u);
    const Worker &zhang = read.workers[0];
    EXPECT_EQ(zhang.name, QStringLiteral("张三"));
    EXPECT_EQ(zhang.number, QStringLiteral("001"));
    EXPECT_EQ(zhang.team, QStringLiteral("焊工"));
    EXPECT_EQ(zhang.hired, d(2026, 1, 5));
    EXPECT_EQ(zhang.formerNames, (std::vector<FormerName>{{QStringLiteral("张叁"), d(2026, 12, 14)}}));
    EXPECT_EQ(read.workers[1].name, QStringLiteral("李,四"));
    EXPECT_EQ(read.workers[1].hired, d(2026, 2, 1));
    ASSERT_EQ(read.rates.size(), 1u);
    EXPECT_EQ(read.rates[0].from, d(2026, 12, 16));
    EXPECT_EQ(read.rates[0].values, (AllRates{22.5, 30, 1.5, 4, 0.5, 100, 0, 0, 0}));
    // 张三's own set starts on 2026-12-16 and he has no team set, so on 12-15 rateOn gives nullptr:
    // no set is in force.
    EXPECT_EQ(read.rateOn(zhang, d(2026, 12, 15)), nullptr);

    // Exported and read back, the roster is the same.
    const ImportPreview again = previewTable(readCsvBytes(rosterCsv(read, true, d(2026, 12, 14)).toUtf8()), Roster());
    ASSERT_TRUE(again.writable()) << again.problemLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(again.rows.size(), 2u);
    EXPECT_EQ(again.rows[0].worker.number, QStringLiteral("001"));
    EXPECT_EQ(again.rows[0].worker.hired, d(2026, 1, 5));
    EXPECT_EQ(again.rows[0].formerNames, QStringList{QStringLiteral("张叁")});

    // And so through an exported workbook.
    const QString exported = ws.path(QStringLiteral("导出.xlsx"));
    QString reason;
    ASSERT_TRUE(writeRosterXlsx(read, true, d(2026, 12, 14), exported, reason)) << reason.toStdString();
    const auto table = readTableFile(exported, reason);
    ASSERT_TRUE(table.has_value()) << reason.toStdString();
    // The exported workbook's first row is exactly rosterColumnTitles(), with no title line above
    // it.
    EXPECT_EQ(table->rows.front(), rosterColumnTitles());
    const ImportPreview fromXlsx = previewTable(*table, Roster());
    ASSERT_TRUE(fromXlsx.writable()) << fromXlsx.problemLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(fromXlsx.rows.size(), 2u);
    EXPECT_EQ(fromXlsx.rows[1].worker.name, QStringLiteral("李,四"));
    EXPECT_EQ(fromXlsx.rows[1].worker.hired, d(2026, 2, 1));
}

// An .xlsx written by a spreadsheet library: titles above the header, the columns in another
// order, dates as the spreadsheet's day numbers and as text, numbers as numbers.
TEST_F(RosterFiles, ImportsAnXlsxWithItsOwnColumnOrder)
{
    // The header goes on the third row (index 2), under a title and a blank row. Its seven columns
    // differ in order and set from the CSV test: 卡号, 备注, 离职日期 and 加班单价 appear, and 班组 does not.
    const QString path = ws.path(QStringLiteral("名册.xlsx"));
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(workbook, nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    worksheet_write_string(sheet, 0, 0, "车间员工名册", nullptr);
    const char *titles[] = {"入职日期", "卡号", "备注", "姓名", "工号", "离职日期", "加班单价"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 2, c, titles[c], nullptr);
    // 46023 is 2026-01-01.
    worksheet_write_number(sheet, 3, 0, 46023, dateFormat);
    // Card and number are written as numbers (4711, 12) and are expected back as the text "4711"
    // and "12", with no decimal part.
    worksheet_write_number(sheet, 3, 1, 4711, nullptr);
    worksheet_write_string(sheet, 3, 3, "王五", nullptr);
    worksheet_write_number(sheet, 3, 4, 12, nullptr);
    // 王五 gets only an overtime rate and no 起始日期; read.rates[0].from is 2026-01-01, his hire date,
    // so the set starts on the day he was hired.
    worksheet_write_number(sheet, 3, 6, 36.5, nullptr);
    // 赵六's hire date is text in the same column where 王五's is a day number; both kinds must parse
    // to a date.
    worksheet_write_string(sheet, 4, 0, "2026/3/5", nullptr);
    worksheet_write_string(sheet, 4, 2, "学徒", nullptr);
    worksheet_write_string(sheet, 4, 3, "赵六", nullptr);
    worksheet_write_string(sheet, 4, 5, "2026-11-30", nullptr);
    // libxlsxwriter writes the file only when the workbook is closed.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

    const ImportPreview found = preview(path);
    ASSERT_TRUE(found.writable()) << found.problemLines().join(QLatin1Char('\n')).toStdString();
    const EditResult imported = importRoster(ws.db, found, windowRates, d(2026, 12, 14));
    ASSERT_TRUE(imported.done()) << imported.message.toStdString();
    const Roster read = roster();
    ASSERT_EQ(read.workers.size(), 2u);
    const Worker &wang = read.workers[0];
    EXPECT_EQ(wang.name, QStringLiteral("王五"));
    EXPECT_EQ(wang.number, QStringLiteral("12"));
    EXPECT_EQ(wang.card, QStringLiteral("4711"));
    EXPECT_EQ(wang.hired, d(2026, 1, 1));
    const Worker &zhao = read.workers[1];
    EXPECT_EQ(zhao.hired, d(2026, 3, 5));
    EXPECT_EQ(zhao.left, std::optional<QDate>(d(2026, 11, 30)));
    EXPECT_EQ(zhao.note, QStringLiteral("学徒"));
    ASSERT_EQ(read.rates.size(), 1u);
    EXPECT_EQ(read.rates[0].from, d(2026, 1, 1));
    EXPECT_EQ(read.rates[0].value(RateItem::Overtime), 36.5);
}

// Three faulty rows among good ones: the preview names each, and nothing is written.
TEST_F(RosterFiles, FaultyRowsWriteNothing)
{
    // Imports 周八 first, so the roster holds one worker for a later row to clash with.
    ASSERT_TRUE(
        importRoster(ws.db,
                     previewTable(readCsvBytes(QStringLiteral("姓名,入职日期\n周八,2026-01-01\n").toUtf8()), roster()),
                     windowRates, d(2026, 12, 14))
            .done());
    const QString path = ws.path(QStringLiteral("有错.xlsx"));
    ASSERT_TRUE(writeInlineXlsx(path, {{QStringLiteral("姓名"), QStringLiteral("入职日期"), QStringLiteral("电话")},
                                       {QStringLiteral("孙九"), QStringLiteral("2026-01-01"), QString()},
                                       {QStringLiteral("周八"), QStringLiteral("2026-02-01"), QString()},
                                       {QStringLiteral("吴十"), QStringLiteral("2026-13-01"), QString()},
                                       {QStringLiteral("郑十一"), QStringLiteral("2026-01-01"), QStringLiteral("139")},
                                       {QStringLiteral("冯十二"), QStringLiteral("2026-01-01"), QString()}}));
    const ImportPreview found = preview(path);
    EXPECT_FALSE(found.writable());
    EXPECT_EQ(found.unknownTitles, QStringList{QStringLiteral("电话")});
    EXPECT_EQ(found.problemCount(), 3);
    EXPECT_EQ(found.problemLines(), (QStringList{QStringLiteral("第3行：“周八”已在员工名册中"),
                                                 QStringLiteral("第4行：入职日期“2026-13-01”不是日期"),
                                                 QStringLiteral("第5行：未知的列“电话”")}));
    // A preview that is not writable is refused as a whole, so even the good rows of 孙九 and 冯十二
    // are not written.
    const EditResult refused = importRoster(ws.db, found, windowRates, d(2026, 12, 14));
    EXPECT_EQ(refused.outcome, EditOutcome::Refused);
    EXPECT_EQ(roster().workers.size(), 1u);

    // Two rows of one name within the file, and a former name taken, are problems too.
    const ImportPreview twice = previewTable(
        readCsvBytes(
            QStringLiteral("姓名,入职日期,曾用名\n甲,2026-01-01,\n甲,2026-01-02,\n乙,2026-01-01,周八\n").toUtf8()),
        roster());
    EXPECT_EQ(twice.problemLines(), (QStringList{QStringLiteral("第3行：“甲”已在员工名册中"),
                                                 QStringLiteral("第4行：“周八”已在员工名册中")}));
}

// "从考勤表生成名册": each name of the sheet once, hired on its first record's day; names that
// are some worker's already are left out.
TEST_F(RosterFiles, RosterFromTheSheetsNames)
{
    // Imports 钱七 first, so of the sheet's two names only 赵六 is left to propose.
    ASSERT_TRUE(
        importRoster(ws.db,
                     previewTable(readCsvBytes(QStringLiteral("姓名,入职日期\n钱七,2026-01-01\n").toUtf8()), roster()),
                     windowRates, d(2026, 12, 14))
            .done());
    const auto found = previewFromSheet(ws.db, sheetName);
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->writable());
    ASSERT_EQ(found->rows.size(), 1u);
    EXPECT_EQ(found->rows[0].worker.name, QStringLiteral("赵六"));
    // 赵六's hire date is 2026-03-02, his earliest record, although the fixture lists it after
    // 03-09.
    EXPECT_EQ(found->rows[0].worker.hired, d(2026, 3, 2));
    ASSERT_TRUE(importRoster(ws.db, *found, windowRates, d(2026, 12, 14)).done());
    EXPECT_EQ(roster().workers.size(), 2u);
}
