#pragma once

#include <utility>
#include <vector>

#include <QDialog>

class QLabel;
class QRadioButton;

namespace quorvel {

namespace backups {
enum class BackupKind;
}

struct AppContext;

// "还原备份数据": makes the manual backup and restores one of the four backups, each shown with
// the time it was made.
class BackupWindow : public QDialog
{
    Q_OBJECT

public:
    BackupWindow(AppContext &ctx, QWidget *parent);

private:
    void restore();
    // When each backup was made, beside its option.
    void showTimes();

    AppContext &m_ctx;
    QRadioButton *m_beforeStart;
    QRadioButton *m_yesterday;
    QRadioButton *m_dayBefore;
    QRadioButton *m_manual;
    std::vector<std::pair<QLabel *, backups::BackupKind>> m_times;
};

} // namespace quorvel
