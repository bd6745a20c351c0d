/*
 * Tests BackupSettingsWindow by finding its controls by object name. It checks that the window
 * opens with the run directory's backup settings, that 确定 saves the chosen folder and counts and
 * then hides the window, and that an unusable folder keeps it open. Folder choices come from
 * ws.prompter's queued files.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "sheets/BackupSettingsWindow.h"
#include "sheets/Backups.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

class BackupSettingsWindowTest : public testing::Test
{
protected:
    // The window is a member here, not a window the program deletes when it closes.
    BackupSettingsWindowTest() { window.setAttribute(Qt::WA_DeleteOnClose, false); }

    // Finds a child by object name and records a failure naming it when none matches; it still
    // returns the pointer, which can then be nullptr.
    template <typename T> T *control(const QString &name)
    {
        auto *found = window.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void click(const QString &name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    Workspace ws;
    // Declared after ws, so the workspace exists before the window reads ws.ctx.
    BackupSettingsWindow window{ws.ctx, nullptr};
};

TEST_F(BackupSettingsWindowTest, OpensWithTheSettingsOfTheRunDirectory)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("备份设置"));
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("选择框_自动备份"))->isChecked());
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("编辑框_文件夹"))->text(),
              QDir::toNativeSeparators(ws.path(QStringLiteral("备份"))));
    // With nothing changed, the spin boxes show what the run directory's settings give.
    EXPECT_EQ(control<QSpinBox>(QStringLiteral("数字框_每日"))->value(), 14);
    EXPECT_EQ(control<QSpinBox>(QStringLiteral("数字框_每月"))->value(), 12);
}

// A folder chosen through the folder dialog and the counts are written on 确定, and the window
// closes; turned off, the other controls are not for use.
TEST_F(BackupSettingsWindowTest, ChosenFolderAndCountsAreSaved)
{
    const QString chosen = ws.path(QStringLiteral("U盘/考勤备份"));
    // The queued path is what the 浏览 folder dialog returns; fileTitles records the title it was
    // asked with.
    ws.prompter.files.push_back(chosen);
    window.show();
    click(QStringLiteral("按钮_浏览"));
    EXPECT_EQ(ws.prompter.fileTitles, std::vector<QString>{QStringLiteral("选择备份文件夹")});
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("编辑框_文件夹"))->text(), QDir::toNativeSeparators(chosen));
    control<QSpinBox>(QStringLiteral("数字框_每日"))->setValue(7);
    // A monthly count of 0 is accepted and saved as 0.
    control<QSpinBox>(QStringLiteral("数字框_每月"))->setValue(0);
    click(QStringLiteral("按钮_确定"));

    EXPECT_FALSE(window.isVisible());
    const backups::AutoBackupSettings saved = backups::readAutoBackupSettings(ws.ctx.ini(), ws.dir.path());
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.folder, chosen);
    // Saving also creates the chosen folder, which did not exist before.
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(saved.keepDaily, 7);
    EXPECT_EQ(saved.keepMonthly, 0);

    auto *enabled = control<QCheckBox>(QStringLiteral("选择框_自动备份"));
    // Clearing the check box disables the folder box and the counts. The window is shown again
    // because 确定 hid it, and saving then stores 假 for 自动备份.
    enabled->setChecked(false);
    EXPECT_FALSE(control<QLineEdit>(QStringLiteral("编辑框_文件夹"))->isEnabled());
    EXPECT_FALSE(control<QSpinBox>(QStringLiteral("数字框_每日"))->isEnabled());
    window.show();
    click(QStringLiteral("按钮_确定"));
    EXPECT_EQ(config::read(ws.ctx.ini(), config::autoBackup), QStringLiteral("假"));
}

// A folder that cannot be made is said, and the window stays open with what was typed.
TEST_F(BackupSettingsWindowTest, AFolderThatCannotBeMadeKeepsTheWindowOpen)
{
    window.show();
    // A folder under /proc cannot be created, so saving stops with one warning, the window stays
    // open, and no ini file is written.
    control<QLineEdit>(QStringLiteral("编辑框_文件夹"))->setText(QStringLiteral("/proc/no-such-drive/备份"));
    click(QStringLiteral("按钮_确定"));
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(QFileInfo::exists(ws.state.iniPath));
    // Closes the window so the test ends with it hidden.
    window.close();
}

} // namespace
