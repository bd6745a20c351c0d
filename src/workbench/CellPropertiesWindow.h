#pragma once

#include <QDialog>

#include "grid/GridModel.h"

class QCheckBox;
class QComboBox;

namespace quorvel {

struct AppContext;
class ColourPickerWidget;

// "选中单元格属性": background and text colour, font height and font style of the cells that
// were selected when the window opened. Every change is applied at once; nothing is undone.
class CellPropertiesWindow : public QDialog
{
    Q_OBJECT

public:
    CellPropertiesWindow(AppContext &ctx, QWidget *parent);

    // The range the window formats, taken when it opened.
    CellRange savedRange() const { return m_range; }

private:
    void applyStyle();

    AppContext &m_ctx;
    const CellRange m_range;
    ColourPickerWidget *m_backColour;
    ColourPickerWidget *m_textColour;
    QComboBox *m_fontHeight;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QCheckBox *m_underline;
    QCheckBox *m_strikeOut;
};

} // namespace quorvel
