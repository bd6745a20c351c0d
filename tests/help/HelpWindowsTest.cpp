/*
 * Checks the instructions window and the about window from the outside. Each test builds a window,
 * shows it and finds its child widgets by object name, so renaming a widget breaks these lookups.
 * The about tests send http and https links to a recording object through QDesktopServices, so a
 * click is captured rather than opening a browser, and the handlers are removed before the
 * captured links are compared.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "common/Gbk.h"
#include "help/AboutWindow.h"
#include "help/HelpTexts.h"
#include "help/InstructionsWindow.h"
#include "skins/SkinWidget.h"

using namespace quorvel;

namespace {

// The UTF-8 bytes are compared, so any change to the fixed text fails, including its \r\n breaks
// and its four-space indents.
TEST(Instructions, TextIsExactlyTheFixedText)
{
    const QString expected = QStringLiteral(
        "\r\n    软件首次启动时会弹出个输入框，提示输入新考勤表名称和密码，可随便输入个名称和密码创建新考勤表。"
        "\r\n\r\n    "
        "创建考勤表后，可在“考勤”菜单下选择“添加员工考勤”子菜单打开添加员工考勤信息对话框给所有员工添加考勤信息。"
        "添加完以后就可以每天从“考勤”菜单下的“添加工时”子菜单打开添加工时对话框给员工添加工时。"
        "\r\n\r\n    在“添加工时”对话框里，选中“给所有员工添加”单选框时，可在下面编辑框输入不给加工时的员工名字，"
        "如果有多个，各名字间用空格分开。"
        "\r\n\r\n    要计算员工工资，可从“考勤”菜单下选择“计算工资”子菜单打开计算工资对话框进行计算。"
        "\r\n\r\n    "
        "软件启动后默认为显示当月考勤记录。如果要显示所有或指定记录，可在工具栏中点击查询按钮打开查询对话框进行查询。"
        "\r\n\r\n    如果误操作了考勤表，可以在“数据”菜单下选择“还原备份”打开还原备份对话框进行还原操作。");
    EXPECT_EQ(help::instructionsText().toUtf8(), expected.toUtf8());
    // Pins the length of the GBK encoding, so an edit that changes the text's size in GBK bytes
    // also fails here.
    EXPECT_EQ(gbk::encode(help::instructionsText()).size(), 746);
}

// The box keeps its own colours even under a dark skin; the window leaves the main window usable.
TEST(Instructions, WindowShowsTextIndentedInItsOwnColours)
{
    // The skin is set before the window is built, so the palette checks at the end run against a
    // window created under it.
    skins::applySkin(11);
    InstructionsWindow window;
    window.show();
    // Found by object name; the ASSERT stops the test before a null box is used.
    auto *box = window.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("使用说明"));
    EXPECT_FALSE(window.isModal());
    EXPECT_TRUE(box->isReadOnly()); // the instructions are read, not edited
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The fixed text first, as it is; then what was added since, in the same form: 撤销, 结账, the
    // backups, 考勤月报, 导出 and the command line, each a paragraph of its own.
    EXPECT_TRUE(
        box->toPlainText().startsWith(help::instructionsText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    const QStringList lines = box->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], QString());
    // The fifth character must not be a space, so each paragraph is indented by exactly four
    // spaces.
    for (int i = 1; i < lines.size(); i += 2)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("    ")) && lines[i][4] != u' ') << i;
    for (int i = 2; i < lines.size(); i += 2)
        EXPECT_EQ(lines[i], QString()) << i;
    // Index 13 comes right after the six fixed paragraphs at 1, 3, 5, 7, 9 and 11.
    EXPECT_EQ(lines[13], QStringLiteral("    以下是后来增加的功能："));
    const char16_t *topics[] = {u"撤销：", u"结账：", u"备份：", u"考勤月报：", u"导出：", u"命令行："};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[15 + 2 * i].startsWith(QStringLiteral("    ") + QString::fromUtf16(topics[i]))) << i;

    // Exact RGB values, so a skin that overrode the box's palette would fail these checks.
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 96, 192));
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(246, 246, 246));
}

// Records every URL handed to it. Registered as a QDesktopServices URL handler, it receives opened
// links in place of the system browser.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Called by name through setUrlHandler, so it must stay a slot named open that takes a const
    // QUrl reference.
    void open(const QUrl &url) { urls.append(url); }
};

TEST(About, ShowsVersionAuthorAndOpensLinksInTheBrowser)
{
    OpenedUrls opened;
    // Both schemes are captured, and the handlers must be in place before the clicks below.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
    const help::AboutTexts texts = help::aboutTexts();

    AboutWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("关于"));
    EXPECT_TRUE(window.isModal());
    // Returns null when the window has no QLabel child with that object name.
    auto label = [&window](const char16_t *name) { return window.findChild<QLabel *>(QString::fromUtf16(name)); };
    ASSERT_NE(label(u"标签2"), nullptr);
    EXPECT_EQ(label(u"标签2")->text(), QStringLiteral("版本：1.1.0.0"));
    EXPECT_FALSE(label(u"标签_作者")->text().isEmpty());

    // Clicking the links in this order must record the contact URL first, then the home URL.
    for (const char16_t *name : {u"超链接_联系", u"超链接_主页"}) {
        QLabel *link = label(name);
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    // The handlers are removed while opened is still alive, so no handler is left pointing at this
    // stack object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl(texts.contactUrl), QUrl(texts.homeUrl)}));
    EXPECT_TRUE(label(u"超链接_联系")->text().contains(texts.contactCaption));
    EXPECT_TRUE(label(u"超链接_主页")->text().contains(texts.homeCaption));
    // Run where it was built, the program updates itself and says nothing about packages.
    EXPECT_EQ(label(u"标签_更新"), nullptr);
}

// aboutTexts(false) has no update note. The window built from aboutTexts(true) shows a visible
// update label that names the package manager.
TEST(About, InstalledProgramSaysThePackageManagerUpdatesIt)
{
    EXPECT_TRUE(help::aboutTexts(false).updates.isEmpty());
    AboutWindow window(help::aboutTexts(true), nullptr);
    window.show();
    auto *updates = window.findChild<QLabel *>(QStringLiteral("标签_更新"));
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(updates->isVisible());
    EXPECT_TRUE(updates->text().contains(QStringLiteral("软件包管理器")));
}

} // namespace

#include "HelpWindowsTest.moc"
