// Writes a PNG of every window of the program, and of the main window in each skin, into a
// folder, so that a reviewer can look at all of them in a minute. Run it through
// scripts/screenshots.sh, which starts it on a virtual screen.
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/ChineseUi.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/PromptDialog.h"
#include "app/WorkDialog.h"
#include "app/cli/CommandContext.h"
#include "calendar/CalendarWindow.h"
#include "common/DateText.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "help/AboutWindow.h"
#include "help/HelpTexts.h"
#include "help/InstructionsWindow.h"
#include "records/AddEmployeeWindow.h"
#include "records/AddHoursWindow.h"
#include "records/DateCalendarWidget.h"
#include "records/DeleteRecordsWindow.h"
#include "records/HistoryWindow.h"
#include "records/MonthClosingWindow.h"
#include "records/QueryWindow.h"
#include "roster/RosterEdit.h"
#include "roster/RosterWindow.h"
#include "sheets/BackupSettingsWindow.h"
#include "sheets/BackupWindow.h"
#include "sheets/NewSheetWindow.h"
#include "sheets/OpenSheetWindow.h"
#include "sheets/PasswordChangeWindow.h"
#include "skins/SkinWidget.h"
#include "skins/Skins.h"
#include "update/UpdateWindow.h"
#include "wages/MonthSheet.h"
#include "wages/MonthSheetWindow.h"
#include "wages/PayslipPreviewWindow.h"
#include "wages/WageChartWindow.h"
#include "wages/WageWindow.h"
#include "workbench/AppearanceWindow.h"
#include "workbench/CellPropertiesWindow.h"
#include "workbench/PrintPreviewWindow.h"
#include "workbench/PrintSettingsWindow.h"

using namespace quorvel;

namespace {

// The password prompt answered at once, so that the main window starts on the sample book.
class SamplePrompts : public ModalPrompts
{
public:
    // Clears the entered password and marks the login as not cancelled, so start-up goes on with
    // an empty password, the same empty one the sample book is created and opened with below.
    void askPassword(AppState &state) override
    {
        state.enteredPassword.clear();
        state.loginCancelled = false;
    }
    // Leaves the new sheet name empty instead of asking for one.
    void askNewSheet(AppState &state) override { state.newSheetName.clear(); }
};

// A month of records for a few workers, with names of every length a workshop has.
bool makeSampleBook(const QString &path)
{
    // This name is both the table the rows go into and the current sheet written to the ini file
    // at the end, so the two must stay equal.
    const QString sheet = QStringLiteral("一车间");
    // Any failure here or below returns false, and main then exits with 1 before any picture is
    // taken.
    if (!dbfiles::createDatabaseWithSheet(path, sheet, QString()))
        return false;
    Database db;
    // All record rows go into one transaction that is committed once after the loops; an insert
    // failure returns before the commit.
    if (!db.openDatabase(path, QString()) || !db.begin())
        return false;
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("欧阳明月"),
                            QStringLiteral("O'Brien"), QStringLiteral("王五")};
    const QDate today = QDate::currentDate();
    // One row per worker for each day from the 1st up to today, so on the 10th of a month there
    // are 10 × 5 = 50 rows, and on the 1st only 5.
    for (int day = 1; day <= today.day(); ++day) {
        for (int i = 0; i < names.size(); ++i) {
            // Parameters bind in the order of the ? marks: name, date, overtime, pieces, late
            // minutes, year, month, day. Overtime is 1.5 for odd i and 0 otherwise, pieces are 20
            // + i, late minutes i × 5, so 王五 (i = 4) gets 0 overtime, 24 pieces and 20 minutes.
            if (!db.execute(QStringLiteral("INSERT INTO \"一车间\" (姓名, 日期, 正班工时, 加班工时, 件数, 旷工天数, "
                                           "迟到分钟, 请假天数, 年, 月, 日) VALUES (?, ?, 8, ?, ?, 0, ?, 0, ?, ?, ?)"),
                            {names[i], dateText(today.year(), today.month(), day), 1.5 * (i % 2), 20 + i, i * 5,
                             today.year(), today.month(), day}))
                return false;
        }
    }
    if (!db.commit())
        return false;
    // A roster: two welders on a team rate, a raise from the 16th for one, an apprentice who left.
    const QDate first(today.year(), today.month(), 1);
    // Aligned by index with names; O'Brien at index 3 has no team.
    const QString teams[] = {QStringLiteral("焊工"), QStringLiteral("焊工"), QStringLiteral("装配"), QString(),
                             QStringLiteral("学徒")};
    for (int i = 0; i < names.size(); ++i) {
        roster::WorkerFields worker;
        worker.name = names[i];
        // Zero-pads to three digits, so i = 0 gives "001" and i = 4 gives "005".
        worker.number = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        worker.team = teams[i];
        worker.hired = first.addYears(-1);
        // Index 4 is 王五, who leaves on the 10th of the month (first plus 9 days).
        if (i == 4)
            worker.left = first.addDays(9);
        if (roster::addWorker(db, worker).outcome != roster::EditOutcome::Done)
            return false;
    }
    // The fallback sets every item to zero except PiecesPerUnit, which is 1; both rate sets below
    // get it.
    roster::AllRates fallback{};
    fallback[static_cast<int>(roster::RateItem::PiecesPerUnit)] = 1;
    // Team rate: 18 for regular hours and 27 for overtime.
    roster::GivenRates team{};
    team[static_cast<int>(roster::RateItem::Regular)] = 18;
    team[static_cast<int>(roster::RateItem::Overtime)] = 27;
    // Personal rate: 22 for regular hours and a base of 1000.
    roster::GivenRates raise{};
    raise[static_cast<int>(roster::RateItem::Regular)] = 22;
    raise[static_cast<int>(roster::RateItem::Base)] = 1000;
    // The roster is read back after the workers are added because the personal rate set needs 张三's
    // id.
    const auto zhang = roster::readRoster(db);
    // Short-circuits: if the roster could not be read or has no 张三, it returns false before any
    // rate is added. The first set is keyed by id 0 and the team 焊工 from a year back; the second
    // by 张三's id with no team from the 16th (first plus 15 days).
    if (!zhang || !zhang->workerByName(names[0]) ||
        roster::addRateSet(db, {0, teams[0]}, first.addYears(-1), team, fallback).outcome !=
            roster::EditOutcome::Done ||
        roster::addRateSet(db, {zhang->workerByName(names[0])->id, {}}, first.addDays(15), raise, fallback).outcome !=
            roster::EditOutcome::Done)
        return false;
    // Writes the sheet name as current sheet into kqbpz.ini beside the database file; the result
    // of that write is the result of the whole function.
    return config::write(IniFile(QFileInfo(path).dir().filePath(QStringLiteral("kqbpz.ini"))), config::currentSheet,
                         sheet);
}

