#include "app/MainWindow.h"

#include <algorithm>
#include <new>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "app/LoginWindow.h"
#include "app/PromptDialog.h"
#include "app/ToolbarIcons.h"
#include "app/WindowPlace.h"
#include "app/WorkDialog.h"
#include "calendar/CalendarWindow.h"
#include "common/Clock.h"
#include "common/Logging.h"
#include "common/TextWrap.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "db/Database.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "help/AboutWindow.h"
#include "help/InstructionsWindow.h"
#include "platform/RunDirectory.h"
#include "records/AddEmployee.h"
#include "records/AddEmployeeWindow.h"
#include "records/AddHoursWindow.h"
#include "records/CellArithmetic.h"
#include "records/DeleteRecords.h"
#include "records/DeleteRecordsWindow.h"
#include "records/GridEdit.h"
#include "records/HistoryWindow.h"
#include "records/MonthClosingWindow.h"
#include "records/QueryWindow.h"
#include "records/UndoChanges.h"
#include "recordview/RecordGrid.h"
#include "roster/RosterWindow.h"
#include "sheets/BackupSettingsWindow.h"
#include "sheets/BackupWindow.h"
#include "sheets/Backups.h"
#include "sheets/NewSheetWindow.h"
#include "sheets/OpenSheetWindow.h"
#include "sheets/PasswordChangeWindow.h"
#include "sheets/SheetCommands.h"
#include "skins/SkinWidget.h"
#include "skins/Skins.h"
#include "update/UpdateWindow.h"
#include "wages/MonthSheetWindow.h"
#include "wages/WageWindow.h"
#include "workbench/Appearance.h"
#include "workbench/AppearanceWindow.h"
#include "workbench/CellProperties.h"
#include "workbench/CellPropertiesWindow.h"
#include "workbench/ColumnArithmetic.h"
#include "workbench/PrintPreviewWindow.h"
#include "workbench/PrintSettingsWindow.h"
#include "workbench/TableCommands.h"
#include "workbench/TableExport.h"
#include "workbench/TableFiles.h"
#include "workbench/TablePrinting.h"

