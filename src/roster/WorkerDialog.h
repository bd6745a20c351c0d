#pragma once

#include <QDialog>

#include "roster/RosterEdit.h"

class QDateEdit;
class QLineEdit;

namespace quorvel {

// The fields of one worker, to add ("添加员工") or change ("修改员工"). 姓名 changes only through
// 改名 (it renames the records too), so it is read-only when a worker is changed.
class WorkerDialog : public QDialog
{
    Q_OBJECT

public:
    // Without a worker: a new one, hired today.
    WorkerDialog(const roster::Worker *worker, const QDate &today, QWidget *parent);

    // What was typed, as a new worker's fields.
    roster::WorkerFields fields() const;
    // What differs from the worker shown: only the fields changed.
    roster::WorkerChanges changes() const;

    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *teamBox() const { return m_team; }
    QDateEdit *hiredBox() const { return m_hired; }
    QLineEdit *cardBox() const { return m_card; }
    QLineEdit *noteBox() const { return m_note; }

private:
    std::optional<roster::Worker> m_worker;
    QLineEdit *m_name;
    QLineEdit *m_number;
    QLineEdit *m_team;
    QDateEdit *m_hired;
    QLineEdit *m_card;
    QLineEdit *m_note;
};

} // namespace quorvel
