/*
 * Tests RosterWindow against a workspace whose clock is fixed at 2026-03-20 09:00. It covers
 * listing and search, edits made through the window's questions and input boxes, rate sets per
 * worker and team, import through RosterImportDialog, and export. The fixture writes the sheet and
 * the three workers to the database before it builds the window, so the window's first list
 * already holds them. Before each action, answers and inputs are queued on ws.prompter; afterwards
 * its recorded messages are checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "roster/RosterEdit.h"
#include "roster/RosterImportDialog.h"
#include "roster/RosterWindow.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("考勤");

// A book whose sheet has records of 张三; a roster of 张三 (工号 001, 焊工, card 8001), 王五 (学徒)
// and 李四, who left yesterday.
class RosterWindowTest : public testing::Test
{
protected:
    RosterWindowTest()
    {
        // Now must be set before the window is built: 李四 left on 03-19, the day before, so the
        // default list hides him.
        clock::setNow(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
        EXPECT_TRUE(ws.showSheet(sheetName, {{QStringLiteral("张三"), 2026, 3, 2, 8}}));
        add({QStringLiteral("张三"), QStringLiteral("001"), QStringLiteral("焊工"), QDate(2026, 1, 1), std::nullopt,
             QStringLiteral("8001"), QString()});
        add({QStringLiteral("王五"), QString(), QString(), QDate(2026, 2, 1), std::nullopt, QString(),
             QStringLiteral("学徒")});
        add({QStringLiteral("李四"), QString(), QString(), QDate(2026, 1, 1), QDate(2026, 3, 19), QString(),
             QString()});
        window = std::make_unique<RosterWindow>(ws.ctx, nullptr);
        // The unique_ptr owns the window; with WA_DeleteOnClose off, closing it does not delete it
        // out from under that pointer.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Clears the fixed time so later tests see the real clock.
    ~RosterWindowTest() override { clock::setNow(QDateTime()); }

    // Fields in order: name, 工号, team, hire date, leaving date, card, note.
    void add(const roster::WorkerFields &fields) { EXPECT_TRUE(roster::addWorker(ws.db, fields).done()); }

    // The list's rows, each its cells joined by "|".
    QStringList shown(QTableWidget *table) const
    {
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            rows << cells.join(u'|');
        }
        // Sorted, so the comparison does not depend on the order in which the list shows workers.
        rows.sort();
        return rows;
    }

    Workspace ws;
    std::unique_ptr<RosterWindow> window;
};

TEST_F(RosterWindowTest, ListsSearchesAndShowsWorkersWhoLeftOnRequest)
{
    // Columns: 工号, name, team, hire date, leaving date, card, former names, note. 李四 is absent
    // because he has already left.
    EXPECT_EQ(shown(window->workerList()), (QStringList{QStringLiteral("001|张三|焊工|2026-01-01||8001||"),
                                                        QStringLiteral("|王五||2026-02-01||||学徒")}));
    // "学" matches only 王五's note 学徒, and "8001" only 张三's card, so the search also looks at notes
    // and cards.
    window->searchBox()->setText(QStringLiteral("学"));
    EXPECT_EQ(window->workerList()->rowCount(), 1);
    window->searchBox()->setText(QStringLiteral("8001"));
    ASSERT_EQ(window->workerList()->rowCount(), 1);
    EXPECT_EQ(window->workerList()->item(0, 1)->text(), QStringLiteral("张三"));
    window->searchBox()->clear();
    // With 已离职 shown and the search cleared, 李四 is listed as well: three rows.
    window->showLeftBox()->setChecked(true);
    EXPECT_EQ(window->workerList()->rowCount(), 3);
}

TEST_F(RosterWindowTest, EditsSayWhatHappenedAndShowTheRosterAsItIsNow)
{
    // A duplicate name is refused with the roster's reason.
    roster::WorkerFields twin{QStringLiteral("王五"), {}, {}, QDate(2026, 3, 1), std::nullopt, {}, {}};
    // Adding a second 王五 is refused with a warning, and the list keeps its two rows.
    EXPECT_FALSE(window->addWorker(twin));
    EXPECT_EQ(ws.prompter.messages.back().icon, MessageIcon::Warning);
    EXPECT_EQ(window->workerList()->rowCount(), 2);

    // 离职 asks for the date.
    ASSERT_TRUE(window->selectWorker(QStringLiteral("王五")));
    // The queued input is the leaving date typed when 离职 asks for it.
    ws.prompter.inputs = {QStringLiteral("2026-03-31")};
    EXPECT_TRUE(window->leaveSelected());
    ASSERT_TRUE(window->selectWorker(QStringLiteral("王五")));
    EXPECT_EQ(window->selectedWorker()->left, std::optional<QDate>(QDate(2026, 3, 31)));

    // 改名 renames the records as well; the old name stays as a former name.
    ASSERT_TRUE(window->selectWorker(QStringLiteral("张三")));
    // The input is the new name, and the queued yes accepts renaming the sheet's records too.
    // Afterwards, the sheet's only name is 张叁.
    ws.prompter.inputs = {QStringLiteral("张叁")};
    ws.prompter.answers = {true};
    EXPECT_TRUE(window->renameSelected());
    EXPECT_TRUE(shown(window->workerList()).contains(QStringLiteral("001|张叁|焊工|2026-01-01||8001|张三|")));
    EXPECT_EQ(employeeNames(ws.db, sheetName), QStringList{QStringLiteral("张叁")});

    // A worker with records cannot be deleted; one without can, after a question whose default is No.
    ASSERT_TRUE(window->selectWorker(QStringLiteral("张叁")));
    // Even with yes queued, deleting 张叁 fails because he has records on the sheet.
    ws.prompter.answers = {true};
    EXPECT_FALSE(window->deleteSelected());
    ASSERT_TRUE(window->selectWorker(QStringLiteral("王五")));
    ws.prompter.answers = {true};
    EXPECT_TRUE(window->deleteSelected());
    // Reads the message before the last one, which the test takes to be the deletion's question.
    EXPECT_EQ(ws.prompter.messages[ws.prompter.messages.size() - 2].defaultAnswer, DefaultAnswer::No);
    EXPECT_FALSE(window->selectWorker(QStringLiteral("王五")));
}

TEST_F(RosterWindowTest, RateSetsAreListedPerWorkerAndTeam)
{
    const auto roster = roster::readRoster(ws.db);
    const qint64 zhang = roster->workerByName(QStringLiteral("张三"))->id;
    // given starts all zero, and its items are set one by one. The second worker set and the 焊工
    // set reuse it, so both carry Regular 22, PiecesPerUnit 1 and Base 3000.
    roster::GivenRates given{};
    given[static_cast<size_t>(roster::RateItem::Regular)] = 20;
    given[static_cast<size_t>(roster::RateItem::PiecesPerUnit)] = 1;
    // The owner is {worker id, team}: {zhang, {}} is 张三's own set, and {0, "焊工"} is the team's.
    EXPECT_TRUE(window->addRateSet({zhang, {}}, QDate(2026, 1, 1), given));
    given[static_cast<size_t>(roster::RateItem::Regular)] = 22;
    given[static_cast<size_t>(roster::RateItem::Base)] = 3000;
    EXPECT_TRUE(window->addRateSet({zhang, {}}, QDate(2026, 3, 16), given));
    EXPECT_TRUE(window->addRateSet({0, QStringLiteral("焊工")}, QDate(2026, 1, 1), given));

    window->ownerBox()->setCurrentIndex(window->ownerBox()->findText(QStringLiteral("员工：张三")));
    // Each row is the start date followed by the nine items in RateItem order: Regular is first,
    // PiecesPerUnit fourth and Base seventh of them.
    EXPECT_EQ(shown(window->rateList()), (QStringList{QStringLiteral("2026-01-01|20|0|0|1|0|0|0|0|0"),
                                                      QStringLiteral("2026-03-16|22|0|0|1|0|0|3000|0|0")}));
    window->ownerBox()->setCurrentIndex(window->ownerBox()->findText(QStringLiteral("班组：焊工")));
    EXPECT_EQ(window->rateList()->rowCount(), 1);

    // A wage window rate that is no number is said, not taken as 0.
    config::write(ws.ctx.ini(), config::overtimeRate, QStringLiteral("abc"));
    EXPECT_FALSE(window->addRateSet({zhang, {}}, QDate(2026, 3, 20), given));
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("kqbpz.ini 中的加班单价不是数字：abc"));
    EXPECT_EQ(roster::readRoster(ws.db)->rates.size(), 3u);
}

TEST_F(RosterWindowTest, AnImportWithAFaultyRowWritesNothingAndAGoodOneWritesAll)
{
    const QString faulty = ws.path(QStringLiteral("faulty.csv"));
    const QString good = ws.path(QStringLiteral("good.csv"));
    ASSERT_TRUE(
        writeAll(faulty, QStringLiteral("姓名,入职日期,班组\n赵六,2026-03-01,焊工\n钱七,2026-13-01,\n").toUtf8()));
    ASSERT_TRUE(
        writeAll(good, QStringLiteral("班组,姓名,入职日期\n焊工,赵六,2026-03-01\n,钱七,2026-03-02\n").toUtf8()));

    // The preview shows every row; 导入 stays off while one has a problem.
    bool importable = true;
    int rows = 0;
    // importFile shows the dialog modally. A zero-delay timer runs inside that dialog's event
    // loop, finds the visible dialog among the top-level widgets, records its state, and rejects
    // it.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<RosterImportDialog *>(w); dialog && dialog->isVisible()) {
                importable = dialog->importButton()->isEnabled();
                rows = dialog->rowsTable()->rowCount();
                dialog->reject();
            }
        }
    });
    // Rejecting the dialog makes importFile return false, so the roster keeps its three workers.
    EXPECT_FALSE(window->importFile(faulty));
    EXPECT_FALSE(importable);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(roster::readRoster(ws.db)->workers.size(), 3u);

    // This time the timer clicks 导入, which writes both rows: three workers plus two.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<RosterImportDialog *>(w); dialog && dialog->isVisible())
                dialog->importButton()->click();
        }
    });
    EXPECT_TRUE(window->importFile(good));
    EXPECT_EQ(roster::readRoster(ws.db)->workers.size(), 5u);
    EXPECT_TRUE(window->selectWorker(QStringLiteral("钱七")));
}

TEST_F(RosterWindowTest, ExportsTheRosterItShows)
{
    const QString csv = ws.path(QStringLiteral("名册.csv"));
    // Writes the rows the list shows, so 李四, hidden as a worker who left, is not in the file.
    EXPECT_TRUE(window->exportTo(csv));
    const QString written = QString::fromUtf8(readAll(csv));
    EXPECT_TRUE(written.contains(QStringLiteral("张三"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("李四")));
    // A folder that does not exist makes the export fail, with a message starting 导出失败：.
    EXPECT_FALSE(window->exportTo(ws.path(QStringLiteral("no-such-folder/名册.csv"))));
    EXPECT_TRUE(ws.prompter.texts().last().startsWith(QStringLiteral("导出失败：")));
}

} // namespace
