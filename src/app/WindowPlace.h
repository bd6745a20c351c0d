#pragma once

#include <QMargins>
#include <QRect>

// Where a window goes on a screen that may be smaller than the window would like (a 1366 × 768
// laptop at 150 % leaves about 910 × 480).
namespace quorvel::windowplace {

// A window's frame (its title bar and borders included) on a screen's free area: no larger than
// the area, and moved into it where it reaches out, so that the title bar is never above the
// screen or under a panel. An empty area changes nothing.
QRect fitFrame(const QRect &frame, const QRect &available);

// The same for the window's own area inside a frame of these margins: the area to give it.
QRect fitClient(const QRect &client, const QMargins &frame, const QRect &available);

} // namespace quorvel::windowplace
