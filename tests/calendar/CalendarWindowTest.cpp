#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "TestSupport.h"
#include "Workspace.h"
#include "calendar/BookCalendar.h"
#include "calendar/BookSettings.h"
#include "calendar/CalendarWindow.h"
#include "common/QStringPrinting.h"

using namespace quorvel;
using namespace quorvel::calendar;
using namespace quorvel::test;

namespace {

class CalendarWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("考勤"), QString(),
                                    {{QStringLiteral("张三"), 2026, 10, 1, 8}}));
        ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, QString()));
    }

    // The grid cell of a date of the month shown.
    static QTableWidgetItem *cellOf(CalendarWindow &window, QDate date)
    {
        for (int row = 0; row < window.monthGrid()->rowCount(); ++row) {
            for (int column = 0; column < 7; ++column) {
                if (window.dateAt(row, column) == date)
                    return window.monthGrid()->item(row, column);
            }
        }
        return nullptr;
    }

    Workspace ws;
};

} // namespace

// The 2026 国庆 week as a new user sees it: 10月1日–3日 statutory, 4日–7日 rest days, 10日 班.
TEST_F(CalendarWindowTest, ShowsTheNationalDayWeekByDayType)
{
    CalendarWindow window(ws.ctx, nullptr);
    window.showMonth(2026, 10);
    EXPECT_FALSE(window.noteLabel()->isVisibleTo(&window));
    const QColor statutory = cellOf(window, QDate(2026, 10, 1))->background().color();
    const QColor rest = cellOf(window, QDate(2026, 10, 5))->background().color();
    const QColor work = cellOf(window, QDate(2026, 10, 8))->background().color();
    EXPECT_NE(statutory, rest);
    EXPECT_NE(rest, work);
    for (int day : {2, 3})
        EXPECT_EQ(cellOf(window, QDate(2026, 10, day))->background().color(), statutory) << day;
    for (int day : {4, 6, 7, 11})
        EXPECT_EQ(cellOf(window, QDate(2026, 10, day))->background().color(), rest) << day;
    EXPECT_EQ(cellOf(window, QDate(2026, 10, 1))->text(), QStringLiteral("1\n国庆节"));
    EXPECT_EQ(cellOf(window, QDate(2026, 10, 10))->text(), QStringLiteral("10 班\n国庆节"));
    EXPECT_EQ(cellOf(window, QDate(2026, 10, 12))->text(), QStringLiteral("12"));
    // 2026-10-01 is a Thursday: the first row starts on Monday 28 September.
    EXPECT_FALSE(window.dateAt(0, 0).isValid());
    EXPECT_EQ(window.dateAt(0, 3), QDate(2026, 10, 1));

    window.showMonth(2027, 2);
    EXPECT_TRUE(window.noteLabel()->isVisibleTo(&window));
    EXPECT_TRUE(window.noteLabel()->text().startsWith(QStringLiteral("2027年没有调休安排")));
}

// A workshop that works on 5月3日 says so; the choice can be taken back.
TEST_F(CalendarWindowTest, TheClerkChangesADay)
{
    CalendarWindow window(ws.ctx, nullptr);
    window.showMonth(2026, 5);
    EXPECT_FALSE(window.applyButton()->isEnabled());
    cellOf(window, QDate(2026, 5, 3))->setSelected(true);
    EXPECT_EQ(window.chosenLabel()->text(), QStringLiteral("2026年5月3日 休息日（劳动节）"));
    window.typeBox()->setCurrentText(QStringLiteral("工作日"));
    QTest::mouseClick(window.applyButton(), Qt::LeftButton);
    EXPECT_EQ(readDay(ws.db, QDate(2026, 5, 3))->type, DayType::Workday);
    EXPECT_EQ(cellOf(window, QDate(2026, 5, 3))->text(), QStringLiteral("3*\n劳动节"));
    EXPECT_EQ(window.chosenLabel()->text(), QStringLiteral("2026年5月3日 工作日（劳动节），手动设定"));

    window.typeBox()->setCurrentText(QStringLiteral("按日历"));
    QTest::mouseClick(window.applyButton(), Qt::LeftButton);
    EXPECT_EQ(readDay(ws.db, QDate(2026, 5, 3))->type, DayType::RestDay);
    EXPECT_TRUE(ws.prompter.messages.empty());
}

// A year's file imported from the window, and the working week kept in the book.
TEST_F(CalendarWindowTest, ImportsAYearAndKeepsTheWorkingWeek)
{
    const QString path = ws.path(QStringLiteral("2027.json"));
    ASSERT_TRUE(
        writeAll(path, R"({"year": 2027, "days": [{"name": "春节", "date": "2027-02-20", "isOffDay": false}]})"));
    CalendarWindow window(ws.ctx, nullptr);
    window.showMonth(2027, 2);
    ws.prompter.files.push_back(path);
    QTest::mouseClick(window.importButton(), Qt::LeftButton);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("已导入2027年的节假日安排（1天）")});
    EXPECT_FALSE(window.noteLabel()->isVisibleTo(&window));
    EXPECT_EQ(cellOf(window, QDate(2027, 2, 20))->text(), QStringLiteral("20 班\n春节"));

    EXPECT_TRUE(window.weekBox(5)->isChecked());
    EXPECT_FALSE(window.weekBox(6)->isChecked());
    window.weekBox(6)->setChecked(true);
    window.payPeriodBox()->setCurrentIndex(window.payPeriodBox()->findData(26));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    const auto saved = settings::readBookSettings(ws.db);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->week.text(), QStringLiteral("1-6"));
    EXPECT_EQ(saved->payPeriodStart, 26);
    EXPECT_EQ(cellOf(window, QDate(2027, 2, 27))->background().color(),
              cellOf(window, QDate(2027, 2, 26))->background().color());
}
