#include "workbench/CellPropertiesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "workbench/CellProperties.h"
#include "workbench/ColourPickerWidget.h"

namespace quorvel {

CellPropertiesWindow::CellPropertiesWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_range(ctx.grid.selection())
{
    setWindowTitle(QStringLiteral("选中单元格属性"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(299, 204);

    auto label = [this](const QString &name, const QString &text, int x, int y, int w, int h) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, h);
    };
    auto picker = [this](const QString &name, int x, int y) {
        auto *p = new ColourPickerWidget(this);
        p->setObjectName(name);
        p->setGeometry(x, y, 64, 24);
        return p;
    };
    auto box = [this](const QString &name, const QString &text, int x, int w) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setGeometry(x, 73, w, 18);
        return b;
    };

    label(QStringLiteral("标签1"), QStringLiteral("背景颜色："), 15, 21, 62, 16);
    m_backColour = picker(QStringLiteral("颜色选择器1"), 77, 16);
    label(QStringLiteral("标签2"), QStringLiteral("文本颜色："), 152, 20, 62, 16);
    m_textColour = picker(QStringLiteral("颜色选择器2"), 214, 16);
    label(QStringLiteral("标签4"), QStringLiteral("字体大小："), 15, 48, 62, 16);
    m_fontHeight = new QComboBox(this);
    m_fontHeight->setObjectName(QStringLiteral("组合框1"));
    m_fontHeight->setEditable(true);
    m_fontHeight->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11")});
    m_fontHeight->setGeometry(77, 45, 56, 20);
    label(QStringLiteral("标签3"), QStringLiteral("字体："), 15, 73, 40, 18);
    m_bold = box(QStringLiteral("选择框1"), QStringLiteral("粗体"), 55, 48);
    m_italic = box(QStringLiteral("选择框2"), QStringLiteral("斜体"), 105, 48);
    m_underline = box(QStringLiteral("选择框3"), QStringLiteral("下划线"), 155, 56);
    m_strikeOut = box(QStringLiteral("选择框4"), QStringLiteral("删除线"), 218, 56);
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("按钮2"));
    closeButton->setGeometry(108, 114, 80, 32);

    // The window opens showing the focus cell; showing it changes no cell.
    const GridModel &grid = ctx.grid;
    const int row = grid.focusRow();
    const int column = grid.focusColumn();
    m_backColour->setColour(Colour(grid.backColour(row, column)));
    m_textColour->setColour(Colour(grid.textColour(row, column)));
    const workbench::StyleBoxes boxes = workbench::boxesForFlags(grid.fontStyle(row, column));
    m_bold->setChecked(boxes.bold);
    m_italic->setChecked(boxes.italic);
    m_underline->setChecked(boxes.underline);
    m_strikeOut->setChecked(boxes.strikeOut);
    m_fontHeight->setEditText(numbers::formatInteger(grid.fontSize(row, column)));

    connect(m_backColour, &ColourPickerWidget::colourPicked, this,
            [this](Colour colour) { m_ctx.grid.setBackColour(m_range, colour); });
    connect(m_textColour, &ColourPickerWidget::colourPicked, this,
            [this](Colour colour) { m_ctx.grid.setTextColour(m_range, colour); });
    // A chosen list item changes the edit text too; every intermediate typed text counts.
    connect(m_fontHeight, &QComboBox::editTextChanged, this,
            [this](const QString &text) { workbench::applyFontHeight(m_ctx.grid, m_range, text); });
    connect(m_fontHeight, &QComboBox::textActivated, this,
            [this](const QString &text) { workbench::applyFontHeight(m_ctx.grid, m_range, text); });
    for (QCheckBox *styleBox : {m_bold, m_italic, m_underline, m_strikeOut})
        connect(styleBox, &QCheckBox::clicked, this, &CellPropertiesWindow::applyStyle);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void CellPropertiesWindow::applyStyle()
{
    const int flags = workbench::flagsForBoxes(
        {m_bold->isChecked(), m_italic->isChecked(), m_underline->isChecked(), m_strikeOut->isChecked()});
    m_ctx.grid.setFontStyle(m_range, flags);
}

} // namespace quorvel
