/*
 * Edits the automatic-backup settings. The constructor copies the current settings into the
 * controls. The check box enables or disables the folder, browse and count controls. 确定 gathers
 * the controls back into settings and hands them to saveAutoBackupSettings, closing only when that
 * call returns true. Because of WA_DeleteOnClose, closing the window deletes it, whether it closes
 * through 取消, a successful save or the title bar.
 */
#include "sheets/BackupSettingsWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "sheets/Backups.h"

namespace quorvel {

BackupSettingsWindow::BackupSettingsWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_enabled(new QCheckBox(QStringLiteral("自动备份考勤数据库"), this)),
      m_folder(new QLineEdit(this)), m_browse(new QPushButton(QStringLiteral("浏览…"), this)),
      m_daily(new QSpinBox(this)), m_monthly(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("备份设置"));
    // The window deletes itself when closed, so it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);

    m_enabled->setObjectName(QStringLiteral("选择框_自动备份"));
    auto *about = new QLabel(QStringLiteral("每次启动程序时备份为“程序启动前备份”，每天一次把前几天的备份依次转为"
                                            "“昨天备份”和“前天备份”，并在备份文件夹中按日期保留副本。"),
                             this);
    about->setObjectName(QStringLiteral("标签_说明"));
    about->setWordWrap(true);
    m_folder->setObjectName(QStringLiteral("编辑框_文件夹"));
    // The minimum width is 36 widths of the digit '0' in the box's own font, which leaves room for
    // a longish path.
    m_folder->setMinimumWidth(m_folder->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 36);
    m_browse->setObjectName(QStringLiteral("按钮_浏览"));
    // Both counts are limited to 0 through backups::maxKeptCopies; QSpinBox clamps any stored
    // value outside that range when setValue is called below.
    for (QSpinBox *count : {m_daily, m_monthly}) {
        count->setRange(0, backups::maxKeptCopies);
        count->setSuffix(QStringLiteral(" 份"));
    }
    m_daily->setObjectName(QStringLiteral("数字框_每日"));
    m_monthly->setObjectName(QStringLiteral("数字框_每月"));

    auto *form = new QGridLayout;
    // Puts a named label in column 0 of the given row; column 1 holds that row's control, and
    // column 2 is used only by the browse button.
    auto label = [this, form](const QString &name, const QString &text, int row) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        form->addWidget(l, row, 0);
    };
    label(QStringLiteral("标签_文件夹"), QStringLiteral("备份文件夹："), 0);
    form->addWidget(m_folder, 0, 1);
    form->addWidget(m_browse, 0, 2);
    label(QStringLiteral("标签_每日"), QStringLiteral("每日副本保留："), 1);
    form->addWidget(m_daily, 1, 1, Qt::AlignLeft);
    label(QStringLiteral("标签_每月"), QStringLiteral("每月副本保留："), 2);
    form->addWidget(m_monthly, 2, 1, Qt::AlignLeft);
    // Column 1 stretches, so extra width goes to the folder box.
    form->setColumnStretch(1, 1);

    auto *saveButton = new QPushButton(QStringLiteral("确定"), this);
    saveButton->setObjectName(QStringLiteral("按钮_确定"));
    // Enter in the dialog presses 确定 and saves.
    saveButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("按钮_取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addLayout(buttons);

    const backups::AutoBackupSettings settings = backups::readAutoBackupSettings(m_ctx.ini(), m_ctx.state.runDir);
    m_enabled->setChecked(settings.enabled);
    // The folder is shown with the platform's separators; save() converts it back with
    // fromNativeSeparators before storing.
    m_folder->setText(QDir::toNativeSeparators(settings.folder));
    m_daily->setValue(settings.keepDaily);
    m_monthly->setValue(settings.keepMonthly);
    // This call is needed because the toggled connection is made only afterwards, so the
    // setChecked above reached no slot.
    enableControls();

    connect(m_enabled, &QCheckBox::toggled, this, &BackupSettingsWindow::enableControls);
    connect(m_browse, &QPushButton::clicked, this, &BackupSettingsWindow::chooseFolder);
    connect(saveButton, &QPushButton::clicked, this, &BackupSettingsWindow::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

void BackupSettingsWindow::enableControls()
{
    // Disabled controls keep their values, and save() still stores them along with the
    // switched-off flag.
    for (QWidget *control : std::initializer_list<QWidget *>{m_folder, m_browse, m_daily, m_monthly})
        control->setEnabled(m_enabled->isChecked());
}

void BackupSettingsWindow::chooseFolder()
{
    // chooseFile gives nothing when the user cancels, and then the folder box stays as it was.
    if (const auto folder =
            m_ctx.prompter.chooseFile(FileDialogKind::Folder, QStringLiteral("选择备份文件夹"), QString(), QString()))
        m_folder->setText(QDir::toNativeSeparators(*folder));
}

void BackupSettingsWindow::save()
{
    backups::AutoBackupSettings settings;
    settings.enabled = m_enabled->isChecked();
    settings.folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    settings.keepDaily = m_daily->value();
    settings.keepMonthly = m_monthly->value();
    // When saving fails, the window stays open with the values as typed.
    if (backups::saveAutoBackupSettings(m_ctx, settings))
        close();
}

} // namespace quorvel
