#pragma once

#include <utility>
#include <vector>

#include <QDialog>

#include "sheets/Backups.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quorvel {

struct AppContext;

// "还原备份数据": makes the manual backup and restores one of the four backups, each shown with
// the time it was made, or one of the dated copies of the backup folder. A restore asks first and
// can be taken back while the window is open ("撤销还原").
class BackupWindow : public QDialog
{
    Q_OBJECT

public:
    BackupWindow(AppContext &ctx, QWidget *parent);

    QComboBox *datedCopies() const { return m_datedList; }
    QPushButton *undoButton() const { return m_undo; }

private:
    void restore();
    void undo();
    // When each backup was made, beside its option, and the dated copies.
    void showTimes();

    AppContext &m_ctx;
    QRadioButton *m_beforeStart;
    QRadioButton *m_yesterday;
    QRadioButton *m_dayBefore;
    QRadioButton *m_manual;
    QRadioButton *m_dated;
    QComboBox *m_datedList;
    QPushButton *m_undo;
    std::vector<std::pair<QLabel *, backups::BackupKind>> m_times;
    std::vector<backups::BackupCopy> m_copies;
    backups::RestoreResult m_lastRestore;
};

} // namespace quorvel
