/*
 * Restores the database from one of four named backups or from a dated copy in the backup folder.
 * It can also make a backup now and undo the last restore. showTimes fills each named option's
 * time label and reloads m_copies together with the combo box, keeping list index i tied to
 * m_copies[i]. restore keeps a successful result in m_lastRestore, and undo hands that result back
 * to undoRestore. Every action ends with showTimes, so the labels and list reflect the files as
 * they now are.
 */
#include "sheets/BackupWindow.h"

#include <QComboBox>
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

namespace quorvel {

BackupWindow::BackupWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("还原备份数据"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(240, 160);

    auto *group = new QGroupBox(QStringLiteral("还原选项"), this);
    group->setObjectName(QStringLiteral("分组框1"));
    // Every radio button shares the group as parent, so Qt's auto-exclusivity lets only one be
    // checked.
    auto radio = [group](const QString &name, const QString &caption) {
        auto *button = new QRadioButton(caption, group);
        button->setObjectName(name);
        return button;
    };
    using backups::BackupKind;
    m_beforeStart = radio(QStringLiteral("单选框_启动"), backups::kindCaption(BackupKind::BeforeStart));
    m_yesterday = radio(QStringLiteral("单选框_昨天"), backups::kindCaption(BackupKind::Yesterday));
    m_dayBefore = radio(QStringLiteral("单选框_前天"), backups::kindCaption(BackupKind::DayBefore));
    m_manual = radio(QStringLiteral("单选框_手动"), backups::kindCaption(BackupKind::Manual));
    m_dated = radio(QStringLiteral("单选框_副本"), QStringLiteral("备份文件夹中的副本"));
    // One option is always checked from the start.
    m_beforeStart->setChecked(true);
    // Each option with the time its copy was made: after a weekend 昨天备份 is Friday's.
    auto *options = new QGridLayout(group);
    // Only the four named kinds get a time label; the dated option has its own list instead.
    const std::pair<QRadioButton *, BackupKind> kinds[] = {
        {m_beforeStart, BackupKind::BeforeStart},
        {m_yesterday, BackupKind::Yesterday},
        {m_dayBefore, BackupKind::DayBefore},
        {m_manual, BackupKind::Manual},
    };
    int row = 0;
    for (const auto &[button, kind] : kinds) {
        auto *time = new QLabel(group);
        // The label's name is derived from its button's, e.g. "单选框_启动_时间".
        time->setObjectName(button->objectName() + QStringLiteral("_时间"));
        options->addWidget(button, row, 0);
        options->addWidget(time, row++, 1);
        // m_times lets showTimes update each label from its kind without knowing the buttons.
        m_times.push_back({time, kind});
    }
    // The dated copies of the backup folder, newest first.
    m_datedList = new QComboBox(group);
    m_datedList->setObjectName(QStringLiteral("副本列表"));
    m_datedList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    options->addWidget(m_dated, row, 0);
    options->addWidget(m_datedList, row, 1);
    // activated fires on the user's choice, so picking a copy also selects the dated option.
    connect(m_datedList, &QComboBox::activated, this, [this] { m_dated->setChecked(true); });
    showTimes();

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // No button becomes the default when it takes focus, so Enter keeps going to 取消.
        b->setAutoDefault(false);
        return b;
    };
    auto *restoreButton = button(QStringLiteral("按钮1"), QStringLiteral("还原"));
    m_undo = button(QStringLiteral("按钮4"), QStringLiteral("撤销还原"));
    // Undo stays off until a restore returns a kept copy.
    m_undo->setEnabled(false);
    auto *backupButton = button(QStringLiteral("按钮3"), QStringLiteral("备份"));
    auto *cancelButton = button(QStringLiteral("按钮2"), QStringLiteral("取消"));
    // Enter closes the window; it never replaces the book.
    cancelButton->setDefault(true);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(restoreButton);
    buttons->addWidget(m_undo);
    buttons->addWidget(backupButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    connect(restoreButton, &QPushButton::clicked, this, &BackupWindow::restore);
    connect(m_undo, &QPushButton::clicked, this, &BackupWindow::undo);
    connect(backupButton, &QPushButton::clicked, this, [this] {
        backups::backupDatabase(m_ctx);
        // The labels are refreshed so they show whatever the backup just wrote.
        showTimes();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

void BackupWindow::showTimes()
{
    const QString bookId = backups::currentBookId(m_ctx);
    for (const auto &[label, kind] : m_times) {
        const QDateTime made = backups::backupTime(m_ctx.state.runDir, kind, bookId);
        // A kind with no file gives an invalid time and shows "（没有）"; a copy made on 3 March at
        // 09:05 shows "3月3日 09:05".
        label->setText(made.isValid() ? made.toString(QStringLiteral("M月d日 HH:mm")) : QStringLiteral("（没有）"));
    }
    m_copies = backups::datedCopiesOf(m_ctx);
    m_datedList->clear();
    // The list is rebuilt in m_copies' order, so the combo index and the vector index match.
    for (const backups::BackupCopy &copy : m_copies)
        m_datedList->addItem(copy.caption);
    if (m_copies.empty())
        m_datedList->addItem(QStringLiteral("（没有）"));
    m_datedList->setEnabled(!m_copies.empty());
    m_dated->setEnabled(!m_copies.empty());
}

void BackupWindow::restore()
{
    using backups::BackupKind;
    backups::RestoreResult result;
    // Options are checked in display order. The dated branch also requires the current index to
    // lie inside m_copies; otherwise result stays default-constructed.
    if (m_beforeStart->isChecked())
        result = backups::restoreBackup(m_ctx, BackupKind::BeforeStart);
    else if (m_yesterday->isChecked())
        result = backups::restoreBackup(m_ctx, BackupKind::Yesterday);
    else if (m_dayBefore->isChecked())
        result = backups::restoreBackup(m_ctx, BackupKind::DayBefore);
    else if (m_manual->isChecked())
        result = backups::restoreBackup(m_ctx, BackupKind::Manual);
    else if (m_dated->isChecked() && m_datedList->currentIndex() >= 0 &&
             m_datedList->currentIndex() < static_cast<int>(m_copies.size()))
        result = backups::restoreCopy(m_ctx, m_copies[static_cast<size_t>(m_datedList->currentIndex())]);
    // A failed restore leaves m_lastRestore and the undo button as they were, so an earlier
    // restore can still be undone.
    if (result.restored) {
        m_lastRestore = result;
        // Undo is possible only when the restore kept a copy of the replaced book.
        m_undo->setEnabled(!result.keptCopy.isEmpty());
    }
    showTimes();
}

void BackupWindow::undo()
{
    // On success the stored result is cleared so the same restore cannot be undone twice; on
    // failure it is kept for another try.
    if (backups::undoRestore(m_ctx, m_lastRestore)) {
        m_lastRestore = {};
        m_undo->setEnabled(false);
    }
    showTimes();
}

} // namespace quorvel
