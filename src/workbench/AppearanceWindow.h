#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quorvel {

struct AppContext;
class ColourPickerWidget;

// "表格外观": the main grid's colours, header bands and line width, shown in the grid at once.
// "保存" also keeps them for the next start; "取消" and the close button keep them for this run.
class AppearanceWindow : public QDialog
{
    Q_OBJECT

public:
    AppearanceWindow(AppContext &ctx, QWidget *parent);

private:
    void save();

    AppContext &m_ctx;
    ColourPickerWidget *m_textColour;
    ColourPickerWidget *m_backColour;
    ColourPickerWidget *m_headerBackColour;
    ColourPickerWidget *m_lineColour;
    QCheckBox *m_headerRow;
    QCheckBox *m_headerColumn;
    QLineEdit *m_lineWidth;
};

} // namespace quorvel
