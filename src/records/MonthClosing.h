#pragma once

#include <optional>
#include <vector>

#include <QDate>

#include "common/Secret.h"
#include "db/ChangeHistory.h"

namespace quorvel {

struct AppContext;

// "结账" and "反结账": a closed month's records of the current sheet cannot be added, changed or
// deleted by any command until the month is reopened.
namespace records {

// The month proposed for closing: the one before today's.
history::YearMonth defaultMonthToClose(const QDate &today);

// Asks, then closes the month of the current sheet and says so. False when nothing changed.
bool closeMonth(AppContext &ctx, history::YearMonth month);

// Reopens the month of the current sheet once the password opens the book; a wrong password
// changes nothing and says so. False when nothing changed.
bool reopenMonth(AppContext &ctx, history::YearMonth month, const Secret &password);

// The current sheet's closed months, in order; nullopt when they cannot be read.
std::optional<std::vector<history::YearMonth>> closedMonthsOfSheet(AppContext &ctx);

} // namespace records
} // namespace quorvel
