#include "workbench/AppearanceWindow.h"

#include <QCheckBox>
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
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(263, 208);

    auto label = [this](const QString &name, const QString &text, int x, int y, int w, int h) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, h);
    };
    auto picker = [this](const QString &name, int x, int y) {
        auto *p = new ColourPickerWidget(this);
        p->setObjectName(name);
        p->setGeometry(x, y, 49, 22);
        return p;
    };
    auto box = [this](const QString &name, const QString &text, int x) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setGeometry(x, 71, 88, 16);
        return b;
    };
    auto button = [this](const QString &name, const QString &text, int x) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(x, 127, 70, 30);
        return b;
    };

    label(QStringLiteral("标签1"), QStringLiteral("字体颜色："), 13, 14, 61, 22);
    m_textColour = picker(QStringLiteral("颜色_字颜色"), 74, 14);
    label(QStringLiteral("标签2"), QStringLiteral("背景颜色："), 133, 14, 61, 22);
    m_backColour = picker(QStringLiteral("颜色_背景"), 194, 14);
    label(QStringLiteral("标签3"), QStringLiteral("表头背景："), 13, 42, 61, 22);
    m_headerBackColour = picker(QStringLiteral("颜色_表头色"), 74, 42);
    label(QStringLiteral("标签4"), QStringLiteral("表格线色："), 133, 42, 61, 22);
    m_lineColour = picker(QStringLiteral("颜色_线色"), 194, 42);
    m_headerRow = box(QStringLiteral("选择框1"), QStringLiteral("显示上表头"), 13);
    m_headerColumn = box(QStringLiteral("选择框2"), QStringLiteral("显示左表头"), 106);
    label(QStringLiteral("标签5"), QStringLiteral("表格线宽度："), 14, 94, 74, 16);
    m_lineWidth = new QLineEdit(this);
    m_lineWidth->setObjectName(QStringLiteral("编辑框1"));
    m_lineWidth->setGeometry(88, 92, 40, 20);
    auto *saveButton = button(QStringLiteral("按钮1"), QStringLiteral("保存"), 51);
    auto *cancelButton = button(QStringLiteral("按钮2"), QStringLiteral("取消"), 141);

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
    connect(m_textColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setGridTextColour);
    connect(m_backColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setGridBackColour);
    connect(m_headerBackColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setHeaderBackColour);
    connect(m_lineColour, &ColourPickerWidget::colourPicked, &grid, &GridModel::setGridLineColour);
    connect(m_headerRow, &QCheckBox::clicked, &grid, [&grid](bool ticked) { grid.setHeaderRowCount(ticked ? 1 : 0); });
    connect(m_headerColumn, &QCheckBox::clicked, &grid,
            [&grid](bool ticked) { grid.setHeaderColumnCount(ticked ? 1 : 0); });
    connect(m_lineWidth, &QLineEdit::textChanged, &grid,
            [&grid](const QString &text) { workbench::applyLineWidth(grid, text); });
    connect(saveButton, &QPushButton::clicked, this, &AppearanceWindow::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

void AppearanceWindow::save()
{
    workbench::Appearance chosen;
    chosen.lineColour = m_lineColour->colour();
    chosen.headerBackColour = m_headerBackColour->colour();
    chosen.backColour = m_backColour->colour();
    chosen.textColour = m_textColour->colour();
    chosen.headerRow = m_headerRow->isChecked();
    chosen.headerColumn = m_headerColumn->isChecked();
    chosen.lineWidthText = m_lineWidth->text();
    workbench::saveAppearance(m_ctx.ini(), chosen);
    close();
}

} // namespace quorvel