// Shows the widget, lets pending events run so layout and painting happen before grab(), then
// saves the pixmap as NAME.png in the folder and prints "wrote" or "FAILED" with the name.
bool save(QWidget *window, const QString &folder, const QString &name)
{
    window->show();
    QCoreApplication::processEvents();
    const bool saved = window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(name));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    speakChinese();
    // A missing output folder exits with 2, kept apart from 1, which every other failure returns.
    if (argc < 2) {
        std::fputs("usage: quorvel-gallery OUTDIR\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The result of mkpath is not checked; a folder that cannot be made shows up as FAILED saves.
    QDir().mkpath(out);
    // The temporary folder holds the sample book and its ini and is removed when main returns.
    QTemporaryDir run;
    if (!makeSampleBook(QDir(run.path()).filePath(QStringLiteral("ygkqsj.mdb")))) {
        std::fputs("quorvel-gallery: the sample book could not be made\n", stderr);
        return 1;
    }

    // Declared before the window, so these outlive it: locals are destroyed in reverse order.
    SamplePrompts prompts;
    CommandContext quiet;
    MainWindowSetup setup;
    setup.runDir = run.path();
    setup.modals = &prompts;
    setup.prompter = &quiet.prompter;
    setup.credentials = quiet.credentials.get();
    MainWindow window(std::move(setup));
    // Unless start() reports Running, the tool exits with 1 before any picture.
    if (window.start() != StartupOutcome::Running)
        return 1;
    bool ok = save(&window, out, QStringLiteral("main-window"));
    // Every factory below captures this context and the main window by reference as parent.
    AppContext &ctx = window.context();

    const IniFile ini = ctx.ini();
    PasswordMemory memory(ini, ctx.credentials);
    QPrinter printer;
    UpdateOffer offer;
    offer.newestVersion = QStringLiteral("1.2.0");
    offer.updateNotes = QStringLiteral("修复了工资计算\\n启动更快");
    offer.windowCaption = QStringLiteral("发现新版本");
    // Each entry pairs a file name with a factory, so the windows are built one at a time in the
    // loop below and only one is alive at once.
    const std::pair<const char *, std::function<QWidget *()>> windows[] = {
        {"roster", [&] { return new RosterWindow(ctx, &window); }},
        {"add-employee", [&] { return new AddEmployeeWindow(ctx, &window); }},
        {"add-hours", [&] { return new AddHoursWindow(ctx, &window); }},
        {"query", [&] { return new QueryWindow(ctx, &window); }},
        {"delete-records", [&] { return new DeleteRecordsWindow(ctx, &window); }},
        {"history", [&] { return new HistoryWindow(ctx, &window); }},
        {"month-closing", [&] { return new MonthClosingWindow(ctx, &window); }},
        {"work-calendar",
         [&] {
             // The month of the 国庆 block, each day type on show.
             auto *calendar = new CalendarWindow(ctx, &window);
             calendar->showMonth(2026, 10);
             return calendar;
         }},
        {"password-change", [&] { return new PasswordChangeWindow(ctx, &window); }},
        {"wages", [&] { return new WageWindow(ctx, &window); }},
        {"appearance", [&] { return new AppearanceWindow(ctx, &window); }},
        {"cell-properties", [&] { return new CellPropertiesWindow(ctx, &window); }},
        {"backup", [&] { return new BackupWindow(ctx, &window); }},
        {"backup-settings", [&] { return new BackupSettingsWindow(ctx, &window); }},
        {"open-sheet", [&] { return new OpenSheetWindow(ctx, &window); }},
        {"new-sheet", [&] { return new NewSheetWindow(ctx.state, memory, ctx.prompter, &window); }},
        {"login", [&] { return new LoginWindow(ctx.state, memory, &window); }},
        {"about", [&] { return new AboutWindow(&window); }},
        {"about-installed", [&] { return new AboutWindow(help::aboutTexts(true), &window); }},
        {"instructions", [&] { return new InstructionsWindow(&window); }},
        {"print-preview",
         [&] {
             // The first callback fetches the print options from the context on each call; the
             // second always returns false.
             return new PrintPreviewWindow(
                 ctx.grid, printer, [&] { return workbench::printOptions(ctx); }, [] { return false; }, &window);
         }},
        {"wage-chart",
         [&] {
             // Caption first, then four lists left empty and filled by the loop.
             wages::WageChartData data{QStringLiteral("2026年11月"), {}, {}, {}, {}};
             const double pay[] = {4210.5, 3980, 4415.25, 3120, 3650.75, 4020, 2890.5, 4100};
             // Eight made-up workers: regular hours cycle 176, 168, 160 by i % 3 and overtime 0,
             // 4, 8, 12 by i % 4, so i = 5 gets 160 regular and 4 overtime.
             for (int i = 0; i < 8; ++i) {
                 data.names << QStringLiteral("工人%1").arg(i + 1);
                 data.totals.push_back(pay[i]);
                 data.regular.push_back(176 - 8 * (i % 3));
                 data.overtime.push_back(4.0 * (i % 4));
             }
             return new WageChartWindow(data, ctx.prompter, &window);
         }},
        {"month-sheet", [&] { return new MonthSheetWindow(ctx, {}, &window); }},
        {"print-settings", [&] { return new PrintSettingsWindow(ctx, printer, &window); }},
        {"payslips",
         [&] {
             // Only the regular rate is set; the other rates keep the defaults of WageRates.
             wages::WageRates rates;
             rates.regularRate = 10;
             // Wages are computed over all employees of the current sheet with rounding to the
             // fen, and the result goes straight into the preview.
             return new PayslipPreviewWindow(wages::computeWages(ctx.db, ctx.state.sheetName, {},
                                                                 QString::fromUtf16(wages::allEmployees), rates,
                                                                 wages::MoneyRounding::Fen),
                                             rates, ctx.prompter, &window);
         }},
        {"update",
         [&] {
             return new UpdateWindow(
                 offer, {}, {}, [] {}, &window);
         }},
    };
    for (const auto &[name, make] : windows) {
        std::unique_ptr<QWidget> shown(make());
        // With delete-on-close off, close() only hides the window, so the unique_ptr is the one
        // owner that deletes it.
        shown->setAttribute(Qt::WA_DeleteOnClose, false);
        // save() comes first in the && so every window is still saved after an earlier failure; ok
        // && save() would skip the rest.
        ok = save(shown.get(), out, QString::fromLatin1(name)) && ok;
        shown->close();
    }
    // Message boxes are modal: each is photographed and closed as soon as it shows.
    PromptDialog boxes(&window);
    const std::pair<const char *, MessageIcon> kinds[] = {{"message-information", MessageIcon::Information},
                                                          {"message-warning", MessageIcon::Warning},
                                                          {"message-error", MessageIcon::Error},
                                                          {"message-plain", MessageIcon::None}};
    for (const auto &[name, icon] : kinds) {
        // The timer is armed before inform() because inform() blocks in a modal loop; after 100 ms
        // the timer fires inside that loop, grabs the active modal box and closes it, which lets
        // inform() return. The name is copied into the lambda as a QString.
        QTimer::singleShot(100, [&ok, &out, name = QString::fromLatin1(name)] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                ok = save(box, out, name) && ok;
                box->close();
            }
        });
        boxes.inform(QStringLiteral("添加失败！原因可能是姓名错误。\n未能添加：欧阳明月"), icon);
    }
    // Same pattern for the question box, which ask() opens next.
    QTimer::singleShot(100, [&ok, &out] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ok = save(box, out, QStringLiteral("message-question")) && ok;
            box->close();
        }
    });
    // The answer is thrown away; the timer above closes the box.
    static_cast<void>(boxes.ask(QStringLiteral("确定清空考勤表吗？"), MessageIcon::Warning, {}, DefaultAnswer::No));

    // The window of long work, once it shows: photographed, then the work is let go.
    std::atomic<bool> photographed{false};
    // After 800 ms the top-level widgets are searched for a visible WorkDialog. The flag is set
    // even when none is found, so the work below always ends.
    QTimer::singleShot(800, [&ok, &out, &photographed] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<WorkDialog *>(w) && w->isVisible())
                ok = save(w, out, QStringLiteral("work-dialog")) && ok;
        }
        photographed = true;
    });
    window.runLongWork({QStringLiteral("正在读取考勤记录…"), QStringLiteral("已读取 %1 条记录"), true},
                       [&photographed](WorkProgress &progress) {
                           progress.setCount(1095000);
                           // The work only finishes once the timer has set the flag, which keeps
                           // the work dialog on screen until it has been saved.
                           while (!photographed)
                               QThread::msleep(10);
                       });

    // The calendar of the date boxes, as their popup shows it, and the file dialog.
    DateCalendarWidget calendar;
    // The calendar is saved as a top-level widget of its own, not inside a popup.
    ok = save(&calendar, out, QStringLiteral("calendar")) && ok;
    calendar.close();
    // The working directory becomes the temporary folder, which holds the sample .mdb that the
    // filter matches.
    QDir::setCurrent(run.path());
    // Same close-on-timer pattern as the message boxes, with 300 ms before the grab.
    QTimer::singleShot(300, [&ok, &out] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            ok = save(dialog, out, QStringLiteral("file-dialog")) && ok;
            dialog->close();
        }
    });
    // The chosen path is thrown away; the timer closes the dialog so chooseFile returns.
    static_cast<void>(boxes.chooseFile(FileDialogKind::Open, QStringLiteral("打开考勤数据库"),
                                       QStringLiteral("考勤数据库(*.mdb)"), QStringLiteral("mdb")));

    // The wage table of the sample book with its totals line below the grid.
    wages::WageRates rates;
    rates.regularRate = 12.5;
    rates.overtimeRate = 18.75;
    // Fills the main window's grid with the wage table; if that fails there is no picture and the
    // run counts as failed.
    if (wages::computeIntoGrid(ctx, {}, QString::fromUtf16(wages::allEmployees), rates))
        ok = save(&window, out, QStringLiteral("main-window-wages")) && ok;
    else
        ok = false;

    // The month sheet of this month in the grid.
    const QDate today = QDate::currentDate();
    // Same pattern for the month sheet of the current year and month.
    if (wages::monthSheetIntoGrid(ctx, today.year(), today.month()))
        ok = save(&window, out, QStringLiteral("main-window-month-sheet")) && ok;
    else
        ok = false;

    // Skins are numbered 1 to skinCount inclusive; each is applied and the main window saved with
    // a two-digit name, so skin 3 is written as skin-03.png. The last skin stays applied.
    for (int skin = 1; skin <= skins::skinCount; ++skin) {
        skins::applySkin(skin);
        ok = save(&window, out, QStringLiteral("skin-%1").arg(skin, 2, 10, QLatin1Char('0'))) && ok;
    }
    // Exits with 0 only when every step and every save succeeded.
    return ok ? 0 : 1;
}
