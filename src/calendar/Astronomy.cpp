#include "calendar/Astronomy.h"

#include <cmath>
#include <numbers>

namespace quorvel::astronomy {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double j2000 = 2451545.0;
constexpr double beijingOffsetDays = 8.0 / 24.0;
constexpr int firstYear = 1986;
constexpr int lastYear = 2200;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}

double normalised(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// One periodic term of VSOP87: amplitude (radians), phase (radians), frequency (radians per
// Julian millennium).
struct Term
{
    double amplitude;
    double phase;
    double frequency;
};

// The Earth's heliocentric longitude, VSOP87D, every term of L0 above 0.7e-6 radian and the
// larger ones of L1..L3; the rest move the sun by less than a minute of time.
constexpr Term earthL0[] = {
    {1.75347045673, 0.0, 0.0},
    {0.03341656456, 4.66925680417, 6283.07584999140},
    {0.00034894275, 4.62610241759, 12566.15169998280},
    {0.00003417571, 2.82886579606, 3.52311834900},
    {0.00003497056, 2.74411800971, 5753.38488489680},
    {0.00003135896, 3.62767041758, 77713.77146812050},
    {0.00002676218, 4.41808351397, 7860.41939243920},
    {0.00002342687, 6.13516237631, 3930.20969621960},
    {0.00001273166, 2.03709655772, 529.69096509460},
    {0.00001324292, 0.74246356352, 11506.76976979360},
    {0.00000901855, 2.04505443513, 26.29831979980},
    {0.00001199167, 1.10962944315, 1577.34354244780},
    {0.00000857223, 3.50849156957, 398.14900340820},
    {0.00000779786, 1.17882652114, 5223.69391980220},
    {0.00000990250, 5.23268129594, 5884.92684658320},
    {0.00000753141, 2.53339053818, 5507.55323866740},
    {0.00000505264, 4.58292563052, 18849.22754997420},
    {0.00000492379, 4.20506639861, 775.52261132400},
    {0.00000356655, 2.91954116867, 0.06731030280},
    {0.00000284125, 1.89869034186, 796.29800681640},
    {0.00000242810, 0.34481140906, 5486.77784317500},
    {0.00000317087, 5.84901952218, 11790.62908865880},
    {0.00000271039, 0.31488607649, 10977.07880469900},
    {0.00000206160, 4.80646606059, 2544.31441988340},
    {0.00000205385, 1.86947813692, 5573.14280143310},
    {0.00000202261, 2.45767795458, 6069.77675455340},
    {0.00000126184, 1.08302630210, 20.77539549240},
    {0.00000155516, 0.83306073807, 213.29909543800},
    {0.00000115132, 0.64544911683, 0.98032106820},
    {0.00000102851, 0.63599846727, 4694.00295470760},
    {0.00000101724, 4.26679821365, 7.11354700080},
    {0.00000099206, 6.20992940258, 2146.16541647520},
    {0.00000132212, 3.41118275555, 2942.46342329160},
    {0.00000097607, 0.68101272270, 155.42039943420},
    {0.00000085128, 1.29870743025, 6275.96230299060},
    {0.00000074651, 1.75508916159, 5088.62883976680},
    {0.00000101895, 0.97569221824, 15720.83878487840},
    {0.00000084711, 3.67080093025, 71430.69561812909},
    {0.00000073547, 4.67926565481, 801.82093112380},
    {0.00000073874, 3.50319443167, 3154.68708489560},
    {0.00000078756, 3.03698313141, 12036.46073488820},
    {0.00000079637, 1.80791330700, 17260.15465469040},
    {0.00000085803, 5.98322631256, 161000.68573767410},
};
constexpr Term earthL1[] = {
    {6283.31966747491, 0.0, 0.0},
    {0.00206058863, 2.67823455584, 6283.07584999140},
    {0.00004303430, 2.63512650414, 12566.15169998280},
    {0.00000425264, 1.59046980729, 3.52311834900},
    {0.00000108977, 2.96618001993, 1577.34354244780},
    {0.00000093478, 2.59212835365, 18849.22754997420},
    {0.00000119261, 5.79557487799, 26.29831979980},
    {0.00000072122, 1.13846158196, 529.69096509460},
    {0.00000067768, 1.87472304791, 398.14900340820},
    {0.00000067327, 4.40918235168, 5507.55323866740},
    {0.00000059027, 2.88797038460, 5223.69391980220},
    {0.00000055976, 2.17471680261, 155.42039943420},
};
constexpr Term earthL2[] = {
    {0.00052918870, 0.0, 0.0},
    {0.00008719837, 1.07209665242, 6283.07584999140},
    {0.00000309125, 0.86728818832, 12566.15169998280},
};
constexpr Term earthL3[] = {
    {0.00000289226, 5.84384198723, 6283.07584999140},
    {0.00000034955, 0.0, 0.0},
};

template <std::size_t N> double series(const Term (&terms)[N], double millennia)
{
    double sum = 0.0;
    for (const Term &term : terms)
        sum += term.amplitude * std::cos(term.phase + term.frequency * millennia);
    return sum;
}

double yearOf(double julianDay)
{
    return 2000.0 + (julianDay - j2000) / 365.25;
}

} // namespace

