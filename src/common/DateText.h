#pragma once

#include <QString>

namespace quorvel {

// 2012年11月9日: the numbers in decimal digits without leading zeros.
QString dateText(int year, int month, int day);

} // namespace quorvel
