#pragma once

#include <QDialog>

class QRadioButton;

namespace quorvel {

struct AppContext;

// "还原备份数据": makes the manual backup and restores one of the four backups.
class BackupWindow : public QDialog
{
    Q_OBJECT

public:
    BackupWindow(AppContext &ctx, QWidget *parent);

private:
    void restore();

    AppContext &m_ctx;
    QRadioButton *m_beforeStart;
    QRadioButton *m_yesterday;
    QRadioButton *m_dayBefore;
    QRadioButton *m_manual;
};

} // namespace quorvel
