/*
 * Keeps window rectangles inside a screen's free area. fitClient adds the frame margins, fits the
 * whole frame with fitFrame, and then removes the margins again.
 */
#include "app/WindowPlace.h"

#include <algorithm>

namespace quorvel::windowplace {

QRect fitFrame(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    // QRect::right() is left + width − 1, hence the + 1. For example, in a 100-wide area at 0, a
    // 40-wide frame may start anywhere from 0 to 60.
    const int x = std::clamp(frame.x(), available.left(), available.right() + 1 - size.width());
    const int y = std::clamp(frame.y(), available.top(), available.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

QRect fitClient(const QRect &client, const QMargins &frame, const QRect &available)
{
    return fitFrame(client.marginsAdded(frame), available).marginsRemoved(frame);
}

} // namespace quorvel::windowplace
