#pragma once

#include <QDialog>

class QLineEdit;

namespace quorvel {

struct AppContext;
class DateBoxesWidget;

// "添加员工考勤信息": an employee enters the sheet with a first record. Stays open, so that
// several employees can be entered one after the other.
class AddEmployeeWindow : public QDialog
{
    Q_OBJECT

public:
    AddEmployeeWindow(AppContext &ctx, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void add();

    AppContext &m_ctx;
    QLineEdit *m_name;
    DateBoxesWidget *m_date;
    QLineEdit *m_regular;
    QLineEdit *m_overtime;
    QLineEdit *m_pieces;
    QLineEdit *m_absent;
    QLineEdit *m_late;
    QLineEdit *m_leave;
    QObject *m_enterDownIn = nullptr;
};

} // namespace quorvel
