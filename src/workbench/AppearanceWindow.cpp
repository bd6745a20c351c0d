/*
 * Builds a dialog of four colour pickers, two header check boxes and a line-width field, fills
 * them from workbench::currentAppearance, then wires each control straight to a GridModel setter
 * so each change shows in the grid at once. The controls are filled before any connection is made,
 * so filling them calls no setter. save reads the same controls back into a workbench::Appearance
 * and hands it to workbench::saveAppearance for the ini file. The grid needs nothing more at that
 * point, because each change already reached it when it was made.
 */
#include "workbench/AppearanceWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/IniFile.h"
#include "context/AppContext.h"
#include "grid/GridModel.h"
#include "workbench/Appearance.h"
#include "workbench/ColourPickerWidget.h"

namespace quorvel {

AppearanceWindow::AppearanceWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("表格外观"));
    // With WA_DeleteOnClose, closing the window from a button or the title bar destroys the
    // dialog, so a caller must not keep its pointer once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // A grid of label and control pairs: every text gets the room it needs on any font and scale.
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
        p->setMinimumSize(49, 22);
        form->addWidget(p, row, column);
        return p;
    };
    auto box = [this, form](const QString &name, const QString &text, int column) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(name);
        // Check boxes sit in row 2 and span two grid columns, so each one lines up under a
        // label-and-picker pair above it.
        form->addWidget(b, 2, column, 1, 2);
        return b;
    };

    label(QStringLiteral("标签1"), QStringLiteral("字体颜色："), 0, 0);
    m_textColour = picker(QStringLiteral("颜色_字颜色"), 0, 1);
    label(QStringLiteral("标签2"), QStringLiteral("背景颜色："), 0, 2);
    m_backColour = picker(QStringLiteral("颜色_背景"), 0, 3);
    label(QStringLiteral("标签3"), QStringLiteral("表头背景："), 1, 0);
    m_headerBackColour = picker(QStringLiteral("颜色_表头色"), 1, 1);
    label(QStringLiteral("标签4"), QStringLiteral("表格线色："), 1, 2);
    m_lineColour = picker(QStringLiteral("颜色_线色"), 1, 3);
    m_headerRow = box(QStringLiteral("选择框1"), QStringLiteral("显示上表头"), 0);
    m_headerColumn = box(QStringLiteral("选择框2"), QStringLiteral("显示左表头"), 2);
    label(QStringLiteral("标签5"), QStringLiteral("表格线宽度："), 3, 0);
    m_lineWidth = new QLineEdit(this);
    m_lineWidth->setObjectName(QStringLiteral("编辑框1"));
    // Caps the field at the width of five digits plus 16 pixels of room for the frame.
    m_lineWidth->setMaximumWidth(m_lineWidth->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    form->addWidget(m_lineWidth, 3, 1);
    auto *buttons = new QHBoxLayout;
    auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("按钮1"));
    saveButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("按钮2"));
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addSpacing(16);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    // Row 4 stays empty as a 12-pixel gap between the fields and the buttons in row 5.
    form->setRowMinimumHeight(4, 12);
    form->addLayout(buttons, 5, 0, 1, 4);
    // SetMinimumSize stops the user from shrinking the window below what the labels and controls
    // need.
    form->setSizeConstraint(QLayout::SetMinimumSize);

    // The window opens showing the grid as it is; showing it changes nothing.
    const workbench::Appearance now = workbench::currentAppearance(ctx.grid);
    m_headerBackColour->setColour(now.headerBackColour);
    m_backColour->setColour(now.backColour);
    m_textColour->setColour(now.textColour);
    m_lineColour->setColour(now.lineColour);
    m_lineWidth->setText(now.lineWidthText);
    m_headerRow->setChecked(now.headerRow);
    m_headerColumn->setChecked(now.headerColumn);

    GridModel &grid = ctx.grid;
    // colourPicked comes only from ColourPickerWidget::pick and not from setColour, so the
    // pre-fill above sends nothing to the grid.
    connect(m_textColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setGridTextColour);
    connect(m_backColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setGridBackColour);
    connect(m_headerBackColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setHeaderBackColour);
    connect(m_lineColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setGridLineColour);
    // clicked fires only on a user click and not on setChecked; a ticked box means one header row,
    // an unticked box means none.
    connect(m_headerRow, &QCheckBox::clicked, &grid, [&grid](bool ticked) { grid.setHeaderRowCount(ticked ? 1 : 0); });
    connect(m_headerColumn, &QCheckBox::clicked, &grid,
            [&grid](bool ticked) { grid.setHeaderColumnCount(ticked ? 1 : 0); });
    // textChanged also fires on setText, so this connection has to come after the pre-fill or
    // opening the window would reapply the width; each keystroke reaches applyLineWidth.
    connect(m_lineWidth, &QLineEdit::textChanged, &grid,
            [&grid](const QString &text) { workbench::applyLineWidth(grid, text); });
    connect(saveButton, &QPushButton::clicked, this, &AppearanceWindow::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

void AppearanceWindow::save()
{
    // Collects what the controls show now, which already matches the grid because every change was
    // applied when it was made.
    workbench::Appearance chosen;
    chosen.lineColour = m_lineColour->colour();
    chosen.headerBackColour = m_headerBackColour->colour();
    chosen.backColour = m_backColour->colour();
    chosen.textColour = m_textColour->colour();
    chosen.headerRow = m_headerRow->isChecked();
    chosen.headerColumn = m_headerColumn->isChecked();
    chosen.lineWidthText = m_lineWidth->text();
    workbench::saveAppearance(m_ctx.ini(), chosen);
    // Closing here also deletes the window.
    close();
}

} // namespace quorvel
