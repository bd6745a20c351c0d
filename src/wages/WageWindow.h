#pragma once

#include <QDialog>

#include <QPointer>

#include "config/IniFile.h"
#include "wages/WageComputation.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvel {

struct AppContext;

// "计算工资": six rates, a period and the rounding of money in, the wage table of the current sheet
// into the main grid, or its payslips into a preview. The rates and the rounding are saved when the
// window goes away.
class WageWindow : public QDialog
{
    Q_OBJECT

public:
    WageWindow(AppContext &ctx, QWidget *parent);
    ~WageWindow() override;

    // The window of the payslips last shown, while it is open.
    QDialog *payslipWindow() const { return m_payslipWindow; }

private:
    // "计算"; true when the table is in the grid.
    bool compute();
    void printPayslips();
    // "工资图表": computes, then shows the table's chart in a window of its own.
    void showChart();
    wages::RateTexts rateTexts() const;
    RecordCondition period() const;
    wages::MoneyRounding rounding() const;
    // The rule chosen, kept in the book when changed, with the book's pay period; nothing, with
    // the reason shown, when it cannot be used.
    std::optional<wages::PayRules> rules();
    // Greys the rates the chosen rule does not use and says what the period and calendar mean.
    void ruleChanged();
    QString multipliersText() const;

    AppContext &m_ctx;
    // Kept apart from the context, which the main window may already have let go when its
    // child windows are destroyed.
    const IniFile m_ini;
    QComboBox *m_year;
    QComboBox *m_month;
    QComboBox *m_day;
    QComboBox *m_employee;
    QLineEdit *m_regular;
    QLineEdit *m_overtime;
    QLineEdit *m_piecesPerUnit;
    QLineEdit *m_piece;
    QLineEdit *m_absence;
    QLineEdit *m_late;
    QComboBox *m_rounding;
    QComboBox *m_rule;
    QLineEdit *m_workdayMultiplier;
    QLineEdit *m_restDayMultiplier;
    QLineEdit *m_holidayMultiplier;
    QLabel *m_multiplierProblem;
    QLabel *m_note;
    // The book's pay period when the window opened, for the note; computing reads it again.
    int m_payPeriodStart = 1;
    QPointer<QDialog> m_payslipWindow;
};

} // namespace quorvel
