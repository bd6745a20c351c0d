#pragma once

#include <QDate>
#include <QDateTime>

// The program's one source of today's date, so that tests can set the day.
namespace quorvel::clock {

QDate today();
QDateTime now();

// Fixes the date and time that today() and now() give; an invalid value returns to the system clock.
void setNow(const QDateTime &fixed);

} // namespace quorvel::clock
