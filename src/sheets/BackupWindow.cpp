#include "sheets/BackupWindow.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "context/AppContext.h"
#include "context/AppState.h"
#include "sheets/Backups.h"

namespace quorvel {

BackupWindow::BackupWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("还原备份数据"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(240, 160);

    auto *group = new QGroupBox(QStringLiteral("还原选项"), this);
    group->setObjectName(QStringLiteral("分组框1"));
    auto radio = [group](const QString &name, const QString &caption) {
        auto *button = new QRadioButton(caption, group);
        button->setObjectName(name);
        return button;
    };
    m_beforeStart = radio(QStringLiteral("单选框_启动"), QStringLiteral("程序启动前备份"));
    m_yesterday = radio(QStringLiteral("单选框_昨天"), QStringLiteral("昨天备份"));
    m_dayBefore = radio(QStringLiteral("单选框_前天"), QStringLiteral("前天备份"));
    m_manual = radio(QStringLiteral("单选框_手动"), QStringLiteral("手动备份"));
    m_beforeStart->setChecked(true);
    // Each option with the time its copy was made: after a weekend 昨天备份 is Friday's.
    auto *options = new QGridLayout(group);
    const std::pair<QRadioButton *, backups::BackupKind> kinds[] = {
        {m_beforeStart, backups::BackupKind::BeforeStart},
        {m_yesterday, backups::BackupKind::Yesterday},
        {m_dayBefore, backups::BackupKind::DayBefore},
        {m_manual, backups::BackupKind::Manual},
    };
    int row = 0;
    for (const auto &[button, kind] : kinds) {
        auto *time = new QLabel(group);
        time->setObjectName(button->objectName() + QStringLiteral("_时间"));
        options->addWidget(button, row, 0);
        options->addWidget(time, row++, 1);
        m_times.push_back({time, kind});
    }
    showTimes();

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    auto *restoreButton = button(QStringLiteral("按钮1"), QStringLiteral("还原"));
    auto *backupButton = button(QStringLiteral("按钮3"), QStringLiteral("备份"));
    auto *cancelButton = button(QStringLiteral("按钮2"), QStringLiteral("取消"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(restoreButton);
    buttons->addWidget(backupButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    connect(restoreButton, &QPushButton::clicked, this, &BackupWindow::restore);
    connect(backupButton, &QPushButton::clicked, this, [this] {
        backups::backupDatabase(m_ctx);
        showTimes();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

void BackupWindow::showTimes()
{
    for (const auto &[label, kind] : m_times) {
        const QDateTime made = backups::backupTime(m_ctx.state.runDir, kind);
        label->setText(made.isValid() ? made.toString(QStringLiteral("M月d日 HH:mm")) : QStringLiteral("（没有）"));
    }
}

void BackupWindow::restore()
{
    using backups::BackupKind;
    if (m_beforeStart->isChecked())
        backups::restoreBackup(m_ctx, BackupKind::BeforeStart);
    else if (m_yesterday->isChecked())
        backups::restoreBackup(m_ctx, BackupKind::Yesterday);
    else if (m_dayBefore->isChecked())
        backups::restoreBackup(m_ctx, BackupKind::DayBefore);
    else if (m_manual->isChecked())
        backups::restoreBackup(m_ctx, BackupKind::Manual);
}

} // namespace quorvel