namespace quorvel {
namespace {

constexpr int designWidth = 605;
constexpr int designHeight = 585;
constexpr int designLeft = 50;
constexpr int designTop = 50;
// How often the window looks whether a new day has begun, for the day's automatic backups.
constexpr int newDayCheckMs = 60 * 1000;
// How often the window looks whether another program changed the book, between commands.
constexpr int bookWatchMs = 1000;

} // namespace

MainWindow::MainWindow(MainWindowSetup setup)
    : m_db(std::make_unique<Database>()), m_gridModel(std::make_unique<GridModel>()),
      m_headerModel(std::make_unique<GridModel>()),
      m_ownPrompter(setup.prompter ? nullptr : std::make_unique<PromptDialog>(this)),
      m_ownCredentials(setup.credentials ? nullptr : makeSystemCredentialStore()),
      m_presetPassword(std::move(setup.presetPassword)), m_presetNewSheet(std::move(setup.presetNewSheet)),
      m_unattended(setup.unattended),
      m_runDir(setup.runDir), m_ctx{m_state,
                                    *m_db,
                                    *m_gridModel,
                                    setup.prompter ? *setup.prompter : *m_ownPrompter,
                                    setup.modals ? *setup.modals : static_cast<ModalPrompts &>(*this),
                                    *this,
                                    setup.credentials ? *setup.credentials : *m_ownCredentials}
{
    setWindowTitle(QStringLiteral("Quorvel"));
    m_state.readOnlyRequested = setup.readOnly;
    setGeometry(designLeft, designTop, designWidth, designHeight);
    restorePlace();

    // The grid, and below it the line of its footer (the wage table's totals) while it has one.
    auto *centre = new QWidget(this);
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Another program changed the sheet on screen, or replaced the book: said above the grid.
    m_changedBar = new QWidget(centre);
    m_changedBar->setObjectName(QStringLiteral("修改提示"));
    auto *barLine = new QHBoxLayout(m_changedBar);
    barLine->setContentsMargins(6, 4, 6, 4);
    m_changedText = new QLabel(m_changedBar);
    auto *refresh = new QPushButton(QStringLiteral("刷新"), m_changedBar);
    refresh->setObjectName(QStringLiteral("刷新"));
    barLine->addWidget(m_changedText, 1);
    barLine->addWidget(refresh);
    m_changedBar->setAutoFillBackground(true);
    m_changedBar->setBackgroundRole(QPalette::ToolTipBase);
    m_changedBar->hide();
    column->addWidget(m_changedBar);
    connect(refresh, &QPushButton::clicked, this, [this] { runCommand([this] { refreshChanged(); }); });
    m_gridView = new GridView(*m_gridModel, centre);
    m_gridView->setObjectName(QStringLiteral("高级表格1"));
    column->addWidget(m_gridView, 1);
    // Its lines break between the totals, never inside one: the window rewraps them as it is
    // resized, and the line never makes the window wider.
    m_footerLine = new QLabel(centre);
    m_footerLine->setObjectName(QStringLiteral("合计行"));
    m_footerLine->setContentsMargins(6, 4, 6, 4);
    m_footerLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_footerLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_footerLine->hide();
    m_footerLine->installEventFilter(this);
    column->addWidget(m_footerLine);
    setCentralWidget(centre);
    connect(m_gridModel.get(), &GridModel::footerChanged, this, &MainWindow::showFooter);

    // The one-row grid laid over the header row while titles are edited.
    m_headerModel->setRowCount(1);
    m_headerModel->setHeaderRowCount(0);
    m_headerModel->setHeaderColumnCount(0);
    m_headerEditor = new GridView(*m_headerModel, m_gridView);
    m_headerEditor->setObjectName(QStringLiteral("高级表格2"));
    m_headerEditor->setGeometry(0, 0, 64, 32);
    m_headerEditor->hide();

    // Typing into the grid changes the shown sheet's records; a finished title edit goes to the
    // header row of the grid, and a click on the grid puts the title editor away.
    connect(m_gridModel.get(), &GridModel::editStarted, this, [this] { records::beginCellEdit(m_ctx); });
    connect(m_gridModel.get(), &GridModel::editFinished, this, [this] { records::finishCellEdit(m_ctx); });
    connect(m_gridModel.get(), &GridModel::clicked, this, [this] {
        if (m_headerEditor->isVisible()) {
            m_headerEditor->hide();
            // The edited titles stay; the menu item shows that the editor is away.
            if (QAction *editTitles = m_actions.at(QStringLiteral("编辑表头")); editTitles->isChecked()) {
                const QSignalBlocker quiet(editTitles);
                editTitles->setChecked(false);
            }
        }
    });
    connect(m_headerModel.get(), &GridModel::editFinished, this,
            [this] { records::copyHeaderTitle(*m_headerModel, *m_gridModel); });

    buildMenus();
    buildToolbar();
}

MainWindow::~MainWindow()
{
    delete m_printPreviewWindow; // before the printer it shows
    // The grid views read their models while QWidget closes a shown window, after the models
    // are gone: they go first (the title editor with the grid it lies on).
    delete m_gridView;
    m_db->closeDatabase();
}

StartupOutcome MainWindow::start()
{
    StartupHooks hooks;
    hooks.applySkin = skins::applySkin;
    hooks.applyAppearance = [this] { workbench::applyAppearance(m_ctx.ini(), *m_gridModel); };
    hooks.startUpdateCheck = [this] {
        startUpdateCheck(m_ctx.ini(), m_ctx.state.runDir, this, [this] { return closeForUpdate(); });
    };
    const StartupOutcome outcome = runStartup(m_ctx, m_runDir, hooks);
    // Start-up made the day's backups; from now on a new day while the window runs has its own.
    m_backupDay = clock::today();
    auto *newDayTimer = new QTimer(this);
    connect(newDayTimer, &QTimer::timeout, this, &MainWindow::backUpOnNewDay);
    newDayTimer->start(newDayCheckMs);
    noticeBookSwitch();
    auto *watchTimer = new QTimer(this);
    connect(watchTimer, &QTimer::timeout, this, &MainWindow::watchBook);
    watchTimer->start(bookWatchMs);
    return outcome;
}

void MainWindow::watchBook()
{
    // Only between commands, and only while a sheet is shown.
    if (m_inCommand || isWorkRunning() || m_state.dbClosed || QApplication::activeModalWidget())
        return;
    switch (m_watch.check(*m_db, m_state.sheetName)) {
    case BookWatch::Change::None:
        return;
    case BookWatch::Change::Sheet:
        if (m_bookReplaced)
            return;
        m_changedText->setText(QStringLiteral("考勤表已被其他程序修改"));
        break;
    case BookWatch::Change::Replaced:
        m_bookReplaced = true;
        m_changedText->setText(QStringLiteral("考勤数据库已被其他程序替换（还原或修改密码），请刷新"));
        break;
    }
    m_changedBar->show();
}

void MainWindow::refreshChanged()
{
    if (m_bookReplaced || m_db->bookReplaced())
        sheets::reopenBook(m_ctx);
    else
        recordview::refreshRecords(m_ctx);
    m_bookReplaced = false;
    m_changedBar->hide();
    m_watch.reset(*m_db, m_state.sheetName);
}

void MainWindow::noticeBookSwitch()
{
    if (m_db->openSerial() == m_shownSerial && m_state.sheetName == m_shownSheet)
        return;
    const bool otherBook = m_db->openSerial() != m_shownSerial;
    m_shownSerial = m_db->openSerial();
    m_shownSheet = m_state.sheetName;
    m_watch.reset(*m_db, m_state.sheetName);
    m_bookReplaced = false;
    m_changedBar->hide();
    // The history window's list was of the book before.
    if (otherBook && m_historyWindow)
        static_cast<HistoryWindow *>(m_historyWindow.data())->reload();
}

void MainWindow::backUpOnNewDay()
{
    const QDate today = clock::today();
    // Only between commands: never inside another command's work, message box or menu.
    if (today == m_backupDay || m_inCommand || isWorkRunning() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return;
    const QDate previous = m_backupDay;
    m_backupDay = today;
    // No book open, or a transaction open: the next minute tries again.
    if (!backups::runAutomaticBackups(m_ctx, backups::BackupOccasion::NewDay))
        m_backupDay = previous;
}

bool MainWindow::runLongWork(const LongWork &work, const std::function<void(WorkProgress &)> &body)
{
    return runWithProgress(work, body, this);
}

void MainWindow::runCommand(const std::function<void()> &command)
{
    // One command at a time: nothing starts while another waits for its work.
    if (isWorkRunning())
        return;
    const QScopedValueRollback inCommand(m_inCommand, true);
    // An exception must not leave a slot: the program would end with the user's work.
    try {
        command();
    } catch (const std::bad_alloc &) {
        qCCritical(lcApp) << "out of memory; the command was stopped";
        m_ctx.prompter.inform(QStringLiteral("内存不足，操作未完成。"), MessageIcon::Warning);
    }
    noticeBookSwitch();
}

QAction *MainWindow::addCommand(QMenu *menu, const QString &caption, std::function<void()> command)
{
    QAction *action = menu->addAction(caption);
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] { runCommand(command); });
    m_actions.emplace(caption, action);
    return action;
}

