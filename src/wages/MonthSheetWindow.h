#pragma once

#include <functional>

#include <QDialog>

class QComboBox;

namespace quorvel {

struct AppContext;

// "考勤月报": a year and a month in, the month sheet of the current sheet into the main grid.
class MonthSheetWindow : public QDialog
{
    Q_OBJECT

public:
    // shown runs after the sheet is in the grid (the main window turns its paper to landscape).
    MonthSheetWindow(AppContext &ctx, std::function<void()> shown, QWidget *parent);

    QComboBox *yearBox() const { return m_year; }
    QComboBox *monthBox() const { return m_month; }
    void showSheet();

private:
    AppContext &m_ctx;
    std::function<void()> m_shown;
    QComboBox *m_year;
    QComboBox *m_month;
};

} // namespace quorvel
