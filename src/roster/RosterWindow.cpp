/*
 * Is the roster window: one tab lists the workers with search, edit and file buttons, and the
 * other lists the rate sets of one chosen worker or team. m_roster is the in-memory copy that both
 * lists, the owner box and the selection lookups read. Each change calls a roster:: function on
 * the database and passes its result to tell(), which on success rereads everything through
 * refresh(). refresh() rebuilds both tabs and keeps the selected worker by name and the chosen
 * owner by id or team. Imports go from a file or the open sheet to a preview, then
 * RosterImportDialog, then importRoster with the wage window's fallback rates.
 */
#include "roster/RosterWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include "common/Clock.h"
#include "common/DateText.h"
#include "common/Numbers.h"
#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "roster/FallbackRates.h"
#include "roster/RateSetDialog.h"
#include "roster/RosterImportDialog.h"
#include "roster/RosterList.h"
#include "roster/WorkerDialog.h"

namespace quorvel {

namespace {

// Each button's object name is 按钮_ plus its text. With autoDefault off, no button becomes the
// dialog's default, so Enter in the search box presses none of them.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("按钮_") + text);
    b->setAutoDefault(false);
    return b;
}

// Read-only with single whole-row selection: selectedItems() then holds the cells of one row, and
// callers read the first item's UserRole.
QTableWidget *table(const QString &name, const QStringList &titles, QWidget *parent)
{
    auto *t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(static_cast<int>(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QString quoted(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

} // namespace

// m_list is made here with the window as parent and moved into the workers' tab below. m_rates
// waits until its titles are known.
RosterWindow::RosterWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_search(new QLineEdit(this)),
      m_showLeft(new QCheckBox(QStringLiteral("显示离职员工"), this)), m_tabs(new QTabWidget(this)),
      m_list(table(QStringLiteral("员工列表"), roster::listTitles(), this)), m_owner(new QComboBox(this)),
      m_rates(nullptr)
{
    setWindowTitle(QStringLiteral("员工名册"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_search->setObjectName(QStringLiteral("搜索框"));
    m_search->setPlaceholderText(QStringLiteral("姓名、工号、班组、卡号或备注"));
    m_search->setClearButtonEnabled(true);
    m_showLeft->setObjectName(QStringLiteral("显示离职员工"));
    m_owner->setObjectName(QStringLiteral("组合框_对象"));
    m_owner->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // showRates fills each row in the same shape: the set's first day, then each of its values.
    QStringList rateTitles{QStringLiteral("起始日期")};
    for (int i = 0; i < roster::rateItemCount; ++i)
        rateTitles << QString::fromUtf16(roster::rateTitle(static_cast<roster::RateItem>(i)));
    m_rates = table(QStringLiteral("工资标准列表"), rateTitles, this);

    // The workers' tab.
    auto *workers = new QWidget(m_tabs);
    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("搜索："), workers);
    searchLabel->setObjectName(QStringLiteral("标签_搜索"));
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_showLeft);
    auto *add = button(QStringLiteral("添加"), workers);
    auto *edit = button(QStringLiteral("修改"), workers);
    auto *leave = button(QStringLiteral("离职"), workers);
    auto *remove = button(QStringLiteral("删除"), workers);
    auto *rename = button(QStringLiteral("改名"), workers);
    auto *import = button(QStringLiteral("导入名册"), workers);
    auto *generate = button(QStringLiteral("从考勤表生成名册"), workers);
    auto *exportButton = button(QStringLiteral("导出名册"), workers);
    auto *editRow = new QHBoxLayout;
    for (QPushButton *b : {add, edit, leave, remove, rename})
        editRow->addWidget(b);
    editRow->addStretch(1);
    auto *fileRow = new QHBoxLayout;
    for (QPushButton *b : {import, generate, exportButton})
        fileRow->addWidget(b);
    fileRow->addStretch(1);
    auto *workersLayout = new QVBoxLayout(workers);
    workersLayout->addLayout(searchRow);
    workersLayout->addWidget(m_list, 1);
    workersLayout->addLayout(editRow);
    workersLayout->addLayout(fileRow);
    m_list->setParent(workers);
    m_tabs->addTab(workers, QStringLiteral("员工"));

    // The rates' tab: the sets of one worker or team.
    auto *rates = new QWidget(m_tabs);
    auto *ownerRow = new QHBoxLayout;
    auto *ownerLabel = new QLabel(QStringLiteral("员工或班组："), rates);
    ownerLabel->setObjectName(QStringLiteral("标签_对象"));
    ownerRow->addWidget(ownerLabel);
    ownerRow->addWidget(m_owner);
    ownerRow->addStretch(1);
    auto *addRates = button(QStringLiteral("添加工资标准"), rates);
    auto *removeRates = button(QStringLiteral("删除工资标准"), rates);
    auto *ratesButtons = new QHBoxLayout;
    ratesButtons->addWidget(addRates);
    ratesButtons->addWidget(removeRates);
    ratesButtons->addStretch(1);
    auto *note =
        new QLabel(QStringLiteral("员工自己的工资标准优先，其次是其班组的，都没有时按“计算工资”窗口的单价。"), rates);
    note->setObjectName(QStringLiteral("标签_说明"));
    note->setWordWrap(true);
    auto *ratesLayout = new QVBoxLayout(rates);
    ratesLayout->addLayout(ownerRow);
    ratesLayout->addWidget(m_rates, 1);
    ratesLayout->addWidget(note);
    ratesLayout->addLayout(ratesButtons);
    m_owner->setParent(rates);
    m_rates->setParent(rates);
    m_tabs->addTab(rates, QStringLiteral("工资标准"));

    auto *close = button(QStringLiteral("关闭"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    // As wide as the list likes, but never beyond a small screen's free area.
    QSize size(780, 460);
    // screen() may be null before the window is shown; then the size stays 780×460.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size());
    resize(size);

    connect(m_search, &QLineEdit::textChanged, this, &RosterWindow::showWorkers);
    connect(m_showLeft, &QCheckBox::toggled, this, &RosterWindow::showWorkers);
    connect(add, &QPushButton::clicked, this, &RosterWindow::addWorkerByDialog);
    connect(edit, &QPushButton::clicked, this, &RosterWindow::editWorkerByDialog);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &RosterWindow::editWorkerByDialog);
    connect(leave, &QPushButton::clicked, this, &RosterWindow::leaveSelected);
    connect(remove, &QPushButton::clicked, this, &RosterWindow::deleteSelected);
    connect(rename, &QPushButton::clicked, this, &RosterWindow::renameSelected);
    connect(import, &QPushButton::clicked, this, &RosterWindow::importByDialog);
    connect(generate, &QPushButton::clicked, this, &RosterWindow::generateFromSheet);
    connect(exportButton, &QPushButton::clicked, this, &RosterWindow::exportByDialog);
    connect(m_owner, &QComboBox::currentIndexChanged, this, &RosterWindow::showRates);
    connect(addRates, &QPushButton::clicked, this, &RosterWindow::addRateSetByDialog);
    connect(removeRates, &QPushButton::clicked, this, &RosterWindow::deleteSelectedRateSet);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // Fills both tabs at once, from the database's current roster.
    refresh();
}

void RosterWindow::refresh()
{
    // A closed database gives an empty roster rather than an error. A failed read keeps the old
    // m_roster and leaves both lists as they were.
    const std::optional<roster::Roster> read = m_ctx.db.isOpen() ? roster::readRoster(m_ctx.db) : roster::Roster{};
    if (!read) {
        m_ctx.prompter.inform(QStringLiteral("无法读取员工名册：") + m_ctx.db.lastFailureReason(),
                              MessageIcon::Warning);
        return;
    }
    m_roster = *read;
    showWorkers();

    // The owners of rate sets: every current worker, then every team.
    const std::optional<roster::RateOwner> chosen = chosenOwner();
    // clear() and addItem() would emit currentIndexChanged and run showRates on a half-built list.
    // Blocking keeps it to the single call at the end.
    const QSignalBlocker quiet(m_owner);
    m_owner->clear();
    // All workers of m_roster are listed, those who left included, and then the teams. The owner
    // chosen before is found again by worker id, or by team name with workerId 0. If it is gone,
    // the first item is chosen, or -1 when the box is empty.
    int keep = -1;
    for (const roster::Worker &worker : m_roster.workers) {
        if (chosen && chosen->workerId == worker.id)
            keep = m_owner->count();
        m_owner->addItem(QStringLiteral("员工：") + worker.name, QVariant::fromValue(worker.id));
    }
    for (const QString &team : roster::knownTeams(m_roster)) {
        if (chosen && chosen->workerId == 0 && chosen->team == team)
            keep = m_owner->count();
        m_owner->addItem(QStringLiteral("班组：") + team, team);
    }
    m_owner->setCurrentIndex(keep >= 0 ? keep : (m_owner->count() > 0 ? 0 : -1));
    showRates();
}

void RosterWindow::showWorkers()
{
    // The selection is read before clearContents() wipes it and is restored by name afterwards. A
    // worker the new filter hides ends up unselected.
    const std::optional<roster::Worker> selected = selectedWorker();
    const std::vector<const roster::Worker *> shown =
        roster::listedWorkers(m_roster, m_search->text(), m_showLeft->isChecked(), clock::today());
    m_list->clearContents();
    m_list->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const roster::Worker &worker = *shown[static_cast<size_t>(row)];
        const QStringList line = roster::listLine(worker);
        for (int column = 0; column < static_cast<int>(line.size()); ++column) {
            auto *item = new QTableWidgetItem(line[column]);
            // Every cell of the row carries the worker's id, so selectedWorker() can take
            // whichever selected item comes first.
            item->setData(Qt::UserRole, QVariant::fromValue(worker.id));
            m_list->setItem(row, column, item);
        }
    }
    m_list->resizeColumnsToContents();
    if (selected)
        selectWorker(selected->name);
}

// Matches column 1 (姓名) exactly. Names are unique in the table, so at most one row fits. The
// result is false when the worker is not among the listed rows.
bool RosterWindow::selectWorker(const QString &name)
{
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->item(row, 1) && m_list->item(row, 1)->text() == name) {
            m_list->selectRow(row);
            return true;
        }
    }
    return false;
}

std::optional<roster::Worker> RosterWindow::selectedWorker() const
{
    const QList<QTableWidgetItem *> items = m_list->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    // Returns a copy, which stays valid after refresh() replaces m_roster while a dialog or
    // question is open.
    const roster::Worker *worker = m_roster.workerById(items.first()->data(Qt::UserRole).toLongLong());
    return worker ? std::optional<roster::Worker>(*worker) : std::nullopt;
}

// On success the lists are rebuilt before the message shows, so the change is visible behind it. A
// failure with no message of its own falls back to the database's last failure reason.
bool RosterWindow::tell(const roster::EditResult &result)
{
    if (result.done()) {
        refresh();
        m_ctx.prompter.inform(result.message, MessageIcon::Information);
        return true;
    }
    const QString message =
        result.message.isEmpty() ? QStringLiteral("员工名册未能保存：") + m_ctx.db.lastFailureReason() : result.message;
    m_ctx.prompter.inform(message, MessageIcon::Warning);
    return false;
}

bool RosterWindow::addWorker(const roster::WorkerFields &fields)
{
    // tell() has already refreshed the list, so the new worker can be selected by the trimmed name
    // it was saved under.
    const bool added = tell(roster::addWorker(m_ctx.db, fields));
    if (added)
        selectWorker(fields.name.trimmed());
    return added;
}

bool RosterWindow::editWorker(qint64 workerId, const roster::WorkerChanges &changes)
{
    return tell(roster::editWorker(m_ctx.db, workerId, changes));
}

void RosterWindow::addWorkerByDialog()
{
    // A null worker puts the dialog into adding mode.
    WorkerDialog dialog(nullptr, clock::today(), this);
    if (dialog.exec() == QDialog::Accepted)
        addWorker(dialog.fields());
}

void RosterWindow::editWorkerByDialog()
{
    const std::optional<roster::Worker> worker = selectedWorker();
    if (!worker) {
        m_ctx.prompter.inform(QStringLiteral("请先在列表中选择员工"), MessageIcon::None);
        return;
    }
    // Points at the local copy, which lives until exec() returns.
    WorkerDialog dialog(&*worker, clock::today(), this);
    if (dialog.exec() == QDialog::Accepted)
        editWorker(worker->id, dialog.changes());
}

bool RosterWindow::leaveSelected()
{
    const std::optional<roster::Worker> worker = selectedWorker();
    if (!worker) {
        m_ctx.prompter.inform(QStringLiteral("请先在列表中选择员工"), MessageIcon::None);
        return false;
    }
    const std::optional<QString> typed = m_ctx.prompter.inputText(
        quoted(worker->name) + QStringLiteral("的离职日期（最后工作日，如 2026-03-31）："), QStringLiteral("离职"));
    // Cancelling or leaving the text blank does nothing and shows no message.
    if (!typed || typed->trimmed().isEmpty())
        return false;
    const std::optional<QDate> day = readDateText(typed->trimmed(), clock::today());
    if (!day) {
        // Shows the text as it was typed, untrimmed.
        m_ctx.prompter.inform(QStringLiteral("日期无效：") + *typed, MessageIcon::Warning);
        return false;
    }
    return tell(roster::setLeavingDate(m_ctx.db, worker->id, *day));
}

bool RosterWindow::renameSelected()
{
    const std::optional<roster::Worker> worker = selectedWorker();
    if (!worker) {
        m_ctx.prompter.inform(QStringLiteral("请先在列表中选择员工"), MessageIcon::None);
        return false;
    }
    const std::optional<QString> typed =
        m_ctx.prompter.inputText(quoted(worker->name) + QStringLiteral("的新姓名："), QStringLiteral("改名"));
    // A blank name or the current name does nothing, without asking.
    if (!typed || typed->trimmed().isEmpty() || typed->trimmed() == worker->name)
        return false;
    const QString newName = typed->trimmed();
    if (!m_ctx.prompter.ask(QStringLiteral("把%1改名为%2吗？各考勤表中未结账月份的记录随之改名，可以撤销。")
                                .arg(quoted(worker->name), quoted(newName)),
                            MessageIcon::Question))
        return false;
    const bool renamed = tell(roster::renameWorker(m_ctx.db, worker->id, newName, clock::today()));
    if (renamed)
        selectWorker(newName);
    return renamed;
}

bool RosterWindow::deleteSelected()
{
    const std::optional<roster::Worker> worker = selectedWorker();
    if (!worker) {
        m_ctx.prompter.inform(QStringLiteral("请先在列表中选择员工"), MessageIcon::None);
        return false;
    }
    // Deleting defaults to No, so Enter alone does not delete.
    if (!m_ctx.prompter.ask(QStringLiteral("从员工名册中删除%1吗？").arg(quoted(worker->name)), MessageIcon::Question,
                            {}, DefaultAnswer::No))
        return false;
    return tell(roster::deleteWorker(m_ctx.db, worker->id));
}

std::optional<roster::RateOwner> RosterWindow::chosenOwner() const
{
    // The index is -1 when the box is empty, which happens when there are neither workers nor
    // teams.
    if (m_owner->currentIndex() < 0)
        return std::nullopt;
    const QVariant data = m_owner->currentData();
    // refresh() stores a team as a QString and a worker as an id. So a team becomes {0, name} and
    // a worker becomes {id, empty team}.
    if (data.typeId() == QMetaType::QString)
        return roster::RateOwner{0, data.toString()};
    return roster::RateOwner{data.toLongLong(), QString()};
}

void RosterWindow::showRates()
{
    const std::optional<roster::RateOwner> owner = chosenOwner();
    m_rates->clearContents();
    m_rates->setRowCount(0);
    if (!owner)
        return;
    for (const roster::RateSet &set : m_roster.rates) {
        // A worker owner takes the sets with that worker's id, whatever their team. A team owner
        // takes only sets with workerId 0 and that team. For example, choosing team A skips a
        // worker's set that also names A.
        if (set.workerId != owner->workerId || (owner->workerId == 0 && set.team != owner->team))
            continue;
        const int row = m_rates->rowCount();
        m_rates->insertRow(row);
        QStringList cells{roster::dayText(set.from)};
        for (double value : set.values)
            cells << numbers::formatDouble(value);
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // The set's id sits on every cell so that deleteSelectedRateSet can read it from any
            // selected cell.
            item->setData(Qt::UserRole, QVariant::fromValue(set.id));
            m_rates->setItem(row, column, item);
        }
    }
    m_rates->resizeColumnsToContents();
}

// The wage window's rates come from the ini file. When they cannot be read, the problem is shown
// and nullopt stops the caller before anything is written.
std::optional<roster::AllRates> RosterWindow::windowRates()
{
    QString problem;
    const std::optional<roster::AllRates> rates = roster::fallbackRates(m_ctx.ini(), problem);
    if (!rates)
        m_ctx.prompter.inform(problem, MessageIcon::Warning);
    return rates;
}

bool RosterWindow::addRateSet(const roster::RateOwner &owner, const QDate &from, const roster::GivenRates &given)
{
    const std::optional<roster::AllRates> fallback = windowRates();
    // && short-circuits, so nothing is written without fallback rates.
    return fallback && tell(roster::addRateSet(m_ctx.db, owner, from, given, *fallback));
}

void RosterWindow::addRateSetByDialog()
{
    const std::optional<roster::RateOwner> owner = chosenOwner();
    if (!owner) {
        m_ctx.prompter.inform(QStringLiteral("请先添加员工"), MessageIcon::None);
        return;
    }
    const QDate today = clock::today();
    const std::optional<roster::AllRates> fallback = windowRates();
    if (!fallback)
        return;
    // The owner's rates as completeRates works them out for today, with nothing given and the
    // fallback filling gaps, are handed to the dialog.
    const roster::AllRates previous = roster::completeRates(m_roster, *owner, today, {}, *fallback);
    RateSetDialog dialog(m_owner->currentText(), today, previous, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString problem;
    // The dialog's text can still be invalid after OK; given() then returns nothing, with the
    // reason.
    const std::optional<roster::GivenRates> given = dialog.given(problem);
    if (!given) {
        m_ctx.prompter.inform(problem, MessageIcon::Warning);
        return;
    }
    addRateSet(*owner, dialog.from(), *given);
}

bool RosterWindow::deleteSelectedRateSet()
{
    const QList<QTableWidgetItem *> items = m_rates->selectedItems();
    if (items.isEmpty()) {
        m_ctx.prompter.inform(QStringLiteral("请先在列表中选择工资标准"), MessageIcon::None);
        return false;
    }
    if (!m_ctx.prompter.ask(
            QStringLiteral("删除从%1起的工资标准吗？").arg(m_rates->item(items.first()->row(), 0)->text()),
            MessageIcon::Question, {}, DefaultAnswer::No))
        return false;
    return tell(roster::deleteRateSet(m_ctx.db, items.first()->data(Qt::UserRole).toLongLong()));
}

bool RosterWindow::importPreview(const roster::ImportPreview &preview, const QString &title)
{
    RosterImportDialog dialog(preview, title, this);
    // writable() is checked here as well, apart from the dialog's button, so a preview with
    // problems never reaches importRoster.
    if (dialog.exec() != QDialog::Accepted || !preview.writable())
        return false;
    const std::optional<roster::AllRates> fallback = windowRates();
    // importRoster checks every row again inside its transaction.
    return fallback && tell(roster::importRoster(m_ctx.db, preview, *fallback, clock::today()));
}

bool RosterWindow::importFile(const QString &path)
{
    QString reason;
    const std::optional<roster::TextTable> table = roster::readTableFile(path, reason);
    if (!table) {
        m_ctx.prompter.inform(QStringLiteral("无法读取名册文件：") + reason, MessageIcon::Warning);
        return false;
    }
    // The rows are checked against m_roster as this window last read it.
    return importPreview(roster::previewTable(*table, m_roster), QStringLiteral("导入名册"));
}

void RosterWindow::importByDialog()
{
    const std::optional<QString> path =
        m_ctx.prompter.chooseFile(FileDialogKind::Open, QStringLiteral("导入名册"),
                                  QStringLiteral("名册文件(*.csv *.xlsx);;CSV 文件(*.csv);;Excel 工作簿(*.xlsx)"), {});
    if (path)
        importFile(*path);
}

bool RosterWindow::generateFromSheet()
{
    // Generating needs an open database and an open sheet.
    if (m_ctx.state.dbClosed || m_ctx.state.sheetName.isEmpty()) {
        m_ctx.prompter.inform(QStringLiteral("请打开考勤表后再执行此操作。"), MessageIcon::Information);
        return false;
    }
    const std::optional<roster::ImportPreview> preview = roster::previewFromSheet(m_ctx.db, m_ctx.state.sheetName);
    if (!preview) {
        m_ctx.prompter.inform(QStringLiteral("无法读取考勤表中的员工：") + m_ctx.db.lastFailureReason(),
                              MessageIcon::Warning);
        return false;
    }
    // With every name already known there is nothing to preview, so no dialog opens.
    if (preview->rows.empty()) {
        m_ctx.prompter.inform(QStringLiteral("考勤表中的姓名都已在员工名册中。"), MessageIcon::Information);
        return false;
    }
    return importPreview(*preview, QStringLiteral("从考勤表生成名册"));
}

bool RosterWindow::exportTo(const QString &path)
{
    QString reason;
    // The export follows the 显示离职员工 box: unchecked, only the workers still employed today are
    // written.
    if (!roster::exportRoster(m_roster, m_showLeft->isChecked(), clock::today(), path, reason)) {
        m_ctx.prompter.inform(QStringLiteral("导出失败：") + reason, MessageIcon::Warning);
        return false;
    }
    m_ctx.prompter.inform(QStringLiteral("导出成功"), MessageIcon::Information);
    return true;
}

void RosterWindow::exportByDialog()
{
    const std::optional<QString> path =
        m_ctx.prompter.chooseFile(FileDialogKind::Save, QStringLiteral("导出名册"),
                                  QStringLiteral("CSV 文件(*.csv);;Excel 工作簿(*.xlsx)"), QStringLiteral("csv"));
    if (path)
        exportTo(*path);
}

} // namespace quorvel
