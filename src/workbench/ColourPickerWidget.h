#pragma once

#include <QPushButton>

#include "grid/GridModel.h"

namespace quorvel {

// A button that shows a colour and lets the user pick another in the platform's colour dialog.
class ColourPickerWidget : public QPushButton
{
    Q_OBJECT

public:
    explicit ColourPickerWidget(QWidget *parent = nullptr);

    Colour colour() const { return m_colour; }
    // Shows the colour without reporting a pick.
    void setColour(Colour colour);
    // Takes the colour as if the user had picked it in the dialog.
    void pick(Colour colour);

Q_SIGNALS:
    void colourPicked(quorvel::Colour colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Colour m_colour = 0;
};

} // namespace quorvel
