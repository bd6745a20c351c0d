#pragma once

// Putting a skin on screen: a style sheet reaches the widgets only through QApplication, so this
// part lives with the widgets.
namespace quorvel::skins {

// Puts skin n (1..15) on every window, open or yet to open; other numbers do nothing.
void applySkin(int n);

} // namespace quorvel::skins
