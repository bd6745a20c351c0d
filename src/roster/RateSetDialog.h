#pragma once

#include <array>
#include <optional>

#include <QDialog>

#include "roster/RosterEdit.h"

class QDateEdit;
class QLabel;
class QLineEdit;

namespace quorvel {

// "添加工资标准": a rate set from its 起始日期 for one worker or one team. A box left empty keeps
// the value of the owner's previous set (else the wage window's rate), which the box shows greyed.
class RateSetDialog : public QDialog
{
    Q_OBJECT

public:
    // `previous`: the values an empty box stands for.
    RateSetDialog(const QString &ownerText, const QDate &from, const roster::AllRates &previous, QWidget *parent);

    QDate from() const;
    // The values typed; nothing, with the problem ("正班单价须为数字：abc"), when one is no number.
    std::optional<roster::GivenRates> given(QString &problem) const;

    QDateEdit *fromBox() const { return m_from; }
    QLineEdit *rateBox(roster::RateItem item) const { return m_boxes[static_cast<size_t>(item)]; }

private:
    QDateEdit *m_from;
    std::array<QLineEdit *, roster::rateItemCount> m_boxes{};
};

} // namespace quorvel
