/*
 * Tests records::addEmployee and records::addBlankRecord against a database file made by the
 * Workspace helper, checking the stored rows, the grid shown to the user and the messages sent
 * through the prompter. The fixture fixes the clock, so date parts that default to today are
 * predictable. It then makes a sheet with two records and loads it into the grid. stored() reads
 * the table back in ID order and gridRows() takes a snapshot of the grid, so a refused add can be
 * shown to change neither. The window test drives AddEmployeeWindow with key clicks and an
 * input-method commit.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "db/RecordQuery.h"
#include "grid/GridModel.h"
#include "records/AddEmployee.h"
#include "records/AddEmployeeWindow.h"
#include "recordview/RecordGrid.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Used both as the table name in SQL and as the sheet loaded into the grid.
const QString sheetName = QStringLiteral("一月");

// A sheet with two employees shown in the grid, on 5 September 2012.
class AddEmployeeTest : public testing::Test
{
protected:
    AddEmployeeTest()
    {
        // Empty date parts and blank records take year 2012, month 9 and day 5 from this. The
        // destructor clears it with a null QDateTime.
        clock::setNow(QDateTime(QDate(2012, 9, 5), QTime(14, 30)));
        // Each entry gives name, year, month, day and regular hours. The two records fill grid
        // rows 1 and 2, below the header in row 0.
        EXPECT_TRUE(
            ws.makeDatabase(QStringLiteral("a.mdb"), sheetName, QString(),
                            {{QStringLiteral("张三"), 2012, 9, 1, 8}, {QStringLiteral("李四"), 2012, 9, 1, 7.5}}));
        EXPECT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("a.mdb")), QString()));
        ws.state.sheetName = sheetName;
        // Loads the whole sheet; the grid then has 16 rows, as the first test asserts.
        recordview::loadQuery(ws.ctx, RecordQuery{sheetName, {}});
    }
    ~AddEmployeeTest() override { clock::setNow(QDateTime()); }

    // Every record as "name|date|six values|year|month|day", in the order of their numbers.
    QStringList stored()
    {
        QStringList rows;
        // ORDER BY ID puts a newly added record last, which is why tests read stored().last().
        Recordset *r = ws.db.query(QStringLiteral("SELECT * FROM \"一月\" ORDER BY ID"));
        // A null recordset yields no rows, and closeRecordset is still called with it.
        for (; r && !r->isEof(); r->moveNext()) {
            QStringList fields;
            // Fields 2 to 12 are the eleven columns listed above; the first two are left out.
            for (int f = 2; f <= 12; ++f)
                fields << r->readText(f);
            rows << fields.join(u'|');
        }
        ws.db.closeRecordset(r);
        return rows;
    }

    QStringList gridRow(int row) const
    {
        QStringList cells;
        // Nine columns: the record's number, the name, the date and the six values.
        for (int c = 0; c < 9; ++c)
            cells << ws.grid.getCell(row, c);
        return cells;
    }

    QStringList gridRows() const
    {
        QStringList rows;
        for (int row = 0; row < ws.grid.rowCount(); ++row)
            rows << gridRow(row).join(u'|');
        return rows;
    }

    // The six values in field order. Only the first, the regular hours, varies between tests.
    static records::RecordValues values(const QString &regular = QStringLiteral("8"))
    {
        return {regular,
                QStringLiteral("2"),
                QStringLiteral("30"),
                QStringLiteral("0"),
                QStringLiteral("5"),
                QStringLiteral("0.5")};
    }

    Workspace ws;
};

TEST_F(AddEmployeeTest, NewRecordFillsTheFirstEmptyRowAfterTheRecords)
{
    // 16 rows: the header, two records and empty rows. The new record takes row 3, the first empty
    // row, so the row count does not change.
    ASSERT_EQ(ws.grid.rowCount(), 16);
    ASSERT_TRUE(records::addEmployee(ws.ctx, QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("9"),
                                     QStringLiteral("3"), values(QStringLiteral(" 8.50 "))));

    // " 8.50 " is stored as the number 8.5, while the date text keeps the parts as typed.
    EXPECT_EQ(stored().last(), QStringLiteral("王五|2012年9月3日|8.5|2|30|0|5|0.5|2012|9|3"));
    // The row shows the texts as typed, and the record's number.
    EXPECT_EQ(gridRow(3), (QStringList{QStringLiteral("3"), QStringLiteral("王五"), QStringLiteral("2012年9月3日"),
                                       QStringLiteral(" 8.50 "), QStringLiteral("2"), QStringLiteral("30"),
                                       QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0.5")}));
    EXPECT_EQ(ws.grid.rowCount(), 16);
    EXPECT_TRUE(ws.prompter.messages.empty());
}

// The first record of a new book shows whole: its name and date are wider than the columns of
// the empty view.
TEST_F(AddEmployeeTest, TheFirstRecordOfANewBookShowsItsTextsWhole)
{
    Workspace fresh;
    ASSERT_TRUE(fresh.makeDatabase(QStringLiteral("new.mdb"), sheetName, QString(), {}));
    ASSERT_TRUE(fresh.db.openDatabase(fresh.path(QStringLiteral("new.mdb")), QString()));
    fresh.state.sheetName = sheetName;
    recordview::loadQuery(fresh.ctx, RecordQuery{sheetName, {}});
    ASSERT_TRUE(records::addEmployee(fresh.ctx, QStringLiteral("欧阳明月"), QStringLiteral("2026"),
                                     QStringLiteral("12"), QStringLiteral("24"), values()));
    QFont font = QGuiApplication::font();
    font.setPixelSize(GridModel::defaultFontSize);
    const QFontMetrics metrics(font);
    // Uses the grid's own font size. 7 pixels is 3 on each side plus 1 for the grid line.
    for (const int column : {1, 2}) {
        const QString text = fresh.grid.getCell(1, column);
        // The cell's text lies 3 pixels in from each side and clear of the grid line.
        EXPECT_GE(fresh.grid.columnWidth(column), metrics.horizontalAdvance(text) + 7) << text.toStdString();
    }
}

TEST_F(AddEmployeeTest, RowIsAppendedWhenTheLastRowHoldsARecord)
{
    ws.grid.setRowCount(3); // header and the two records
    ASSERT_TRUE(records::addEmployee(ws.ctx, QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("9"),
                                     QStringLiteral("3"), values()));
    // With no empty row left, one row is appended and the record goes into it.
    EXPECT_EQ(ws.grid.rowCount(), 4);
    EXPECT_EQ(ws.grid.getCell(3, 1), QStringLiteral("王五"));

    // Only the trailing run counts: an empty row between records is left alone.
    ws.grid.setRowCount(6);
    ws.grid.setCell(5, 0, QStringLiteral("99"));
    ASSERT_TRUE(records::addEmployee(ws.ctx, QStringLiteral("赵六"), QStringLiteral("2012"), QStringLiteral("9"),
                                     QStringLiteral("3"), values()));
    EXPECT_EQ(ws.grid.getCell(4, 1), QString());
    EXPECT_EQ(ws.grid.getCell(6, 1), QStringLiteral("赵六"));
}

// Texts are used as typed: nothing is normalised, and empty date parts become today's numbers.
TEST_F(AddEmployeeTest, DatePartsAndNamesAreStoredAsTyped)
{
    struct Case
    {
        QString name, year, month, day;
        QString stored;
    };
    // "05" keeps its zero in the date text but is stored as day 5. An empty year leaves 年 alone in
    // the text, while the year field takes 2012 from the clock. A newline inside a name is kept.
    const Case cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("2012"), QStringLiteral("9"), QStringLiteral("05"),
         QStringLiteral("O'Brien|2012年9月05日|8|2|30|0|5|0.5|2012|9|5")},
        {QStringLiteral("无年"), QString(), QStringLiteral("10"), QStringLiteral("1"),
         QStringLiteral("无年|年10月1日|8|2|30|0|5|0.5|2012|10|1")},
        {QStringLiteral("两\n行"), QStringLiteral("2013"), QStringLiteral("1"), QStringLiteral("2"),
         QStringLiteral("两\n行|2013年1月2日|8|2|30|0|5|0.5|2013|1|2")},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(records::addEmployee(ws.ctx, c.name, c.year, c.month, c.day, values())) << c.name.toStdString();
        EXPECT_EQ(stored().last(), c.stored);
    }
}

struct RefusedCase
{
    const char *name;
    QString employee;
    QString year;
    QString regular;
    QString message;
};

// Prints only the case name, so gtest shows a readable label instead of the raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Inherits the fixture, so each parameter gets a fresh sheet with two records.
class AddEmployeeRefuses : public AddEmployeeTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(AddEmployeeRefuses, WithAWarningAndNothingChanged)
{
    const RefusedCase &c = GetParam();
    // Snapshots taken before the call, compared afterwards to show that nothing changed.
    const QStringList before = stored();
    const QStringList shown = gridRows();

    EXPECT_FALSE(
        records::addEmployee(ws.ctx, c.employee, c.year, QStringLiteral("9"), QStringLiteral("3"), values(c.regular)));

    // Exactly one message, with its text and warning icon both checked.
    EXPECT_EQ(ws.prompter.texts(), QStringList{c.message});
    EXPECT_EQ(ws.prompter.messages.at(0).icon, MessageIcon::Warning);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(gridRows(), shown);
}

// Bad years get only this bare text, while bad values also name the field and echo what was typed.
const QString failed = QStringLiteral("添加失败");

// Each case's name becomes the test's name suffix, so the names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddEmployeeRefuses,
    testing::Values(
        RefusedCase{"emptyName", {}, QStringLiteral("2012"), QStringLiteral("8"), QStringLiteral("请输入员工姓名")},
        RefusedCase{"nameHasARecord", QStringLiteral("李四"), QStringLiteral("2012"), QStringLiteral("8"),
                    QStringLiteral("为此姓名的员工已经添加过")},
        RefusedCase{"nameTooLong", QString(21, u'名'), QStringLiteral("2012"), QStringLiteral("8"),
                    QStringLiteral("添加失败：姓名最多 20 个字")},
        // A value that cannot be stored is named with its field.
        RefusedCase{"valueEmpty", QStringLiteral("王五"), QStringLiteral("2012"), QString(),
                    QStringLiteral("添加失败！正班工时须为数字：")},
        RefusedCase{"valueBlank", QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("  "),
                    QStringLiteral("添加失败！正班工时须为数字：  ")},
        RefusedCase{"valueLetters", QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("abc"),
                    QStringLiteral("添加失败！正班工时须为数字：abc")},
        RefusedCase{"valueFullWidth", QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("８"),
                    QStringLiteral("添加失败！正班工时须为数字：８")},
        RefusedCase{"valueOverflows", QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("1e400"),
                    QStringLiteral("添加失败！正班工时超出数值范围：1e400")},
        RefusedCase{"valueDoubleSign", QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("--1"),
                    QStringLiteral("添加失败！正班工时须为数字：--1")},
        RefusedCase{"yearNotWhole", QStringLiteral("王五"), QStringLiteral("2012.5"), QStringLiteral("8"), failed},
        RefusedCase{"yearLetters", QStringLiteral("王五"), QStringLiteral("二〇一二"), QStringLiteral("8"), failed}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// Closing the database makes the insert fail. The grid's first empty row stays empty.
TEST_F(AddEmployeeTest, WithoutADatabaseTheInsertFails)
{
    ws.db.closeDatabase();
    EXPECT_FALSE(records::addEmployee(ws.ctx, QStringLiteral("王五"), QStringLiteral("2012"), QStringLiteral("9"),
                                      QStringLiteral("3"), values()));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("添加失败：没有打开考勤数据库")});
    EXPECT_EQ(ws.grid.getCell(3, 0), QString());
}

// A blank record has an empty name, today's date and six zeros. A second blank record has the same
// empty name, so it is refused as a duplicate and the table stays at three records.
TEST_F(AddEmployeeTest, BlankRecordIsDatedTodayAndASecondOneIsRefused)
{
    ASSERT_TRUE(records::addBlankRecord(ws.ctx));
    EXPECT_EQ(stored().last(), QStringLiteral("|2012年9月5日|0|0|0|0|0|0|2012|9|5"));
    EXPECT_EQ(gridRow(3), (QStringList{QStringLiteral("3"), QString(), QStringLiteral("2012年9月5日"),
                                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));

    EXPECT_FALSE(records::addBlankRecord(ws.ctx));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("为此姓名的员工已经添加过")});
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(AddEmployeeTest, BlankRecordIsRefusedWhileTheGridIsAFreeTable)
{
    // With dbClosed set, the grid counts as a free table, and the refusal is an information
    // message rather than a warning.
    ws.state.dbClosed = true;
    EXPECT_FALSE(records::addBlankRecord(ws.ctx));
    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("请打开考勤表后再执行此操作。"));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(ws.prompter.messages[0].title, QStringLiteral("提示："));
    EXPECT_EQ(stored().size(), 2);
}

// Commits text the way an input method does, rather than through key presses.
void typeChinese(QWidget *box, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

// The year, month and day boxes default to the fixed clock. Enter adds a record only from the
// boxes that route it, and after an add the window stays open with the name selected for the next
// entry.
TEST_F(AddEmployeeTest, WindowAddsOnEnterInTheRoutedBoxesOnly)
{
    AddEmployeeWindow w(ws.ctx, nullptr);
    w.show();
    auto *name = w.findChild<QLineEdit *>(QStringLiteral("姓名框"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("组合框_年"))->currentText(), QStringLiteral("2012"));
    EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("组合框_月"))->currentText(), QStringLiteral("9"));
    EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("组合框_日"))->currentText(), QStringLiteral("5"));
    typeChinese(name, QStringLiteral("王五"));
    auto *overtime = w.findChild<QLineEdit *>(QStringLiteral("加班框"));
    overtime->setText(QStringLiteral("1.5"));

    // Neither Return nor Enter in these two boxes adds a record.
    QTest::keyClick(w.findChild<QLineEdit *>(QStringLiteral("件数框")), Qt::Key_Return);
    QTest::keyClick(w.findChild<QLineEdit *>(QStringLiteral("请假框")), Qt::Key_Enter);
    EXPECT_EQ(stored().size(), 2);

    QTest::keyClick(overtime, Qt::Key_Return);
    // Only overtime was filled in, so regular hours and the other values are stored as 0.
    EXPECT_EQ(stored().last(), QStringLiteral("王五|2012年9月5日|0|1.5|0|0|0|0|2012|9|5"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(name->selectedText(), QStringLiteral("王五"));
    EXPECT_EQ(overtime->text(), QStringLiteral("1.5"));

    // The same name again, from the button.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
    // The button runs the same check, so the repeated name is refused.
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("为此姓名的员工已经添加过")});
}

} // namespace
