/*
 * Enlarges a calendar's size hints so that its inner table view has room for seven rows.
 */
#include "records/DateCalendarWidget.h"

#include <algorithm>

#include <QHeaderView>
#include <QTableView>

namespace quorvel {

namespace {

// The day names and six weeks.
constexpr int shownRows = 7;

} // namespace

DateCalendarWidget::DateCalendarWidget(QWidget *parent) : QCalendarWidget(parent) {}

// Takes the tallest of the first seven rows and the header's minimum section size, then adds the
// frame on both sides. With 24-pixel rows and a 1-pixel frame, 170 pixels are needed; against a
// view hint of 150, 20 are added. The result is never negative, and it is 0 when no table view is
// found.
int DateCalendarWidget::missingHeight() const
{
    const auto *view = findChild<QTableView *>();
    if (!view)
        return 0;
    int rowHeight = view->verticalHeader()->minimumSectionSize();
    for (int row = 0; row < shownRows && row < view->model()->rowCount(); ++row)
        rowHeight = std::max(rowHeight, static_cast<const QAbstractItemView *>(view)->sizeHintForRow(row));
    const int frame = 2 * view->frameWidth();
    const int needed = shownRows * rowHeight + frame;
    return std::max(0, needed - view->sizeHint().height());
}

QSize DateCalendarWidget::sizeHint() const
{
    return QCalendarWidget::sizeHint() + QSize(0, missingHeight());
}

QSize DateCalendarWidget::minimumSizeHint() const
{
    return QCalendarWidget::minimumSizeHint() + QSize(0, missingHeight());
}

} // namespace quorvel
