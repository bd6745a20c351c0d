/*
 * Builds a form for one worker's fields. Given a worker, it keeps its own copy of that worker and
 * fills the boxes from it; without one, the boxes start blank and the date starts at the given
 * day. After the dialog is accepted, the caller reads fields() for a new worker or changes() for
 * what differs from the kept copy.
 */
#include "roster/WorkerDialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quorvel {

namespace {

// Creates a line edit owned by the parent, holding the given text and carrying a fixed object name
// so it can be looked up by that name.
QLineEdit *box(const QString &name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// m_worker takes a copy of *worker, so changes() compares against the values at opening rather
// than whatever the pointed-to worker holds later.
WorkerDialog::WorkerDialog(const roster::Worker *worker, const QDate &today, QWidget *parent)
    : QDialog(parent), m_worker(worker ? std::optional<roster::Worker>(*worker) : std::nullopt),
      m_name(box(QStringLiteral("姓名框"), worker ? worker->name : QString(), this)),
      m_number(box(QStringLiteral("工号框"), worker ? worker->number : QString(), this)),
      m_team(box(QStringLiteral("班组框"), worker ? worker->team : QString(), this)), m_hired(new QDateEdit(this)),
      m_card(box(QStringLiteral("卡号框"), worker ? worker->card : QString(), this)),
      m_note(box(QStringLiteral("备注框"), worker ? worker->note : QString(), this))
{
    setWindowTitle(worker ? QStringLiteral("修改员工") : QStringLiteral("添加员工"));
    m_hired->setObjectName(QStringLiteral("入职日期框"));
    m_hired->setCalendarPopup(true);
    m_hired->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A changed worker keeps its stored hiring date; a new one starts at the given day.
    m_hired->setDate(worker ? worker->hired : today);
    // The name changes through 改名, which renames the worker's records as well.
    m_name->setReadOnly(worker != nullptr);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("姓名："), m_name);
    form->addRow(QStringLiteral("工号："), m_number);
    form->addRow(QStringLiteral("班组："), m_team);
    form->addRow(QStringLiteral("入职日期："), m_hired);
    form->addRow(QStringLiteral("考勤卡号："), m_card);
    form->addRow(QStringLiteral("备注："), m_note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Accept and reject end exec(), so the caller reads fields() or changes() only after the user
    // has confirmed.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(320);
}

roster::WorkerFields WorkerDialog::fields() const
{
    roster::WorkerFields fields;
    // Every text is trimmed, so spaces typed around a value never reach the roster; the name is
    // read even when its box is read-only.
    fields.name = m_name->text().trimmed();
    fields.number = m_number->text().trimmed();
    fields.team = m_team->text().trimmed();
    fields.hired = m_hired->date();
    fields.card = m_card->text().trimmed();
    fields.note = m_note->text().trimmed();
    return fields;
}

roster::WorkerChanges WorkerDialog::changes() const
{
    roster::WorkerChanges changes;
    // With no worker, every field of the returned changes stays unset.
    if (!m_worker)
        return changes;
    // Each trimmed box is compared with the kept worker, and only differing fields are set. For
    // example, a stored team "一班" typed as " 一班 " trims back to equal and stays unset, while "二班"
    // sets team to "二班". The name is never compared.
    const roster::WorkerFields typed = fields();
    if (typed.number != m_worker->number)
        changes.number = typed.number;
    if (typed.team != m_worker->team)
        changes.team = typed.team;
    if (typed.hired != m_worker->hired)
        changes.hired = typed.hired;
    if (typed.card != m_worker->card)
        changes.card = typed.card;
    if (typed.note != m_worker->note)
        changes.note = typed.note;
    return changes;
}

} // namespace quorvel
