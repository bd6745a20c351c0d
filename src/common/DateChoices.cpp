#include "common/DateChoices.h"

#include "common/Clock.h"

namespace quorvel::datechoices {

namespace {

QStringList range(int first, int last)
{
    QStringList items{QString()};
    for (int n = first; n <= last; ++n)
        items.append(QString::number(n));
    return items;
}

} // namespace

QStringList years()
{
    const int year = clock::today().year();
    return range(year - yearsBefore, year + yearsAfter);
}

QStringList months()
{
    return range(1, 12);
}

QStringList days()
{
    return range(1, 31);
}

} // namespace quorvel::datechoices
