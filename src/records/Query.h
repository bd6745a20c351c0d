#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "db/RecordQuery.h"

namespace quorvel {

struct AppContext;

namespace records {

// The query window's condition: a part for each text that is not empty, as it stands.
RecordCondition recordCondition(const QString &name, const QString &year, const QString &month, const QString &day);

// Makes the condition's query the one the grid refreshes with, then shows its result; a roster
// worker's name also finds the records under the worker's former names dated up to each rename; a
// failing query shows an empty record view and stays the refresh query.
void queryRecords(AppContext &ctx, const RecordCondition &condition);

// Where the query window goes: laid over the bottom edge of the main window, centred. Both are
// outer frames in screen pixels.
QPoint queryWindowPosition(const QRect &mainFrame, const QSize &queryFrame);

inline constexpr int queryWindowOverlap = 70;

} // namespace records
} // namespace quorvel
