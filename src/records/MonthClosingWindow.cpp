/*
 * A dialog that picks a year and month, closes or reopens it through closeMonth and reopenMonth,
 * and lists the sheet's closed months below. The proposed month is the one before today. After
 * each button the list is read again, whatever the command did, so it always shows the stored
 * state. The typed password is taken out of its box before the reopen is tried.
 */
#include "records/MonthClosingWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include "common/Clock.h"
#include "common/Secret.h"
#include "records/MonthClosing.h"
#include "sheets/PasswordBoxWidget.h"

namespace quorvel {

MonthClosingWindow::MonthClosingWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_year(new QSpinBox(this)), m_month(new QSpinBox(this)),
      m_password(new QLineEdit(this)), m_close(new QPushButton(QStringLiteral("结账"), this)),
      m_reopen(new QPushButton(QStringLiteral("反结账"), this)), m_closed(new QLabel(this))
{
    setWindowTitle(QStringLiteral("结账"));
    setAttribute(Qt::WA_DeleteOnClose);

    // Today 2025-01-20 proposes 2024年12月.
    const history::YearMonth proposed = records::defaultMonthToClose(clock::today());
    // Both ranges match the month check in closeMonth and reopenMonth.
    m_year->setRange(1, 9999);
    m_year->setValue(proposed.year);
    m_year->setSuffix(QStringLiteral("年"));
    m_month->setRange(1, 12);
    m_month->setValue(proposed.month);
    m_month->setSuffix(QStringLiteral("月"));
    makePasswordBox(m_password);
    m_password->setPlaceholderText(QStringLiteral("反结账须输入数据库密码"));
    // The hint shows whole: room for it and the box's frame.
    m_password->setMinimumWidth(m_password->fontMetrics().horizontalAdvance(m_password->placeholderText()) + 24);
    m_closed->setWordWrap(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("月份："), this), 0, 0);
    layout->addWidget(m_year, 0, 1);
    layout->addWidget(m_month, 0, 2);
    layout->addWidget(m_close, 0, 3);
    layout->addWidget(new QLabel(QStringLiteral("密码："), this), 1, 0);
    // The password box spans the year and month columns; both buttons sit in column 3 and the
    // closed-month list spans all four columns.
    layout->addWidget(m_password, 1, 1, 1, 2);
    layout->addWidget(m_reopen, 1, 3);
    layout->addWidget(m_closed, 2, 0, 1, 4);

    connect(m_close, &QPushButton::clicked, this, &MonthClosingWindow::closeChosenMonth);
    connect(m_reopen, &QPushButton::clicked, this, &MonthClosingWindow::reopenChosenMonth);
    // Read once here; afterwards only after each button press.
    showClosedMonths();
}

void MonthClosingWindow::showClosedMonths()
{
    const auto months = records::closedMonthsOfSheet(m_ctx);
    // nullopt means a failed read, while an empty list means no month is closed ("无").
    if (!months) {
        m_closed->setText(QStringLiteral("已结账的月份：无法读取"));
        return;
    }
    QStringList texts;
    for (const history::YearMonth &month : *months)
        texts.append(history::monthText(month));
    // Months are joined with 、, e.g. two closed months show as "已结账的月份：A、B".
    m_closed->setText(QStringLiteral("已结账的月份：") +
                      (texts.isEmpty() ? QStringLiteral("无") : texts.join(QStringLiteral("、"))));
}

void MonthClosingWindow::closeChosenMonth()
{
    records::closeMonth(m_ctx, {m_year->value(), m_month->value()});
    // closeMonth reports on its own; the result is not needed because the list is re-read either
    // way.
    showClosedMonths();
}

void MonthClosingWindow::reopenChosenMonth()
{
    QString typed = m_password->text();
    // The box is emptied before the check, so the password does not stay typed whether it was
    // right or wrong.
    m_password->clear();
    const Secret password = Secret::takeFrom(typed);
    records::reopenMonth(m_ctx, {m_year->value(), m_month->value()}, password);
    showClosedMonths();
}

} // namespace quorvel
