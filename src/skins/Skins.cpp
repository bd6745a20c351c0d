/*
 * Turns a skin number into a palette, taken from a fixed colour table, and a style sheet, read
 * from the program's resources. It also steps the skin number stored in the ini file. nextSkin and
 * previousSkin step that number with 0 as the stop between the last skin and the first, and tell
 * the user when they land on 0. Both pass the result to finishStep, which applies only real skins
 * and always writes the number back.
 */
#include "skins/Skins.h"

#include <algorithm>
#include <limits>

#include <QFile>

#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/Prompter.h"

// The style sheets live in a static library, whose resources are registered by name, once.
static bool initSkinResources()
{
    Q_INIT_RESOURCE(skins);
    return true;
}

namespace quorvel::skins {

namespace {

using Rgb = quint32;

// What each skin leaves to the palette; the style sheets use the same colours.
struct SkinColours
{
    Rgb window;
    Rgb windowText;
    Rgb base;
    Rgb alternateBase;
    Rgb text;
    Rgb button;
    Rgb buttonText;
    Rgb highlight;
    Rgb highlightedText;
    Rgb disabledText;
    Rgb link;
};

// Row n-1 holds skin n; palette reads a row only after isSkin has passed.
constexpr SkinColours skinColours[skinCount] = {
    {0xececec, 0x1e1e1e, 0xffffff, 0xf4f4f4, 0x141414, 0xfbfbfb, 0x1e1e1e, 0x3a6ea5, 0xffffff, 0x7c7c7c,
     0x32567c}, // 1 银灰
    {0xf5efe3, 0x3b2f22, 0xfffdf8, 0xf9f4ea, 0x2e251b, 0xebe0cc, 0x3b2f22, 0x9c4f2a, 0xffffff, 0x8c7c66,
     0x9c4f2a}, // 2 米白
    {0xeaf2fb, 0x16324f, 0xffffff, 0xf3f8fd, 0x10243a, 0xffffff, 0x16324f, 0x2a6fb8, 0xffffff, 0x6f86a0,
     0x2a6fb8}, // 3 天青
    {0xe6f7ee, 0x123a28, 0xffffff, 0xf1fbf5, 0x0e2e20, 0xc9f0da, 0x0f3322, 0x15834f, 0xffffff, 0x5e8a74,
     0x146d43}, // 4 薄荷
    {0xfff3e4, 0x4a2808, 0xffffff, 0xfff8ef, 0x3a1f06, 0xffd9a8, 0x3d2106, 0xb35200, 0xffffff, 0x9a7a5a,
     0xb35200}, // 5 橘橙
    {0xfdeef4, 0x4a1530, 0xffffff, 0xfef6f9, 0x3a1026, 0xfbd3e3, 0x4a1530, 0xc2255c, 0xffffff, 0x9c6f83,
     0xc2255c}, // 6 樱粉
    {0xf0edf8, 0x2c2447, 0xffffff, 0xf7f5fc, 0x221c38, 0xffffff, 0x2c2447, 0x5f4bb0, 0xffffff, 0x81799c,
     0x5f4bb0}, // 7 薰衣草
    {0xe5f1ef, 0x163a35, 0xfbfefd, 0xeff8f6, 0x102d29, 0xd2e8e4, 0x163a35, 0x1c6f63, 0xffffff, 0x67867f,
     0x1c6f63}, // 8 青瓷
    {0xf5eed8, 0x3b300e, 0xfffcf1, 0xfaf5e6, 0x2e2609, 0xfff8e0, 0x3b300e, 0x7d5d00, 0xffffff, 0x8f8260,
     0x7d5d00}, // 9 沙金
    {0x2b2d30, 0xe3e5e8, 0x1e1f22, 0x26282b, 0xebedf0, 0x3c3f43, 0xe8eaed, 0x3572bd, 0xffffff, 0x8d9197,
     0x8cacd2}, // 10 石墨
    {0x1a2332, 0xdbe5f4, 0x111824, 0x161e2c, 0xe4ecf8, 0x26334a, 0xe1eaf7, 0x2f6bd0, 0xffffff, 0x8393ad,
     0x6390db}, // 11 午夜蓝
    {0x1e2a23, 0xdbeee2, 0x152019, 0x1a251e, 0xe3f3e8, 0x2d4034, 0xe0f1e6, 0x4cc27b, 0x06150c, 0x86a291,
     0x4cc27b}, // 12 墨绿
    {0x2d1b21, 0xf3dfe5, 0x21131a, 0x28171d, 0xf8e8ed, 0x47262f, 0xf6e3e9, 0xb93a5c, 0xffffff, 0xa88893,
     0xca6c85}, // 13 酒红
    {0x15131f, 0xf1edff, 0x0c0a13, 0x13111c, 0xf5f2ff, 0x221e33, 0x3ee8ff, 0xff3ea5, 0x14000b, 0x8e86ad,
     0xff3ea5}, // 14 霓虹
    {0x000000, 0xffffff, 0x000000, 0x141414, 0xffffff, 0x000000, 0xffff00, 0xffd600, 0x000000, 0xb0b0b0,
     0xffd600}, // 15 高对比
};

QColor colour(Rgb rgb)
{
    // fromRgb(QRgb) sets alpha to 255 whatever the top byte holds, so every table value comes out
    // opaque.
    return QColor::fromRgb(QRgb(rgb));
}

// The stored skin, the one start-up shows (its default when nothing is stored), so that the
// first step goes from the skin on screen; a text that is no number counts as 0.
qint64 storedSkin(const IniFile &ini)
{
    // For example "7" gives 7 and "abc" gives 0; a stored 99999999999 comes back as 2147483647.
    const qint64 n = numbers::textToInteger(config::read(ini, config::skin));
    // Far-off numbers stay far off without overflowing when stepped.
    return std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void finishStep(AppContext &ctx, qint64 n, const SkinApplier &applySkin)
{
    // 0 and numbers outside 1..skinCount skip the applier, leaving the current look on screen; an
    // empty applier skips the screen for every number.
    if (applySkin && isSkin(static_cast<int>(n)))
        applySkin(static_cast<int>(n));
    // Written in every case, so a 0 makes the next start unskinned.
    config::write(ctx.ini(), config::skin, QString::number(n));
}

} // namespace

QString styleSheet(int n)
{
    if (!isSkin(n))
        return {};
    // The static runs initSkinResources once, on the first request for a valid skin.
    [[maybe_unused]] static const bool registered = initSkinResources();
    // The number is padded to two digits: skin 3 reads :/skins/skin03.qss, skin 12 reads
    // skin12.qss.
    QFile file(QStringLiteral(":/skins/skin%1.qss").arg(n, 2, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::optional<QPalette> palette(int n)
{
    if (!isSkin(n))
        return std::nullopt;
    const SkinColours &c = skinColours[n - 1];
    // This constructor derives every role from the button and window colours; the lines below
    // overwrite most of them, leaving derived shades such as light, dark and shadow.
    QPalette p(colour(c.button), colour(c.window));
    p.setColor(QPalette::Window, colour(c.window));
    p.setColor(QPalette::WindowText, colour(c.windowText));
    p.setColor(QPalette::Base, colour(c.base));
    p.setColor(QPalette::AlternateBase, colour(c.alternateBase));
    p.setColor(QPalette::Text, colour(c.text));
    p.setColor(QPalette::Button, colour(c.button));
    p.setColor(QPalette::ButtonText, colour(c.buttonText));
    p.setColor(QPalette::BrightText, colour(c.highlightedText));
    p.setColor(QPalette::Highlight, colour(c.highlight));
    p.setColor(QPalette::HighlightedText, colour(c.highlightedText));
    p.setColor(QPalette::ToolTipBase, colour(c.base));
    p.setColor(QPalette::ToolTipText, colour(c.text));
    p.setColor(QPalette::PlaceholderText, colour(c.disabledText));
    p.setColor(QPalette::Link, colour(c.link));
    p.setColor(QPalette::LinkVisited, colour(c.link));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, colour(c.disabledText));
    return p;
}

void nextSkin(AppContext &ctx, const SkinApplier &applySkin)
{
    qint64 n = storedSkin(ctx.ini()) + 1;
    // Stored 15 gives 16, past the last skin, so the message shows and 0 is stored; stored 0 gives
    // 1.
    if (n > skinCount) {
        ctx.prompter.inform(QString::fromUtf16(noSkinMessage), MessageIcon::Information);
        n = 0;
    }
    finishStep(ctx, n, applySkin);
}

void previousSkin(AppContext &ctx, const SkinApplier &applySkin)
{
    qint64 n = storedSkin(ctx.ini()) - 1;
    // Stored 1 gives 0 with the message; stored 0 gives -1, which wraps to skinCount with no
    // message; a stored 40 steps to 39 and is only written.
    if (n == 0)
        ctx.prompter.inform(QString::fromUtf16(noSkinMessage), MessageIcon::Information);
    else if (n < 0)
        n = skinCount;
    finishStep(ctx, n, applySkin);
}

} // namespace quorvel::skins
