/*
 * A push button that paints its current colour as a swatch and opens QColorDialog when clicked. A
 * valid choice goes through pick, which stores the colour and emits colourPicked; setColour only
 * stores it and repaints.
 */
#include "workbench/ColourPickerWidget.h"

#include <QColorDialog>
#include <QPainter>

namespace quorvel {

namespace {

QColor toQColor(Colour colour)
{
    // Colour keeps red in the lowest byte, green in the next and blue in the third: 0x563412
    // becomes red 0x12, green 0x34, blue 0x56.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

Colour fromQColor(const QColor &colour)
{
    return Colour(colour.red()) | (Colour(colour.green()) << 8) | (Colour(colour.blue()) << 16);
}

} // namespace

ColourPickerWidget::ColourPickerWidget(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(toQColor(m_colour), this);
        // getColor returns an invalid colour on cancel, so cancelling emits nothing.
        if (chosen.isValid())
            pick(fromQColor(chosen));
    });
}

void ColourPickerWidget::setColour(Colour colour)
{
    // Bits above the three colour bytes are dropped, so colourPicked carries at most 0xFFFFFF.
    m_colour = colour & 0xFFFFFFu;
    update();
}

void ColourPickerWidget::pick(Colour colour)
{
    setColour(colour);
    Q_EMIT colourPicked(m_colour);
}

void ColourPickerWidget::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    painter.fillRect(swatch, toQColor(m_colour));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace quorvel
