#pragma once

#include <optional>

#include <QString>

#include "roster/RosterEdit.h"

namespace quorvel {
class IniFile;
}

namespace quorvel::roster {

// The wage window's six rates as kqbpz.ini keeps them, and no monthly items: what a rate set's
// items not given fall back to. Nothing, with the problem ("kqbpz.ini 中的正班单价不是数字：abc"),
// when one of them is no finite number.
std::optional<AllRates> fallbackRates(const IniFile &ini, QString &problem);

} // namespace quorvel::roster