void MainWindow::buildMenus()
{
    QMenu *data = menuBar()->addMenu(QStringLiteral("数据(&S)"));
    addCommand(data, QStringLiteral("打开数据库"), [this] { sheets::switchDatabase(m_ctx); });
    addCommand(data, QStringLiteral("关闭数据库"), [this] { sheets::closeDatabase(m_ctx); });
    addCommand(data, QStringLiteral("另存数据库"), [this] { sheets::saveDatabaseAs(m_ctx); });
    data->addSeparator();
    addCommand(data, QStringLiteral("还原备份"), [this] { showBackupWindow(); });
    addCommand(data, QStringLiteral("备份设置"), [this] {
        showModeless(m_backupSettingsWindow, [this] { return new BackupSettingsWindow(m_ctx, this); });
    });
    addCommand(data, QStringLiteral("修改密码"), [this] {
        PasswordChangeWindow window(m_ctx, this);
        window.exec();
    });
    data->addSeparator();
    addCommand(data, QStringLiteral("打印预览"), [this] {
        showModeless(m_printPreviewWindow, [this] {
            return new PrintPreviewWindow(
                *m_gridModel, printer(), [this] { return workbench::printOptions(m_ctx); },
                [this] { return showPrintSettings(); }, this);
        });
    });
    addCommand(data, QStringLiteral("打印设置"), [this] { showPrintSettings(); });
    addCommand(data, QStringLiteral("打印"),
               [this] { printGrid(*m_gridModel, printer(), workbench::printOptions(m_ctx), this); });
    addCommand(data, QStringLiteral("导出"), [this] { workbench::exportTable(m_ctx); });

    QMenu *sheet = menuBar()->addMenu(QStringLiteral("考勤(&K)"));
    addCommand(sheet, QStringLiteral("新建考勤表"), [this] { sheets::newSheet(m_ctx); });
    addCommand(sheet, QStringLiteral("打开考勤表"), [this] { openSheetCommand(); });
    sheet->addSeparator();
    addCommand(sheet, QStringLiteral("添加员工考勤"), [this] { showAddEmployeeWindow(); });
    addCommand(sheet, QStringLiteral("添加工时"), [this] { showAddHoursWindow(); });
    addCommand(sheet, QStringLiteral("计算工资"), [this] { showWageWindow(); });
    addCommand(sheet, QStringLiteral("考勤月报"), [this] {
        showModeless(m_monthSheetWindow, [this] {
            // A month sheet is as wide as a month: it prints across the page.
            return new MonthSheetWindow(
                m_ctx, [this] { printer().setPageOrientation(QPageLayout::Landscape); }, this);
        });
    });
    addCommand(sheet, QStringLiteral("工作日历"),
               [this] { showModeless(m_calendarWindow, [this] { return new CalendarWindow(m_ctx, this); }); });
    addCommand(sheet, QStringLiteral("员工名册"), [this] { showRosterWindow(); });

    QMenu *records = menuBar()->addMenu(QStringLiteral("记录(&E)"));
    addCommand(records, QStringLiteral("添加"), [this] { records::addBlankRecord(m_ctx); });
    addCommand(records, QStringLiteral("删除"), [this] { records::deleteFocusRecord(m_ctx); });
    addCommand(records, QStringLiteral("删除指定记录"), [this] {
        showModeless(m_deleteRecordsWindow, [this] { return new DeleteRecordsWindow(m_ctx, this); });
    });
    addCommand(records, QStringLiteral("清空考勤表"), [this] { records::clearSheet(m_ctx); });
    records->addSeparator();
    addCommand(records, QStringLiteral("撤销"), [this] {
        records::undoLastChange(m_ctx);
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addCommand(records, QStringLiteral("变更记录"),
               [this] { showModeless(m_historyWindow, [this] { return new HistoryWindow(m_ctx, this); }); });
    addCommand(records, QStringLiteral("结账"),
               [this] { showModeless(m_monthClosingWindow, [this] { return new MonthClosingWindow(m_ctx, this); }); });

    QMenu *table = menuBar()->addMenu(QStringLiteral("表格(&B)"));
    addCommand(table, QStringLiteral("打开"), [this] { workbench::openTable(m_ctx); });
    addCommand(table, QStringLiteral("保存"), [this] { workbench::saveTable(m_ctx); });
    addCommand(table, QStringLiteral("导出"), [this] { workbench::exportTable(m_ctx); });
    table->addSeparator();
    addCommand(table, QStringLiteral("添加列"), [this] { workbench::addColumn(m_ctx); });
    addCommand(table, QStringLiteral("插入列"), [this] { workbench::appendColumn(m_ctx); });
    addCommand(table, QStringLiteral("添加行"), [this] { workbench::addRow(m_ctx); });
    addCommand(table, QStringLiteral("插入行"), [this] { workbench::insertRow(m_ctx); });
    table->addSeparator();
    addCommand(table, QStringLiteral("删除行"), [this] { workbench::deleteRow(m_ctx); });
    addCommand(table, QStringLiteral("删除列"), [this] { workbench::deleteColumn(m_ctx); });
    addCommand(table, QStringLiteral("清空"), [this] { workbench::clearTable(m_ctx); });
    table->addSeparator();
    addCommand(table, QStringLiteral("单元格属性"), [this] { showCellProperties(); });
    addCommand(table, QStringLiteral("合并单元格"), [this] { workbench::mergeCells(m_ctx); });
    addCommand(table, QStringLiteral("分解单元格"), [this] { workbench::splitCell(m_ctx); });
    QAction *editTitles = addCommand(table, QStringLiteral("编辑表头"), [] {});
    editTitles->setCheckable(true);
    connect(editTitles, &QAction::toggled, this, [this](bool on) {
        if (on) {
            showHeaderEditor();
            return;
        }
        m_headerEditor->hide();
        // Switched off: the record view's own titles come back.
        if (!m_state.dbClosed)
            recordview::restoreRecordTitles(*m_gridModel);
    });
    QMenu *compute = table->addMenu(QStringLiteral("计算"));
    using workbench::ColumnOp;
    addCommand(compute, QStringLiteral("多列相加"), [this] { workbench::computeColumns(m_ctx, ColumnOp::Add); });
    addCommand(compute, QStringLiteral("多列相减"), [this] { workbench::computeColumns(m_ctx, ColumnOp::Subtract); });
    addCommand(compute, QStringLiteral("多列相乘"), [this] { workbench::computeColumns(m_ctx, ColumnOp::Multiply); });
    addCommand(compute, QStringLiteral("多列相除"), [this] { workbench::computeColumns(m_ctx, ColumnOp::Divide); });
    compute->addSeparator();
    using records::CellOp;
    addCommand(compute, QStringLiteral("原值加上"), [this] { records::applyToCells(m_ctx, CellOp::Add); });
    addCommand(compute, QStringLiteral("原值减去"), [this] { records::applyToCells(m_ctx, CellOp::Subtract); });
    addCommand(compute, QStringLiteral("原值乘以"), [this] { records::applyToCells(m_ctx, CellOp::Multiply); });
    addCommand(compute, QStringLiteral("原值除以"), [this] { records::applyToCells(m_ctx, CellOp::Divide); });

    QMenu *look = menuBar()->addMenu(QStringLiteral("界面(&J)"));
    addCommand(look, QStringLiteral("表格外观"),
               [this] { showModeless(m_appearanceWindow, [this] { return new AppearanceWindow(m_ctx, this); }); });
    addCommand(look, QStringLiteral("上一皮肤"), [this] { skins::previousSkin(m_ctx, skins::applySkin); });
    addCommand(look, QStringLiteral("下一皮肤"), [this] { skins::nextSkin(m_ctx, skins::applySkin); });
    m_actions.at(QStringLiteral("上一皮肤"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_actions.at(QStringLiteral("下一皮肤"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    addCommand(help, QStringLiteral("使用说明"),
               [this] { showModeless(m_instructionsWindow, [this] { return new InstructionsWindow(this); }); });
    addCommand(help, QStringLiteral("关于"), [this] {
        AboutWindow about(this);
        about.exec();
    });
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("工具条1"));
    m_toolbar->setObjectName(QStringLiteral("工具条1"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    struct Button
    {
        int position;
        const char16_t *tip;
        QIcon icon;
    };
    const auto standard = [this](QStyle::StandardPixmap icon) { return style()->standardIcon(icon); };
    const Button buttons[] = {
        {1, u"新建考勤表", standard(QStyle::SP_FileIcon)},
        {2, u"打开考勤表", standard(QStyle::SP_DialogOpenButton)},
        {4, u"添加员工考勤", standard(QStyle::SP_FileDialogNewFolder)},
        {5, u"添加工时", standard(QStyle::SP_FileDialogDetailedView)},
        {6, u"删除记录", standard(QStyle::SP_TrashIcon)},
        {7, u"查询", standard(QStyle::SP_FileDialogContentsView)},
        {8, u"计算工资", calculatorIcon()},
        {10, u"打印", printerIcon()},
        {12, u"员工名册", rosterIcon()},
    };
    int position = 0;
    for (const Button &button : buttons) {
        for (; position < button.position; ++position) {
            m_toolbarActions.emplace(position, m_toolbar->addSeparator());
        }
        QAction *action = m_toolbar->addAction(button.icon, QString());
        action->setToolTip(QString::fromUtf16(button.tip));
        const int clicked = button.position;
        connect(action, &QAction::triggered, this,
                [this, clicked] { runCommand([this, clicked] { toolbarClicked(clicked); }); });
        m_toolbarActions.emplace(button.position, action);
        position = button.position + 1;
    }
}

void MainWindow::toolbarClicked(int position)
{
    switch (position) {
    case 1:
        sheets::newSheet(m_ctx);
        break;
    case 2:
        openSheetCommand();
        break;
    case 4:
        showAddEmployeeWindow();
        break;
    case 5:
        showAddHoursWindow();
        break;
    case 6:
        records::deleteFocusRecord(m_ctx);
        break;
    case 7:
        showQueryWindow();
        break;
    case 8:
        showWageWindow();
        break;
    case 10:
        printGrid(*m_gridModel, printer(), workbench::printOptions(m_ctx), this);
        break;
    case 12:
        showRosterWindow();
        break;
    default:
        break; // separators and commands not in this version
    }
}

QAction *MainWindow::action(const QString &caption) const
{
    if (auto it = m_actions.find(caption); it != m_actions.end())
        return it->second;
    for (const auto &[position, action] : m_toolbarActions) {
        if (action->toolTip() == caption && !action->isSeparator())
            return action;
    }
    return nullptr;
}

QAction *MainWindow::toolbarAction(int position) const
{
    auto it = m_toolbarActions.find(position);
    return it == m_toolbarActions.end() ? nullptr : it->second;
}

void MainWindow::showRosterWindow()
{
    showModeless(m_rosterWindow, [this] { return new RosterWindow(m_ctx, this); });
}

void MainWindow::openSheetCommand()
{
    if (!QFileInfo(m_state.dbPath).isFile()) {
        m_ctx.prompter.inform(QStringLiteral("没有可打开的考勤！请新建后再操作。"), MessageIcon::None);
        return;
    }
    showModeless(m_openSheetWindow, [this] { return new OpenSheetWindow(m_ctx, this); });
}

void MainWindow::showBackupWindow()
{
    showModeless(m_backupWindow, [this] { return new BackupWindow(m_ctx, this); });
}

void MainWindow::showWageWindow()
{
    showModeless(m_wageWindow, [this] { return new WageWindow(m_ctx, this); });
}

void MainWindow::showAddEmployeeWindow()
{
    showModeless(m_addEmployeeWindow, [this] { return new AddEmployeeWindow(m_ctx, this); });
}

void MainWindow::showAddHoursWindow()
{
    showModeless(m_addHoursWindow, [this] { return new AddHoursWindow(m_ctx, this); });
}

// Placed over the bottom edge of the main window on every press, also when it is open already.
void MainWindow::showQueryWindow()
{
    if (!m_queryWindow)
        m_queryWindow = new QueryWindow(m_ctx, this);
    static_cast<QueryWindow *>(m_queryWindow.data())->placeOverParent();
    showModeless(m_queryWindow, {});
}

void MainWindow::showCellProperties()
{
    if (workbench::mayEditCellProperties(m_ctx))
        showModeless(m_cellPropertiesWindow, [this] { return new CellPropertiesWindow(m_ctx, this); });
}

// The title editor lies over the header row of the grid until the grid is clicked.
void MainWindow::showHeaderEditor()
{
    workbench::fillHeaderEditor(*m_gridModel, *m_headerModel);
    m_headerEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerEditor->setGeometry(0, 0, m_gridView->width(), m_gridModel->rowHeight() + 2);
    m_headerEditor->show();
    m_headerEditor->raise();
}

bool MainWindow::showPrintSettings()
{
    PrintSettingsWindow window(m_ctx, printer(), this);
    return window.exec() == QDialog::Accepted;
}

QPrinter &MainWindow::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// A window already open is brought to the front instead of opening a second one.
void MainWindow::showModeless(QPointer<QDialog> &window, const std::function<QDialog *()> &make)
{
    if (!window)
        window = make();
    window->setModal(false);
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

int MainWindow::windowWidth() const
{
    return width();
}

// A wider table widens the window up to its screen's free area, never beyond it.
void MainWindow::setWindowWidth(int newWidth)
{
    if (isMaximized() || isFullScreen())
        return;
    setGeometry(windowplace::fitClient(QRect(geometry().topLeft(), QSize(newWidth, height())), frameMarginsNow(),
                                       availableArea()));
}

QRect MainWindow::availableArea() const
{
    const QScreen *shownOn = screen();
    return shownOn ? shownOn->availableGeometry() : QRect();
}

QMargins MainWindow::frameMarginsNow() const
{
    const QWindow *handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void MainWindow::keepOnScreen()
{
    if (!isVisible() || isMaximized() || isFullScreen())
        return;
    const QRect frame = frameGeometry();
    const QRect fitted = windowplace::fitFrame(frame, availableArea());
    if (fitted == frame)
        return;
    const QMargins margins = frameMarginsNow();
    resize(fitted.size().shrunkBy(margins));
    move(fitted.topLeft()); // a window's place is that of its frame
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    keepOnScreen();
    // The window system may frame the window only when it first shows it: its title bar is
    // known from then on.
    if (!m_awaitingFirstFrame && windowHandle()) {
        m_awaitingFirstFrame = true;
        windowHandle()->installEventFilter(this);
    }
}

void MainWindow::showFooter()
{
    const QString line = footerLine(*m_gridModel);
    const QFontMetricsF metrics(m_footerLine->font());
    const QStringList lines =
        textwrap::wrapBetweenItems(line, m_footerLine->contentsRect().width(),
                                   [&metrics](const QString &part) { return metrics.horizontalAdvance(part); });
    m_footerLine->setText(lines.join(QLatin1Char('\n')));
    m_footerLine->setVisible(!line.isEmpty());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_footerLine && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->oldSize().width() != m_footerLine->width())
        showFooter();
    if (m_awaitingFirstFrame && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, &MainWindow::keepOnScreen);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::askPassword(AppState &state)
{
    if (m_presetPassword) {
        // Given on the command line: used once, nothing remembered.
        state.enteredPassword = std::move(*m_presetPassword);
        state.loginCancelled = false;
        m_presetPassword.reset();
        return;
    }
    if (m_unattended) {
        // Nobody is there to type a password again.
        state.loginCancelled = true;
        return;
    }
    const IniFile ini = m_ctx.ini();
    PasswordMemory memory(ini, m_ctx.credentials);
    LoginWindow::ask(state, memory, this);
}

void MainWindow::askNewSheet(AppState &state)
{
    if (m_presetNewSheet || m_unattended) {
        // Named on the command line, in the default file; without a name nothing is created.
        state.newSheetName = m_presetNewSheet.value_or(QString());
        state.newSheetPassword = m_presetPassword.value_or(Secret());
        state.newSheetDbPath = state.dbPath;
        m_presetNewSheet.reset();
        m_presetPassword.reset();
        return;
    }
    const IniFile ini = m_ctx.ini();
    PasswordMemory memory(ini, m_ctx.credentials);
    NewSheetWindow::ask(state, memory, m_ctx.prompter, this);
}

bool MainWindow::askReadOnly(const QString &question)
{
    if (m_unattended) {
        // Nobody to ask: the safe choice, said.
        m_ctx.prompter.inform(question + QStringLiteral("（以只读方式打开）"), MessageIcon::Information);
        return true;
    }
    return m_ctx.prompter.ask(question, MessageIcon::Question);
}

std::optional<Secret> MainWindow::askCopyPassword(const QString &prompt)
{
    if (m_unattended)
        return std::nullopt;
    bool ok = false;
    QString typed = QInputDialog::getText(this, QStringLiteral("还原备份"), prompt, QLineEdit::Password, {}, &ok);
    if (!ok)
        return std::nullopt;
    return Secret::takeFrom(typed);
}

// The run directory's file, even before start-up has set iniPath.
IniFile MainWindow::runDirectoryIni() const
{
    return IniFile(platform::pathIn(m_runDir, QStringLiteral("kqbpz.ini")));
}

void MainWindow::restorePlace()
{
    const IniFile ini = runDirectoryIni();
    const QStringList parts = config::read(ini, config::mainWindowPlace).split(QLatin1Char(','));
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        numbers << part.trimmed().toInt(&ok);
        if (!ok)
            break;
    }
    const QRect place = numbers.size() == 5 ? QRect(numbers[0], numbers[1], numbers[2], numbers[3]) : QRect();
    // A place on a screen that is gone, or a size no window has, is forgotten.
    const QScreen *screen = place.isValid() ? QGuiApplication::screenAt(place.center()) : nullptr;
    if (screen && place.width() >= designWidth / 2 && place.height() >= designHeight / 2) {
        setGeometry(windowplace::fitClient(place, frameMarginsNow(), screen->availableGeometry()));
        if (numbers[4] == 1)
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // First start: most of a large screen, never less than the designed size.
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect available = primary->availableGeometry();
        const QSize size(std::max(designWidth, available.width() * 2 / 3),
                         std::max(designHeight, available.height() * 3 / 4));
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.boundedTo(available.size()), available));
    }
}

void MainWindow::rememberPlace()
{
    const QRect place = isMaximized() ? normalGeometry() : geometry();
    static_cast<void>(config::write(runDirectoryIni(), config::mainWindowPlace,
                                    QStringLiteral("%1,%2,%3,%4,%5")
                                        .arg(place.x())
                                        .arg(place.y())
                                        .arg(place.width())
                                        .arg(place.height())
                                        .arg(isMaximized() ? 1 : 0)));
}

bool MainWindow::closeForUpdate()
{
    if (isWorkRunning())
        return false;
    // Into the book, or into the free table that the question below is about.
    m_gridView->commitOpenEdit();
    if (m_state.dbClosed && m_gridModel->changedSinceMarked() &&
        !m_ctx.prompter.ask(QStringLiteral("表格已修改，还没有保存。现在关闭程序完成更新吗？修改将丢失。\n"
                                           "选“否”则暂不更新，可以先保存表格，下次启动时再更新。"),
                            MessageIcon::Question, {}, DefaultAnswer::No))
        return false;
    return close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The connection and the grid are in use until the work ends.
    if (isWorkRunning()) {
        event->ignore();
        return;
    }
    rememberPlace();
    // A value still being typed is stored before the connection goes.
    m_gridView->commitOpenEdit();
    m_db->closeDatabase();
    QMainWindow::closeEvent(event);
}

} // namespace quorvel
