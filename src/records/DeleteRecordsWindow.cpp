#include "records/DeleteRecordsWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "common/Clock.h"
#include "records/AddHours.h"
#include "records/DateBoxesWidget.h"
#include "records/DeleteRecords.h"
#include "records/NameChoicesWidget.h"
#include "records/Query.h"

namespace quorvel {

DeleteRecordsWindow::DeleteRecordsWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_name(new QComboBox(this)), m_date(new DateBoxesWidget(this)),
      m_delete(new QPushButton(QStringLiteral("删除"), this))
{
    setWindowTitle(QStringLiteral("删除指定记录"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(465, 64);

    auto *nameLabel = new QLabel(QStringLiteral("姓名："), this);
    nameLabel->setObjectName(QStringLiteral("标签1"));
    m_name->setObjectName(QStringLiteral("姓名框"));
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    // The roster's current workers (with a roster) and the sheet's employees to pick from, found
    // by any part of the name; any other name can still be typed.
    records::offerNameChoices(ctx, m_name);
    m_name->setMinimumWidth(m_name->sizeHint().width());
    auto *dateLabel = new QLabel(QStringLiteral("指定日期："), this);
    dateLabel->setObjectName(QStringLiteral("标签6"));
    m_delete->setObjectName(QStringLiteral("按钮1"));

    // Tight enough to fit the window's 465 pixels.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name, 1);
    layout->addWidget(dateLabel);
    layout->addWidget(m_date);
    layout->addWidget(m_delete);

    // As opened the condition is the current year alone.
    m_date->setTexts(QString::number(clock::today().year()), QString(), QString());

    connect(m_delete, &QPushButton::clicked, this, &DeleteRecordsWindow::deleteMatching);
}

void DeleteRecordsWindow::deleteMatching()
{
    records::deleteMatchingRecords(
        m_ctx, records::recordCondition(m_name->currentText(), m_date->year(), m_date->month(), m_date->day()));
}

} // namespace quorvel