double deltaTSeconds(double year)
{
    // Espenak and Meeus (NASA, 2006): the polynomial of each span of years from 1986.
    if (year < 2005) {
        const double t = year - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * std::pow(t, 4) +
               0.00002373599 * std::pow(t, 5);
    }
    if (year < 2050) {
        const double t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (year - 1820) / 100;
    if (year < 2150)
        return -20 + 32 * u * u - 0.5628 * (2150 - year);
    return -20 + 32 * u * u;
}

double julianDayUt(QDate beijingDate, double beijingHour)
{
    // QDate's Julian day number names the day that begins at noon UT.
    return static_cast<double>(beijingDate.toJulianDay()) - 0.5 + (beijingHour / 24.0) - beijingOffsetDays;
}

QDate beijingDate(double julianDayUt)
{
    return QDate::fromJulianDay(static_cast<qint64>(std::floor(julianDayUt + 0.5 + beijingOffsetDays)));
}

double apparentSolarLongitude(double julianDayUt)
{
    const double jde = julianDayUt + deltaTSeconds(yearOf(julianDayUt)) / 86400.0;
    const double centuries = (jde - j2000) / 36525.0;
    const double millennia = centuries / 10.0;
    const double earth = series(earthL0, millennia) + series(earthL1, millennia) * millennia +
                         series(earthL2, millennia) * millennia * millennia +
                         series(earthL3, millennia) * millennia * millennia * millennia;
    double longitude = earth * 180.0 / pi + 180.0;
    // From the dynamical ecliptic of VSOP87 to FK5.
    longitude -= 0.09033 / 3600.0;
    // Nutation in longitude, its four largest terms (IAU 1980).
    const double node = radians(125.04452 - 1934.136261 * centuries);
    const double sunMean = radians(280.4665 + 36000.7698 * centuries);
    const double moonMean = radians(218.3165 + 481267.8813 * centuries);
    const double nutation = -17.20 * std::sin(node) - 1.32 * std::sin(2 * sunMean) - 0.23 * std::sin(2 * moonMean) +
                            0.21 * std::sin(2 * node);
    // Aberration: 20.4898″ divided by the distance in astronomical units.
    const double distance = 1.00014 - 0.01671 * std::cos(radians(357.52911 + 35999.05029 * centuries));
    longitude += nutation / 3600.0 - 20.4898 / 3600.0 / distance;
    return normalised(longitude);
}

double solarTermMoment(int year, double longitude)
{
    if (year < firstYear || year > lastYear)
        return 0.0;
    // The sun passes 0° about 20 March and moves a little less than a degree a day.
    const double march20 = julianDayUt(QDate(year, 3, 20), 12.0);
    const double guess = march20 + normalised(longitude) / 360.0 * 365.2422;
    // Bisection on the signed distance to the longitude, over ten days around the guess.
    double low = guess - 5.0;
    double high = guess + 5.0;
    const auto behind = [longitude](double jd) {
        const double d = normalised(apparentSolarLongitude(jd) - longitude + 180.0) - 180.0;
        return d < 0;
    };
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (behind(middle) ? low : high) = middle;
    }
    return high;
}

QDate solarTermDate(int year, double longitude)
{
    const double moment = solarTermMoment(year, longitude);
    return moment > 0 ? beijingDate(moment) : QDate();
}

namespace {

// The moment (Julian day, UT) of the new moon of lunation k (k = 0 at 6 January 2000).
double newMoonMoment(double k)
{
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    const double m = radians(2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3);
    const double mm = radians(201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4);
    const double f = radians(160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4);
    const double node = radians(124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3);
    using std::sin;
    jde += -0.40720 * sin(mm) + 0.17241 * e * sin(m) + 0.01608 * sin(2 * mm) + 0.01039 * sin(2 * f) +
           0.00739 * e * sin(mm - m) - 0.00514 * e * sin(mm + m) + 0.00208 * e * e * sin(2 * m) -
           0.00111 * sin(mm - 2 * f) - 0.00057 * sin(mm + 2 * f) + 0.00056 * e * sin(2 * mm + m) -
           0.00042 * sin(3 * mm) + 0.00042 * e * sin(m + 2 * f) + 0.00038 * e * sin(m - 2 * f) -
           0.00024 * e * sin(2 * mm - m) - 0.00017 * sin(node) - 0.00007 * sin(mm + 2 * m) +
           0.00004 * sin(2 * mm - 2 * f) + 0.00004 * sin(3 * m) + 0.00003 * sin(mm + m - 2 * f) +
           0.00003 * sin(2 * mm + 2 * f) - 0.00003 * sin(mm + m + 2 * f) + 0.00003 * sin(mm - m + 2 * f) -
           0.00002 * sin(mm - m - 2 * f) - 0.00002 * sin(3 * mm + m) + 0.00002 * sin(4 * mm);
    // The planetary arguments A1..A14.
    constexpr struct
    {
        double base;
        double perLunation;
        double coefficient;
    } planetary[] = {
        {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
        {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
        {207.14, 2.453732, 0.000060},  {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
        {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
        {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
    };
    bool first = true;
    for (const auto &argument : planetary) {
        const double angle = argument.base + argument.perLunation * k - (first ? 0.009173 * t2 : 0.0);
        jde += argument.coefficient * sin(radians(angle));
        first = false;
    }
    return jde - deltaTSeconds(yearOf(jde)) / 86400.0;
}

} // namespace

QDate newMoonNear(QDate date)
{
    if (!date.isValid() || date.year() < firstYear || date.year() > lastYear)
        return {};
    const double target = julianDayUt(date, 12.0);
    const double k = std::round((target - 2451550.09766) / 29.530588861);
    QDate nearest;
    qint64 nearestDistance = 0;
    for (double candidate = k - 1; candidate <= k + 1; candidate += 1) {
        const QDate day = beijingDate(newMoonMoment(candidate));
        const qint64 distance = std::abs(day.daysTo(date));
        if (!nearest.isValid() || distance < nearestDistance) {
            nearest = day;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace quorvel::astronomy
