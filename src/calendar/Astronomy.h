#pragma once

#include <QDate>

// The two astronomical events the Chinese calendar rests on, computed to about a minute: the
// sun's apparent longitude (the solar terms, 清明 among them) and the new moon (the first day of
// every lunar month). Dates are civil dates in Beijing time (UTC+8), as the calendar counts them.
namespace quorvel::astronomy {

// The sun's apparent geocentric longitude in degrees [0, 360) at the moment given as a Julian
// day in Universal Time: VSOP87 (Bretagnon and Francou, 1988) truncated to its terms above
// 0.1″, with the FK5 correction, nutation in longitude and aberration (Meeus, Astronomical
// Algorithms, 2nd ed., ch. 25 and 32).
double apparentSolarLongitude(double julianDayUt);

// The Julian day (UT) at which the sun's apparent longitude reaches the given degrees within
// the Gregorian year; 0 for a year outside 1986..2200.
double solarTermMoment(int year, double longitude);

// The Beijing date of that moment; 清明 is solarTermDate(year, 15). Invalid outside 1986..2200.
QDate solarTermDate(int year, double longitude);

// The Beijing date of the new moon nearest the date (Meeus ch. 49; within a minute of a full
// lunar theory for every new moon of 2008..2100); invalid outside 1986..2200.
QDate newMoonNear(QDate date);

// TT − UT in seconds for the year (Espenak and Meeus's polynomials, 1986..2200).
double deltaTSeconds(double year);

// Converts a civil date and an hour of the day in Beijing time to a Julian day in UT, and back.
double julianDayUt(QDate beijingDate, double beijingHour = 0.0);
QDate beijingDate(double julianDayUt);

} // namespace quorvel::astronomy
