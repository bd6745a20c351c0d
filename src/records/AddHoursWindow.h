#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QEvent;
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

protected:
    bool event(QEvent *event) override;

private:
    // What the list of names was read from: the book's connection, the sheet, and how many rows
    // the connection had changed. Another book, another sheet or a write since means the names
    // may have changed.
    struct NamesSource
    {
        quint64 book = 0;
        bool open = false;
        QString sheet;
        qint64 changes = -1;
        QDate day; // with a roster the list holds the workers employed on the chosen day
        bool operator==(const NamesSource &) const = default;
    };
    NamesSource namesSource() const;
    // Reads the sheet's names again when they may have changed; the selected names stay selected.
    void refreshNames();
    void fill();
    void remember(const QLineEdit *box, const QString &text);
    void targetChanged(bool focusBox);
    // Selects the members of the chosen 班组 in the list, and the list as the target.
    void selectTeam(const QString &team);
    void add();
    // The chosen date's day type beside the date (法定节假日, 休息日, …).
    void showDayType();

    AppContext &m_ctx;
    QTreeWidget *m_list;
    QLabel *m_teamLabel;
    QComboBox *m_team;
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
    NamesSource m_namesSource;
    // Set while the window fills its boxes, so that filling them writes nothing back.
    bool m_loading = false;
};

} // namespace quorvel
