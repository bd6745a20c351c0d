#pragma once

#include "roster/RosterEdit.h"

namespace quorvel {
class IniFile;
}

namespace quorvel::roster {

// The wage window's six rates as kqbpz.ini keeps them (a value that is no number counts as 0),
// and no monthly items: what a rate set's items not given fall back to.
AllRates fallbackRates(const IniFile &ini);

} // namespace quorvel::roster
