#pragma once

#include <QCalendarWidget>

namespace quorvel {

// The calendar that a date box pops up. Qt sizes its weeks for a Latin font; with a CJK font
// the sixth week falls below the edge, so this one asks for room for every row it shows.
class DateCalendarWidget : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit DateCalendarWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int missingHeight() const;
};

} // namespace quorvel
