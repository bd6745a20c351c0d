#pragma once

#include <QWidget>

class QComboBox;

namespace quorvel {

// A year, a month and a day in three editable combo boxes (组合框_年, 组合框_月, 组合框_日),
// each followed by its unit. Their texts are read as they stand: nothing is normalised.
class DateBoxesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DateBoxesWidget(QWidget *parent = nullptr);

    QString year() const;
    QString month() const;
    QString day() const;
    void setTexts(const QString &year, const QString &month, const QString &day);

private:
    QComboBox *m_year;
    QComboBox *m_month;
    QComboBox *m_day;
};

} // namespace quorvel
