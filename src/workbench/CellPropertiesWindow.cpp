/*
 * Shows the focus cell's background colour, text colour, font height and style, and applies each
 * edit at once to the selection captured when the dialog opened. The constructor fills the
 * controls from the focus cell before connecting any signal, so opening changes no cell. After
 * that, colour picks, font-height text and style-box clicks each call a GridModel setter on
 * m_range. applyStyle rebuilds the full flag set from all four boxes on every click.
 */
#include "workbench/CellPropertiesWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "workbench/CellProperties.h"
#include "workbench/ColourPickerWidget.h"

namespace quorvel {

// The selection is copied into m_range once, here; later selection changes in the grid do not move
// where this window's edits land.
CellPropertiesWindow::CellPropertiesWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_range(ctx.grid.selection())
{
    setWindowTitle(QStringLiteral("选中单元格属性"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Label and control pairs in a grid: every text gets the room it needs on any font and scale.
    auto *form = new QGridLayout(this);
    form->setHorizontalSpacing(6);
    auto label = [this, form](const QString &name, const QString &text, int row, int column) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        form->addWidget(l, row, column);
    };
    auto picker = [this, form](const QString &name, int row, int column) {
        auto *p = new ColourPickerWidget(this);
        p->setObjectName(name);
        p->setMinimumSize(64, 24);
        form->addWidget(p, row, column);
        return p;
    };
    auto *styles = new QHBoxLayout;
    auto box = [this, styles](const QString &name, const QString &text) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(name);
        styles->addWidget(b);
        return b;
    };

    label(QStringLiteral("标签1"), QStringLiteral("背景颜色："), 0, 0);
    m_backColour = picker(QStringLiteral("颜色选择器1"), 0, 1);
    label(QStringLiteral("标签2"), QStringLiteral("文本颜色："), 0, 2);
    m_textColour = picker(QStringLiteral("颜色选择器2"), 0, 3);
    label(QStringLiteral("标签4"), QStringLiteral("字体大小："), 1, 0);
    m_fontHeight = new QComboBox(this);
    m_fontHeight->setObjectName(QStringLiteral("组合框1"));
    m_fontHeight->setEditable(true);
    // The list offers 8 to 11; other heights can be typed because the box is editable.
    m_fontHeight->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11")});
    m_fontHeight->setMinimumContentsLength(3);
    m_fontHeight->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addWidget(m_fontHeight, 1, 1);
    label(QStringLiteral("标签3"), QStringLiteral("字体："), 2, 0);
    m_bold = box(QStringLiteral("选择框1"), QStringLiteral("粗体"));
    m_italic = box(QStringLiteral("选择框2"), QStringLiteral("斜体"));
    m_underline = box(QStringLiteral("选择框3"), QStringLiteral("下划线"));
    m_strikeOut = box(QStringLiteral("选择框4"), QStringLiteral("删除线"));
    styles->addStretch();
    form->addLayout(styles, 2, 1, 1, 3);
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("按钮2"));
    closeButton->setDefault(true);
    form->setRowMinimumHeight(3, 12);
    form->addWidget(closeButton, 4, 0, 1, 4, Qt::AlignHCenter);
    form->setSizeConstraint(QLayout::SetMinimumSize);

    // The window opens showing the focus cell; showing it changes no cell.
    const GridModel &grid = ctx.grid;
    // The values shown come from the focus cell only, even when the range covers cells with
    // different formats.
    const int row = grid.focusRow();
    const int column = grid.focusColumn();
    m_backColour->setColour(Colour(grid.backColour(row, column)));
    m_textColour->setColour(Colour(grid.textColour(row, column)));
    const workbench::StyleBoxes boxes = workbench::boxesForFlags(grid.fontStyle(row, column));
    m_bold->setChecked(boxes.bold);
    m_italic->setChecked(boxes.italic);
    m_underline->setChecked(boxes.underline);
    m_strikeOut->setChecked(boxes.strikeOut);
    // Set before the connections below, so this change of edit text reaches no slot.
    m_fontHeight->setEditText(numbers::formatInteger(grid.fontSize(row, column)));

    connect(m_backColour, &ColourPickerWidget::colourPicked, this,
            [this](Colour colour) { m_ctx.grid.setBackColour(m_range, colour); });
    connect(m_textColour, &ColourPickerWidget::colourPicked, this,
            [this](Colour colour) { m_ctx.grid.setTextColour(m_range, colour); });
    // A chosen list item changes the edit text too; every intermediate typed text counts.
    connect(m_fontHeight, &QComboBox::editTextChanged, this,
            [this](const QString &text) { workbench::applyFontHeight(m_ctx.grid, m_range, text); });
    // editTextChanged above applies the height as the user types, so typing "14" applies 1 and
    // then 14. textActivated also fires when the user picks the item already shown, which changes
    // no edit text.
    connect(m_fontHeight, &QComboBox::textActivated, this,
            [this](const QString &text) { workbench::applyFontHeight(m_ctx.grid, m_range, text); });
    for (QCheckBox *styleBox : {m_bold, m_italic, m_underline, m_strikeOut})
        connect(styleBox, &QCheckBox::clicked, this, &CellPropertiesWindow::applyStyle);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void CellPropertiesWindow::applyStyle()
{
    // Example: with bold and underline ticked, Bold | Underline is passed as the whole style for
    // the range.
    const int flags = workbench::flagsForBoxes(
        {m_bold->isChecked(), m_italic->isChecked(), m_underline->isChecked(), m_strikeOut->isChecked()});
    m_ctx.grid.setFontStyle(m_range, flags);
}

} // namespace quorvel
