#include "roster/RateSetDialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Numbers.h"

namespace quorvel {

RateSetDialog::RateSetDialog(const QString &ownerText, const QDate &from, const roster::AllRates &previous,
                             QWidget *parent)
    : QDialog(parent), m_from(new QDateEdit(from, this))
{
    setWindowTitle(QStringLiteral("添加工资标准"));
    m_from->setObjectName(QStringLiteral("起始日期框"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    auto *form = new QFormLayout;
    auto *owner = new QLabel(ownerText, this);
    owner->setObjectName(QStringLiteral("标签_对象"));
    form->addRow(QStringLiteral("对象："), owner);
    form->addRow(QStringLiteral("起始日期："), m_from);
    for (int i = 0; i < roster::rateItemCount; ++i) {
        const auto item = static_cast<roster::RateItem>(i);
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(roster::rateKey(item)));
        box->setPlaceholderText(numbers::formatDouble(previous[static_cast<size_t>(i)]));
        m_boxes[static_cast<size_t>(i)] = box;
        form->addRow(QString::fromUtf16(roster::rateTitle(item)) + QStringLiteral("："), box);
    }
    auto *hint = new QLabel(QStringLiteral("留空的项沿用此前的工资标准。"), this);
    hint->setObjectName(QStringLiteral("标签_提示"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QDate RateSetDialog::from() const
{
    return m_from->date();
}

std::optional<roster::GivenRates> RateSetDialog::given(QString &problem) const
{
    roster::GivenRates given{};
    for (int i = 0; i < roster::rateItemCount; ++i) {
        const QString typed = m_boxes[static_cast<size_t>(i)]->text().trimmed();
        if (typed.isEmpty())
            continue;
        const auto number = numbers::typedNumber(typed);
        if (!number) {
            problem = QString::fromUtf16(roster::rateTitle(static_cast<roster::RateItem>(i))) +
                      QStringLiteral("须为数字：") + typed;
            return std::nullopt;
        }
        given[static_cast<size_t>(i)] = *number;
    }
    return given;
}

} // namespace quorvel
