#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace quorvel {

struct AppContext;

// "添加工时": the day's values added to all employees, to those selected in the list, or to one
// named employee. The last regular hours, overtime hours and pieces are remembered.
class AddHoursWindow : public QDialog
{
    Q_OBJECT

public:
    AddHoursWindow(AppContext &ctx, QWidget *parent);

private:
    void fill();
    void remember(const QLineEdit *box, const QString &text);
    void targetChanged(bool focusBox);
    void add();
    // The chosen date's day type beside the date (法定节假日, 休息日, …).
    void showDayType();

    AppContext &m_ctx;
    QTreeWidget *m_list;
    QDateEdit *m_date;
    QLabel *m_dayType;
    QLineEdit *m_regular;
    QLineEdit *m_overtime;
    QLineEdit *m_pieces;
    QLineEdit *m_absent;
    QLineEdit *m_late;
    QRadioButton *m_all;
    QRadioButton *m_selected;
    QRadioButton *m_named;
    QLineEdit *m_exclusion;
    QLineEdit *m_namedBox;
    // Set while the window fills its boxes, so that filling them writes nothing back.
    bool m_loading = false;
};

} // namespace quorvel
