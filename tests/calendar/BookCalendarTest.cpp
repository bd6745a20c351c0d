#include <gtest/gtest.h>

#include <QDate>

#include "TestSupport.h"
#include "Workspace.h"
#include "calendar/BookCalendar.h"
#include "calendar/BookSettings.h"
#include "calendar/CalendarCommands.h"
#include "common/QStringPrinting.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"

using namespace quorvel;
using namespace quorvel::calendar;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("考勤");
const QString password = QStringLiteral("口令 secret");

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

// A 2027 file in the public shape: 春节 2月5日–11日 off, 2月20日 (Saturday) a working day.
QByteArray file2027(const QString &extra = {})
{
    QString days;
    for (int day = 5; day <= 11; ++day)
        days += QStringLiteral(R"({"name": "春节", "date": "2027-02-%1", "isOffDay": true},)")
                    .arg(day, 2, 10, QLatin1Char('0'));
    days += QStringLiteral(R"({"name": "春节", "date": "2027-02-20", "isOffDay": false})") + extra;
    return QStringLiteral(R"({"year": 2027, "days": [%1]})").arg(days).toUtf8();
}

class BookCalendar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), sheetName, password,
                                    {{QStringLiteral("张三"), 2026, 10, 1, 8}}));
        ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, password));
        ws.state.sheetName = sheetName;
    }

    // The book as another program sees it after this one closed it.
    void reopen() { ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, password)); }

    DayInfo day(QDate date)
    {
        const auto info = readDay(ws.db, date);
        EXPECT_TRUE(info.has_value());
        return info.value_or(DayInfo());
    }

    QStringList sheets()
    {
        QStringList names;
        EXPECT_TRUE(dbfiles::listSheets(ws.db, names));
        return names;
    }

    Workspace ws;
};

} // namespace

// A book made before the calendar has its defaults and the shipped notices, and gains no table
// by being read (also through a read-only connection).
TEST_F(BookCalendar, ABookWithoutTablesHasTheDefaults)
{
    Database readOnly;
    ASSERT_TRUE(readOnly.openDatabase(ws.state.dbPath, password, Database::OpenMode::ReadOnly));
    const auto settings = settings::readBookSettings(readOnly);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(*settings, settings::BookSettings());
    const auto calendar = readCalendar(readOnly, d(2026, 10, 1), d(2026, 10, 10));
    ASSERT_TRUE(calendar.has_value());
    EXPECT_EQ(calendar->day(d(2026, 10, 5)).type, DayType::RestDay);
    EXPECT_EQ(hasNotice(readOnly, 2026), std::optional<bool>(true));
    EXPECT_EQ(hasNotice(readOnly, 2027), std::optional<bool>(false));
    Recordset *own = ws.db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE '\\_quorvel%' "
                                                "ESCAPE '\\'"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->readField(1).integer, 0);
    ws.db.closeRecordset(own);
}

// A year's file is imported whole into the book, or not at all; the tables it makes are no
// sheets; a second file of the year replaces the first.
TEST_F(BookCalendar, ImportsAYearWholeOrNotAtAll)
{
    const QString path = ws.path(QStringLiteral("2027.json"));
    ASSERT_TRUE(
        writeAll(path, file2027(QStringLiteral(R"(, {"name": "国庆节", "date": "2028-10-01", "isOffDay": true})"))));
    ImportOutcome refused = importNoticeFile(ws.db, path);
    EXPECT_FALSE(refused.imported);
    EXPECT_EQ(refused.message,
              QStringLiteral("没有导入：日期2028-10-01不在2027年内（文件只可另含前一年12月和后一年1月的日期）"));
    EXPECT_EQ(hasNotice(ws.db, 2027), std::optional<bool>(false));
    EXPECT_EQ(day(d(2027, 2, 20)).type, DayType::RestDay);

    ASSERT_TRUE(writeAll(path, file2027()));
    const ImportOutcome imported = importNoticeFile(ws.db, path);
    EXPECT_TRUE(imported.imported) << imported.message.toStdString();
    EXPECT_EQ(imported.message, QStringLiteral("已导入2027年的节假日安排（8天）"));
    reopen();
    EXPECT_EQ(hasNotice(ws.db, 2027), std::optional<bool>(true));
    EXPECT_EQ(day(d(2027, 2, 20)).type, DayType::MakeUpWorkday);
    EXPECT_EQ(day(d(2027, 2, 10)).type, DayType::RestDay);
    EXPECT_EQ(day(d(2027, 2, 10)).name, QStringLiteral("春节"));
    EXPECT_EQ(day(d(2027, 2, 6)).type, DayType::Statutory);
    EXPECT_EQ(sheets(), QStringList{sheetName});

    // The second file of 2027 names no make-up day: 2月20日 is a Saturday again.
    ASSERT_TRUE(
        writeAll(path, R"({"year": 2027, "days": [{"name": "春节", "date": "2027-02-05", "isOffDay": true}]})"));
    EXPECT_TRUE(importNoticeFile(ws.db, path).imported);
    EXPECT_EQ(day(d(2027, 2, 20)).type, DayType::RestDay);
    EXPECT_EQ(day(d(2027, 2, 10)).type, DayType::Workday);

    // An imported 2026 replaces the shipped notice of 2026.
    ASSERT_TRUE(writeAll(path, R"({"year": 2026, "days": []})"));
    EXPECT_TRUE(importNoticeFile(ws.db, path).imported);
    EXPECT_EQ(day(d(2026, 10, 5)).type, DayType::Workday);
    EXPECT_EQ(day(d(2026, 10, 1)).type, DayType::Statutory);
}

