#pragma once

#include <QDialog>

#include <QPointer>

#include "config/IniFile.h"
#include "wages/WageComputation.h"

class QComboBox;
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
    QPointer<QDialog> m_payslipWindow;
};

} // namespace quorvel
