/*
 * A small dialog that picks a year and month and produces the month report. Both combos are
 * editable and are preset from defaultPeriod for today. 生成 parses their text, passes it to
 * monthSheetIntoGrid and calls the shown callback only when the report reached the grid. The
 * dialog deletes itself when closed.
 */
#include "wages/MonthSheetWindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "common/Clock.h"
#include "common/DateChoices.h"
#include "common/Numbers.h"
#include "context/AppContext.h"
#include "wages/MonthSheet.h"
#include "wages/WageComputation.h"

namespace quorvel {

MonthSheetWindow::MonthSheetWindow(AppContext &ctx, std::function<void()> shown, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_shown(std::move(shown))
{
    setWindowTitle(QStringLiteral("考勤月报"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *rows = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    rows->addLayout(row);
    auto combo = [this, row](const QString &name, QStringList items) {
        // Empty entries are dropped from the choice lists, so the combos hold no blank item.
        items.removeAll(QString());
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        box->addItems(items);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row->addWidget(box);
        return box;
    };
    auto label = [this, row](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        row->addWidget(l);
    };
    label(QStringLiteral("标签_月份"), QStringLiteral("月份："));
    m_year = combo(QStringLiteral("组合框_年"), datechoices::years());
    label(QStringLiteral("标签_年"), QStringLiteral("年"));
    m_month = combo(QStringLiteral("组合框_月"), datechoices::months());
    label(QStringLiteral("标签_月"), QStringLiteral("月"));
    row->addStretch();

    row = new QHBoxLayout;
    rows->addSpacing(8);
    rows->addLayout(row);
    auto *showButton = new QPushButton(QStringLiteral("生成"), this);
    showButton->setObjectName(QStringLiteral("按钮_生成"));
    showButton->setDefault(true);
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("按钮_关闭"));
    row->addStretch();
    row->addWidget(showButton);
    row->addSpacing(24);
    row->addWidget(closeButton);
    row->addStretch();
    connect(showButton, &QPushButton::clicked, this, &MonthSheetWindow::showSheet);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Keeps the dialog no smaller than its layout while the combos resize to their contents.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);

    const auto [year, month] = wages::defaultPeriod(clock::today());
    m_year->setCurrentText(year);
    m_month->setCurrentText(month);
}

void MonthSheetWindow::showSheet()
{
    const auto year = numbers::typedWholeNumber(m_year->currentText());
    const auto month = numbers::typedWholeNumber(m_month->currentText());
    // Out of range: the core says so.
    const auto clamp = [](const std::optional<qint64> &value) {
        // A missing, non-positive or too-large value becomes 0, an invalid date part, so
        // monthSheetIntoGrid shows its warning.
        return value && *value > 0 && *value < 100000 ? static_cast<int>(*value) : 0;
    };
    // m_shown may be empty; it is called only when the report was shown.
    if (wages::monthSheetIntoGrid(m_ctx, clamp(year), clamp(month)) && m_shown)
        m_shown();
}

} // namespace quorvel
