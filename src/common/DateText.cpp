#include "common/DateText.h"

namespace quorvel {

QString dateText(int year, int month, int day)
{
    return QString::number(year) + u'年' + QString::number(month) + u'月' + QString::number(day) + u'日';
}

} // namespace quorvel
