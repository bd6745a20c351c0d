#include "roster/FallbackRates.h"

#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"

namespace quorvel::roster {

AllRates fallbackRates(const IniFile &ini)
{
    AllRates rates{};
    const config::Key *keys[] = {&config::regularRate,   &config::overtimeRate,  &config::pieceRate,
                                 &config::piecesPerUnit, &config::lateDeduction, &config::absenceDeduction};
    for (int i = 0; i < 6; ++i)
        rates[static_cast<size_t>(i)] = numbers::typedNumber(config::read(ini, *keys[i])).value_or(0);
    return rates;
}

} // namespace quorvel::roster
