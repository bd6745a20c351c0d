#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvel {

struct AppContext;

// "结账": a year and month of the current sheet to close ("结账"), or to reopen ("反结账") with the
// database password typed again; the sheet's closed months are listed.
class MonthClosingWindow : public QDialog
{
    Q_OBJECT

public:
    MonthClosingWindow(AppContext &ctx, QWidget *parent);

    QSpinBox *yearBox() const { return m_year; }
    QSpinBox *monthBox() const { return m_month; }
    QLineEdit *passwordBox() const { return m_password; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *reopenButton() const { return m_reopen; }
    QLabel *closedList() const { return m_closed; }

private:
    void showClosedMonths();
    void closeChosenMonth();
    void reopenChosenMonth();

    AppContext &m_ctx;
    QSpinBox *m_year;
    QSpinBox *m_month;
    QLineEdit *m_password;
    QPushButton *m_close;
    QPushButton *m_reopen;
    QLabel *m_closed;
};

} // namespace quorvel
