/*
 * Tests the skin commands and the skin data of skins::Skins. A parameterised table runs nextSkin
 * or previousSkin from a skin number stored in the configuration file. Each case checks the number
 * written back, the information message shown for the no-skin state, and which skin ends up on
 * screen. Two more tests go through every skin: one applies it, draws a window of common controls
 * and fails on any style sheet warning; the other checks the contrast of text against background
 * in each palette.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "Workspace.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "skins/SkinWidget.h"
#include "skins/Skins.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Selects which skin command a case runs.
enum class Command { Next, Previous };

struct StepCase
{
    const char *name;
    std::optional<const char16_t *> stored; // nullopt: no pifu key
    Command command;
    const char16_t *storedAfter;
    bool message;
    // The number the command passes to the applier, or nullopt when it applies nothing.
    std::optional<int> applied;
};

// The table takes 0 as no skin and 15 as the last skin. Next after 15 and previous from 1 store 0
// and show the message, next from 0 gives 1, and previous from 0 wraps to 15. Without a key, both
// commands step from 3 (next stores 4, previous stores 2), and text counts as 0. From 40, next
// stores 0 with the message, while previous stores 39 and applies nothing.
const StepCase stepCases[] = {
    {"NextAfterLastIsNoSkin", u"15", Command::Next, u"0", true, std::nullopt},
    {"NextFromFirst", u"1", Command::Next, u"2", false, 2},
    {"NextFromNoSkin", u"0", Command::Next, u"1", false, 1},
    {"NextFromOutOfRange", u"40", Command::Next, u"0", true, std::nullopt},
    {"NextWithoutKeyStartsFromTheStartUpSkin", std::nullopt, Command::Next, u"4", false, 4},
    {"NextFromTextCountsAsNoSkin", u"abc", Command::Next, u"1", false, 1},
    {"PreviousFromLast", u"15", Command::Previous, u"14", false, 14},
    {"PreviousFromFirstIsNoSkin", u"1", Command::Previous, u"0", true, std::nullopt},
    {"PreviousFromNoSkinWrapsToLast", u"0", Command::Previous, u"15", false, 15},
    {"PreviousFromOutOfRangeAppliesNothing", u"40", Command::Previous, u"39", false, std::nullopt},
    {"PreviousWithoutKeyStartsFromTheStartUpSkin", std::nullopt, Command::Previous, u"2", false, 2},
};

class SkinSteps : public testing::TestWithParam<StepCase>
{
};

// The steps run against a real configuration file and put real skins on screen.
TEST_P(SkinSteps, StoreNumberShowMessageApplySkin)
{
    const StepCase &c = GetParam();
    Workspace ws;
    const IniFile ini(ws.state.iniPath);
    if (c.stored) {
        ASSERT_TRUE(config::write(ini, config::skin, QString::fromUtf16(*c.stored)));
    }
    // Skin 7 is put on screen first, so a command that applies nothing can be told apart from one
    // that applies a skin.
    const int onScreen = 7;
    skins::applySkin(onScreen);

    std::vector<int> applied;
    // Records each number and still applies it, so the screen checks below see the real result.
    const skins::SkinApplier apply = [&applied](int n) {
        applied.push_back(n);
        skins::applySkin(n);
    };
    if (c.command == Command::Next)
        skins::nextSkin(ws.ctx, apply);
    else
        skins::previousSkin(ws.ctx, apply);

    EXPECT_EQ(config::read(ini, config::skin), QString::fromUtf16(c.storedAfter));
    if (c.message) {
        ASSERT_EQ(ws.prompter.messages.size(), 1u);
        EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("目前为无皮肤状态，重起软件后生效。"));
        EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Information);
    } else {
        EXPECT_TRUE(ws.prompter.messages.empty());
    }
    EXPECT_EQ(applied, c.applied ? std::vector<int>{*c.applied} : std::vector<int>{});
    // No skin leaves the current one on screen until the next start.
    const int shown = c.applied.value_or(onScreen);
    EXPECT_EQ(qApp->styleSheet(), skins::styleSheet(shown));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), skins::palette(shown)->color(QPalette::Window));
}

INSTANTIATE_TEST_SUITE_P(Table, SkinSteps, testing::ValuesIn(stepCases),
                         [](const testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

// Filled by recordWarnings while a skin is applied and the controls are drawn, and cleared before
// each skin.
QStringList styleSheetWarnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The offscreen platform has its own notes to make; only the style sheet's count here.
    if (type != QtDebugMsg && type != QtInfoMsg &&
        (message.contains(QStringLiteral("parse"), Qt::CaseInsensitive) ||
         message.contains(QStringLiteral("stylesheet"), Qt::CaseInsensitive)))
        styleSheetWarnings.append(message);
}

// A window of every kind of control the program's windows use.
void renderEveryControl()
{
    QMainWindow main;
    QMenu *menu = main.menuBar()->addMenu(QStringLiteral("数据(&S)"));
    menu->addAction(QStringLiteral("打开数据库"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("打印"))->setEnabled(false);
    QToolBar *toolbar = main.addToolBar(QStringLiteral("工具条1"));
    toolbar->addAction(QStringLiteral("新建"));
    toolbar->addSeparator();
    GridModel grid;
    grid.setRowCount(16);
    grid.setColumnCount(8);
    grid.setCell(1, 1, QStringLiteral("张三"));
    main.setCentralWidget(new GridView(grid));
    main.resize(605, 400);
    main.show();
    // grab() paints the window offscreen, so the style sheet is actually evaluated for the menu
    // bar, toolbar and grid.
    main.grab();
    // The menu is popped up and painted too, so its items, separator and disabled action get
    // styled.
    menu->popup(QPoint(0, 0));
    menu->grab();
    menu->hide();

    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *group = new QGroupBox(QStringLiteral("还原选项"));
    auto *options = new QVBoxLayout(group);
    options->addWidget(new QRadioButton(QStringLiteral("昨天备份")));
    options->addWidget(new QCheckBox(QStringLiteral("记住密码")));
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("<a href=\"https://example.org\">主页</a>")));
    layout->addWidget(new QLineEdit(QStringLiteral("姓名")));
    auto *disabled = new QLineEdit;
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("2024"), QStringLiteral("2025")});
    layout->addWidget(combo);
    layout->addWidget(new QSpinBox);
    layout->addWidget(new QPlainTextEdit(QStringLiteral("说明")));
    auto *table = new QTableWidget(3, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("日期")});
    layout->addWidget(table);
    auto *progress = new QProgressBar;
    progress->setValue(40);
    layout->addWidget(progress);
    layout->addWidget(new QPushButton(QStringLiteral("确定")));
    dialog.show();
    dialog.grab();

    QMessageBox box(QMessageBox::Information, QStringLiteral("信息："),
                    QStringLiteral("目前为无皮肤状态，重起软件后生效。"), QMessageBox::Yes | QMessageBox::No);
    box.show();
    box.grab();
}

TEST(Skins, EveryStyleSheetParsesAndDrawsEveryControlWithoutWarnings)
{
    // For each skin: apply it, draw everything, then restore the previous handler before checking.
    // Joining the warnings into one string makes a failure print them all.
    for (int n = 1; n <= skins::skinCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(skins::styleSheet(n).isEmpty());
        styleSheetWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
        skins::applySkin(n);
        renderEveryControl();
        qInstallMessageHandler(previous);
        EXPECT_EQ(styleSheetWarnings.join(u'\n').toStdString(), "");
        EXPECT_EQ(qApp->styleSheet(), skins::styleSheet(n));
    }
    // 0 and 16 lie outside the skins and have no style sheet.
    EXPECT_TRUE(skins::styleSheet(0).isEmpty());
    EXPECT_TRUE(skins::styleSheet(16).isEmpty());
}

// Relative luminance of an sRGB colour. channel linearises each 0–1 component before weighting, so
// white gives 1 and black gives 0.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Ratio of the lighter luminance to the darker, each plus 0.05. It ranges from 1 for equal colours
// to 21 for black on white; the test below requires at least 4.5.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text that the widget style draws from the palette reads well on its background.
TEST(Skins, EveryPaletteKeepsTextReadable)
{
    struct Pair
    {
        QPalette::ColorRole text;
        QPalette::ColorRole back;
    };
    const Pair pairs[] = {
        {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::Link, QPalette::Window},       {QPalette::ToolTipText, QPalette::ToolTipBase},
    };
    for (int n = 1; n <= skins::skinCount; ++n) {
        const QPalette p = *skins::palette(n);
        for (const Pair &pair : pairs) {
            EXPECT_GE(contrast(p.color(pair.text), p.color(pair.back)), 4.5)
                << "skin " << n << " roles " << pair.text << " on " << pair.back;
        }
    }
    // Skin 0 has no palette.
    EXPECT_FALSE(skins::palette(0).has_value());
}

} // namespace
