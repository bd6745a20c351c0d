/*
 * Draws the three tool bar icons in code. Each public function passes a lambda of painter calls on
 * a 32 × 32 grid to drawn, which replays it at 16, 24, 32 and 48 pixels and collects the results
 * in one QIcon. The icons share no state, and each lambda sets its own pen and brush before it
 * draws.
 */
#include "app/ToolbarIcons.h"

#include <functional>

#include <QPainter>
#include <QPixmap>

namespace quorvel {

namespace {

// One drawing in the sizes a tool bar asks for; the drawing is made on a 32 × 32 grid.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    // Each size becomes a pixmap of its own within the icon, so Qt can choose the closest one for
    // a tool bar instead of scaling a single bitmap.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's contents are uninitialised, so it is filled with transparent first to
        // keep the corners outside the drawing clear.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling maps the 32-unit grid onto the pixmap. At 24 pixels the factor is 0.75, so the
        // paper rectangle (9, 3, 14, 10) lands at (6.75, 2.25, 10.5, 7.5).
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon printerIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10)); // the paper going in
        p.setBrush(QColor(120, 130, 140));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2); // the body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 20, 16, 9)); // the printed page
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(QPointF(11, 23.5), QPointF(21, 23.5));
        p.drawLine(QPointF(11, 26), QPointF(19, 26));
        p.setBrush(QColor(90, 200, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    });
}

QIcon calculatorIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(90, 100, 120));
        p.drawRoundedRect(QRectF(6, 2, 20, 28), 3, 3);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(9, 5, 14, 6)); // the display
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The twelve keys step 5 units across and 4 down from (9, 14), and only the
                // bottom-right key, at row 3 and column 2, is orange.
                p.setBrush(row == 3 && column == 2 ? QColor(240, 160, 60) : QColor(235, 235, 235));
                p.drawRect(QRectF(9 + column * 5, 14 + row * 4, 3.5, 2.8));
            }
        }
    });
}

QIcon rosterIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 4, 26, 24), 2, 2); // the card
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 110, 170));
        p.drawEllipse(QPointF(11, 12), 3.5, 3.5);        // a head
        // drawChord takes angles in sixteenths of a degree, so 180 * 16 is a half turn
        // counter-clockwise from three o'clock, which is the upper half of the 12 × 10 rectangle.
        p.drawChord(QRectF(5, 15, 12, 10), 0, 180 * 16); // shoulders
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        for (const double y : {10.0, 15.0, 20.0})
            p.drawLine(QPointF(19, y), QPointF(26, y)); // the lines of the list
    });
}

} // namespace quorvel
