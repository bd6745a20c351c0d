#include "roster/FallbackRates.h"

#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"

namespace quorvel::roster {

std::optional<AllRates> fallbackRates(const IniFile &ini, QString &problem)
{
    AllRates rates{};
    const config::Key *keys[] = {&config::regularRate,   &config::overtimeRate,  &config::pieceRate,
                                 &config::piecesPerUnit, &config::lateDeduction, &config::absenceDeduction};
    for (int i = 0; i < 6; ++i) {
        const QString stored = config::read(ini, *keys[i]);
        const std::optional<double> value = numbers::typedNumber(stored);
        if (!value) {
            problem = QStringLiteral("kqbpz.ini 中的") + QString::fromUtf16(rateTitle(static_cast<RateItem>(i))) +
                      QStringLiteral("不是数字：") + stored;
            return std::nullopt;
        }
        rates[static_cast<size_t>(i)] = *value;
    }
    return rates;
}

} // namespace quorvel::roster
