#pragma once

#include <functional>
#include <optional>

#include <QPalette>
#include <QString>

namespace quorvel {

struct AppContext;

// The fifteen built-in skins and the menu's steps through them. Skin 0 is no skin: the
// current look stays on screen and the next start shows the program unskinned.
namespace skins {

inline constexpr int skinCount = 15;

inline constexpr char16_t noSkinMessage[] = u"目前为无皮肤状态，重起软件后生效。";

// Puts skin n on every window; numbers outside 1..skinCount do nothing.
using SkinApplier = std::function<void(int skin)>;

constexpr bool isSkin(int n)
{
    return n >= 1 && n <= skinCount;
}

// Skin n's style sheet, from the program's resources; empty when n is not a skin.
QString styleSheet(int n);

// Skin n's palette, the colours of everything its style sheet leaves to the widget style.
std::optional<QPalette> palette(int n);

// "下一皮肤": the skin after the stored one, or no skin after the last (with a message).
void nextSkin(AppContext &ctx, const SkinApplier &applySkin);

// "上一皮肤": the skin before the stored one; no skin before the first (with a message), the
// last one before no skin.
void previousSkin(AppContext &ctx, const SkinApplier &applySkin);

} // namespace skins
} // namespace quorvel
