#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDate>
#include <QMainWindow>
#include <QPointer>

#include "app/Startup.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/ModalPrompts.h"
#include "sheets/BookWatch.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QPrinter;
class QToolBar;

namespace quorvel {

class CredentialStore;
class Database;
class GridModel;
class GridView;
class Prompter;

// What the program hands the main window; tests put scripted parts in place of the real ones.
struct MainWindowSetup
{
    QString runDir;
    // Given on the command line instead of asked for; nothing is remembered then.
    std::optional<Secret> presetPassword;
    Prompter *prompter = nullptr;           // null: real message boxes
    ModalPrompts *modals = nullptr;         // null: the real password and new-sheet windows
    CredentialStore *credentials = nullptr; // null: the system's credential store
    // The first run's new sheet, named on the command line: created with presetPassword ("" when
    // none) in the default database file instead of asking.
    std::optional<QString> presetNewSheet;
    // Nobody answers windows: a new sheet that is not preset is cancelled.
    bool unattended = false;
    // The book is opened read-only (--read-only): this window changes nothing in it.
    bool readOnly = false;
};

class MainWindow : public QMainWindow, public MainShell, public ModalPrompts
{
    Q_OBJECT

public:
    explicit MainWindow(MainWindowSetup setup);
    ~MainWindow() override;

    // The start-up sequence; the caller shows the window unless it says to exit.
    StartupOutcome start();

    AppContext &context() { return m_ctx; }
    GridView *grid() const { return m_gridView; }
    QLabel *footerLabel() const { return m_footerLine; }
    // The menu item or toolbar button with this caption or tool tip.
    QAction *action(const QString &caption) const;
    QToolBar *toolbar() const { return m_toolbar; }
    QAction *toolbarAction(int position) const;
    // Runs the command of a toolbar position; separators and unknown positions do nothing.
    void toolbarClicked(int position);
    // What a timer runs every minute: on a new day (by the program's clock), once no command,
    // long work, message box or menu is open, the new day's automatic backups.
    void backUpOnNewDay();
    // What a timer runs between commands: another program's commits to the sheet on screen, or a
    // new file in place of the book, show the bar above the grid with 刷新.
    void watchBook();
    QWidget *changedBar() const { return m_changedBar; }
    QLabel *changedBarText() const { return m_changedText; }
    // The bar's 刷新: the records again, or the replaced book opened again.
    void refreshChanged();
    // An update's restart: closes the window as the user would, after storing a value still being
    // typed; a free table with changes that were not saved asks first. False when it stays open.
    bool closeForUpdate();

    // MainShell
    void setCaption(const QString &caption) override;
    int windowWidth() const override;
    void setWindowWidth(int width) override;
    bool runLongWork(const LongWork &work, const std::function<void(WorkProgress &)> &body) override;

    // ModalPrompts
    void askPassword(AppState &state) override;
    void askNewSheet(AppState &state) override;
    bool askReadOnly(const QString &question) override;
    std::optional<Secret> askCopyPassword(const QString &prompt) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The size, place and maximised state of the last run (kqbpz.ini), or a first place that
    // suits the screen.
    void restorePlace();
    // The window, its title bar included, within its screen's free area; a maximised window is
    // the window system's business.
    void keepOnScreen();
    QRect availableArea() const;
    // The grid's footer below it, in lines of the window's width.
    void showFooter();
    // The margins of the frame the window system drew around the window; none before it did.
    QMargins frameMarginsNow() const;
    IniFile runDirectoryIni() const;
    void rememberPlace();

protected:
private:
    void buildMenus();
    void buildToolbar();
    void runCommand(const std::function<void()> &command);
    // After a command: another book, connection or sheet is shown; what was read of the one before
    // (the watch, the history window's list) starts again.
    void noticeBookSwitch();
    QAction *addCommand(QMenu *menu, const QString &caption, std::function<void()> command);
    void openSheetCommand();
    void showRosterWindow();
    void showBackupWindow();
    void showWageWindow();
    void showAddEmployeeWindow();
    void showAddHoursWindow();
    void showQueryWindow();
    void showModeless(QPointer<QDialog> &window, const std::function<QDialog *()> &make);
    void showHeaderEditor();
    void showCellProperties();
    QPrinter &printer();
    // "打印设置"; true when its changes were kept.
    bool showPrintSettings();

    AppState m_state;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<GridModel> m_gridModel;
    std::unique_ptr<GridModel> m_headerModel;
    std::unique_ptr<Prompter> m_ownPrompter;
    std::unique_ptr<CredentialStore> m_ownCredentials;
    std::optional<Secret> m_presetPassword;
    std::optional<QString> m_presetNewSheet;
    bool m_unattended = false;
    QString m_runDir;
    AppContext m_ctx;

    GridView *m_gridView = nullptr;
    QLabel *m_footerLine = nullptr;
    QWidget *m_changedBar = nullptr;
    QLabel *m_changedText = nullptr;
    bool m_bookReplaced = false;
    // The first showing is watched (once) for the frame the window system gives the window.
    bool m_awaitingFirstFrame = false;
    BookWatch m_watch;
    quint64 m_shownSerial = 0;
    QString m_shownSheet;
    GridView *m_headerEditor = nullptr;
    QToolBar *m_toolbar = nullptr;
    std::map<QString, QAction *> m_actions;
    std::map<int, QAction *> m_toolbarActions;
    QPointer<QDialog> m_openSheetWindow;
    QPointer<QDialog> m_backupWindow;
    QPointer<QDialog> m_backupSettingsWindow;
    // The day whose automatic backups were made; a command is running.
    QDate m_backupDay;
    bool m_inCommand = false;
    QPointer<QDialog> m_cellPropertiesWindow;
    QPointer<QDialog> m_appearanceWindow;
    QPointer<QDialog> m_printPreviewWindow;
    // The printer "打印机1" shared by printing and the preview; made when first used.
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QDialog> m_wageWindow;
    QPointer<QDialog> m_monthSheetWindow;
    QPointer<QDialog> m_calendarWindow;
    QPointer<QDialog> m_rosterWindow;
    QPointer<QDialog> m_addEmployeeWindow;
    QPointer<QDialog> m_addHoursWindow;
    QPointer<QDialog> m_queryWindow;
    QPointer<QDialog> m_deleteRecordsWindow;
    QPointer<QDialog> m_historyWindow;
    QPointer<QDialog> m_monthClosingWindow;
    QPointer<QDialog> m_instructionsWindow;
};

} // namespace quorvel
