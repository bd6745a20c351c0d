#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "calendar/BookCalendar.h"
#include "calendar/BookSettings.h"
#include "calendar/CalendarCommands.h"
#include "db/ChangeHistory.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// October 2026 is closed (结账): under 按劳动法 nothing may change what its days pay.
class ClosedMonths : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("k.mdb"), QStringLiteral("车间"), QString()));
        ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("k.mdb")), QString()));
        ASSERT_EQ(history::closeMonth(ws.db, QStringLiteral("车间"), {2026, 10}), history::MonthChange::Done);
    }

    void setRule(settings::OvertimeRule rule)
    {
        settings::BookSettings book;
        book.overtimeRule = rule;
        ASSERT_TRUE(settings::writeBookSettings(ws.db, book));
    }

    QString notice(const char *date) const
    {
        const QString file = ws.path(QStringLiteral("notice.json"));
        EXPECT_TRUE(writeAll(
            file, QStringLiteral(R"({"year": %1, "days": [{"name": "加班", "date": "%2", "isOffDay": false}]})")
                      .arg(QString::fromLatin1(date).left(4), QString::fromLatin1(date))
                      .toUtf8()));
        return file;
    }

    Workspace ws;
};

TEST_F(ClosedMonths, UnderTheLawsRuleNoDayOfAClosedMonthChanges)
{
    const QString closed = QStringLiteral("2026年10月已结账，不能修改");
    // 不区分: day types pay nothing differently.
    EXPECT_TRUE(calendar::chooseDayCommand(ws.ctx, QDate(2026, 10, 17), calendar::DayType::Workday));
    EXPECT_TRUE(calendar::chooseDayCommand(ws.ctx, QDate(2026, 10, 17), std::nullopt));
    EXPECT_TRUE(ws.prompter.messages.empty());

    // Switching to 按劳动法 changes October's pay.
    settings::BookSettings law;
    law.overtimeRule = settings::OvertimeRule::Law;
    EXPECT_EQ(calendar::settingsChangeRefusal(ws.db, law), closed);

    setRule(settings::OvertimeRule::Law);
    EXPECT_FALSE(calendar::chooseDayCommand(ws.ctx, QDate(2026, 10, 17), calendar::DayType::Workday));
    EXPECT_EQ(ws.prompter.texts(), QStringList{closed});
    EXPECT_EQ(calendar::readDay(ws.db, QDate(2026, 10, 17))->type, calendar::DayType::RestDay);
    EXPECT_TRUE(calendar::chooseDayCommand(ws.ctx, QDate(2026, 11, 7), calendar::DayType::Workday));

    // Saturdays become workdays: October's change.
    calendar::WorkingWeek sixDays = *calendar::WorkingWeek::parse(QStringLiteral("1-6"));
    EXPECT_FALSE(calendar::saveCalendarSettingsCommand(ws.ctx, sixDays, 1));
    EXPECT_EQ(settings::readBookSettings(ws.db)->week, calendar::WorkingWeek());
    // Raised multipliers, and back to 不区分.
    law.multipliers = {2, 2, 3};
    EXPECT_EQ(calendar::settingsChangeRefusal(ws.db, law), closed);
    EXPECT_EQ(calendar::settingsChangeRefusal(ws.db, settings::BookSettings()), closed);
    // A pay period leaves the closed calendar month's days as they are.
    law.multipliers = {};
    law.payPeriodStart = 26;
    EXPECT_EQ(calendar::settingsChangeRefusal(ws.db, law), std::nullopt);

    // A notice that makes a day of October a workday is refused whole; one of 2027 goes in.
    const calendar::ImportOutcome refused = calendar::importNoticeFile(ws.db, notice("2026-10-18"));
    EXPECT_FALSE(refused.imported);
    EXPECT_EQ(refused.message, QStringLiteral("没有导入：") + closed);
    EXPECT_EQ(calendar::readDay(ws.db, QDate(2026, 10, 18))->type, calendar::DayType::RestDay);
    EXPECT_TRUE(calendar::importNoticeFile(ws.db, notice("2027-02-20")).imported);
}

} // namespace
