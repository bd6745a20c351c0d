#pragma once

#include <array>
#include <optional>

#include <QDate>
#include <QDialog>

#include "calendar/DayTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quorvel {

struct AppContext;

// "工作日历": a month of the book's calendar coloured by day type, with a legend; the clerk
// changes any day's type, imports a year's notice, and sets the book's working week and pay
// period.
class CalendarWindow : public QDialog
{
    Q_OBJECT

public:
    CalendarWindow(AppContext &ctx, QWidget *parent);

    // The month shown.
    void showMonth(int year, int month);
    // The date of a cell of the month grid; invalid for a cell outside the month.
    QDate dateAt(int row, int column) const;

    QTableWidget *monthGrid() const { return m_grid; }
    QSpinBox *yearBox() const { return m_year; }
    QSpinBox *monthBox() const { return m_month; }
    QLabel *noteLabel() const { return m_note; }
    QLabel *chosenLabel() const { return m_chosen; }
    QComboBox *typeBox() const { return m_type; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *importButton() const { return m_import; }
    QCheckBox *weekBox(int dayOfWeek) const { return m_week[static_cast<size_t>(dayOfWeek - 1)]; }
    QComboBox *payPeriodBox() const { return m_payPeriod; }
    QPushButton *saveButton() const { return m_save; }

private:
    void refresh();
    void selectionChanged();
    void applyType();
    void importYear();
    void saveSettings();
    void loadSettings();
    QDate selectedDate() const;

    AppContext &m_ctx;
    QSpinBox *m_year;
    QSpinBox *m_month;
    QLabel *m_note;
    QTableWidget *m_grid;
    QLabel *m_chosen;
    QComboBox *m_type;
    QPushButton *m_apply;
    QPushButton *m_import;
    std::array<QCheckBox *, 7> m_week{};
    QComboBox *m_payPeriod;
    QPushButton *m_save;
    std::optional<calendar::DayCalendar> m_days;
    QDate m_firstShown; // the date of the grid's first cell
};

} // namespace quorvel