// The window's import asks before it replaces a year imported before, and says what it did.
TEST_F(BookCalendar, TheWindowsImportAsksBeforeReplacing)
{
    const QString path = ws.path(QStringLiteral("2027.json"));
    ASSERT_TRUE(writeAll(path, file2027()));
    ws.prompter.files.push_back(path);
    EXPECT_TRUE(importNoticeCommand(ws.ctx));
    ASSERT_TRUE(writeAll(path, R"({"year": 2027, "days": []})"));
    ws.prompter.files.push_back(path);
    ws.prompter.answers.push_back(false);
    EXPECT_FALSE(importNoticeCommand(ws.ctx));
    EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("已导入2027年的节假日安排（8天）"),
                                                QStringLiteral("2027年的节假日安排已导入过，用这个文件替换吗？")}));
    EXPECT_EQ(day(d(2027, 2, 20)).type, DayType::MakeUpWorkday);
}

// The clerk's choice for a day holds until it is taken back.
TEST_F(BookCalendar, TheClerkChoosesADay)
{
    EXPECT_TRUE(chooseDayCommand(ws.ctx, d(2026, 5, 3), DayType::Workday));
    reopen();
    const DayInfo chosen = day(d(2026, 5, 3));
    EXPECT_EQ(chosen.type, DayType::Workday);
    EXPECT_TRUE(chosen.chosen);
    EXPECT_TRUE(chooseDayCommand(ws.ctx, d(2026, 5, 3), std::nullopt));
    EXPECT_EQ(day(d(2026, 5, 3)).type, DayType::RestDay);
    EXPECT_FALSE(day(d(2026, 5, 3)).chosen);
    EXPECT_TRUE(ws.prompter.messages.empty());
}

// The settings are the book's: kept across connections, checked before they are written.
TEST_F(BookCalendar, SettingsAreKeptInTheBook)
{
    settings::BookSettings wanted;
    wanted.week = *WorkingWeek::parse(QStringLiteral("1-6"));
    wanted.overtimeRule = settings::OvertimeRule::Law;
    wanted.multipliers = {2, 2.5, 3.5};
    wanted.payPeriodStart = 26;
    ASSERT_TRUE(settings::writeBookSettings(ws.db, wanted));
    reopen();
    EXPECT_EQ(settings::readBookSettings(ws.db), std::optional<settings::BookSettings>(wanted));
    EXPECT_EQ(day(d(2026, 11, 14)).type, DayType::Workday); // a Saturday
    EXPECT_EQ(sheets(), QStringList{sheetName});

    settings::BookSettings belowTheLaw = wanted;
    belowTheLaw.multipliers.restDay = 1.8;
    EXPECT_FALSE(settings::writeBookSettings(ws.db, belowTheLaw));
    settings::BookSettings badPeriod = wanted;
    badPeriod.payPeriodStart = 29;
    EXPECT_FALSE(settings::writeBookSettings(ws.db, badPeriod));
    EXPECT_EQ(settings::readBookSettings(ws.db), std::optional<settings::BookSettings>(wanted));

    EXPECT_TRUE(saveCalendarSettingsCommand(ws.ctx, WorkingWeek(), 1));
    const auto saved = settings::readBookSettings(ws.db);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->week, WorkingWeek());
    EXPECT_EQ(saved->payPeriodStart, 1);
    EXPECT_EQ(saved->multipliers, wanted.multipliers);
}

TEST(Multipliers, NeverBelowTheLegalMinimum)
{
    const struct
    {
        const char *text;
        const char16_t *error; // empty: accepted
    } cases[] = {
        {"1.5,2,3", u""},
        {"2,2.5,3.5", u""},
        {"１.５,２,３", u""},
        {"1.4,2,3", u"平日加班倍数不能低于1.5（劳动法第四十四条）"},
        {"1.5,1.9,3", u"休息日倍数不能低于2（劳动法第四十四条）"},
        {"1.5,2,2.99", u"节假日倍数不能低于3（劳动法第四十四条）"},
        {"1.5,2,300", u"节假日倍数须在3至10之间"},
        {"1.5,2", u"倍数须是三个数"},
        {"1.5,2,x", u"倍数须是三个数"},
        {"1.5,2,inf", u"倍数须是三个数"},
    };
    for (const auto &c : cases) {
        QString error;
        const auto multipliers = settings::parseMultipliers(QString::fromUtf8(c.text), &error);
        EXPECT_EQ(multipliers.has_value(), !*c.error) << c.text;
        if (*c.error) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf16(c.error))) << c.text << ": " << error.toStdString();
        }
    }
    EXPECT_EQ(settings::multipliersText({2, 2.5, 3.5}), QStringLiteral("2,2.5,3.5"));
}
