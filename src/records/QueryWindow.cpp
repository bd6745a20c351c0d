#include "records/QueryWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "common/Clock.h"
#include "records/AddHours.h"
#include "records/DateBoxesWidget.h"
#include "records/NameChoicesWidget.h"
#include "records/Query.h"

namespace quorvel {

QueryWindow::QueryWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_name(new QComboBox(this)), m_date(new DateBoxesWidget(this))
{
    setWindowTitle(QStringLiteral("查询员工考勤信息"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(459, 64);

    m_name->setObjectName(QStringLiteral("姓名框"));
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    // The roster's current workers (with a roster) and the sheet's employees to pick from, found
    // by any part of the name; any other name can still be typed.
    records::offerNameChoices(ctx, m_name);
    m_name->setMinimumWidth(m_name->sizeHint().width());

    auto *nameLabel = new QLabel(QStringLiteral("姓名："), this);
    nameLabel->setObjectName(QStringLiteral("标签1"));
    auto *dateLabel = new QLabel(QStringLiteral("查询日期："), this);
    dateLabel->setObjectName(QStringLiteral("标签6"));
    auto *query = new QPushButton(QStringLiteral("查询"), this);
    query->setObjectName(QStringLiteral("按钮1"));
    query->setAutoDefault(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name, 1);
    layout->addWidget(dateLabel);
    layout->addWidget(m_date);
    layout->addWidget(query);

    const QDate today = clock::today();
    m_date->setTexts(QString::number(today.year()), QString::number(today.month()), QString());

    connect(query, &QPushButton::clicked, this, &QueryWindow::runQuery);
}

void QueryWindow::placeOverParent()
{
    // The layout may have widened the window beyond its design size: place it as it will show.
    layout()->activate();
    if (const QWidget *main = parentWidget())
        move(records::queryWindowPosition(main->frameGeometry(), frameGeometry().size()));
}

void QueryWindow::runQuery()
{
    records::queryRecords(
        m_ctx, records::recordCondition(m_name->currentText(), m_date->year(), m_date->month(), m_date->day()));
}

} // namespace quorvel
