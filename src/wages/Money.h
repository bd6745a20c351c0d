#pragma once

#include <optional>

#include <QString>

namespace quorvel {

class IniFile;

// Money as it is paid: amounts rounded to a unit the user chooses, and written out in capital
// numerals as on a payslip or a cheque.
namespace wages {

// "金额取整": no rounding (the figures as computed), or to the 分, 角 or 元.
enum class MoneyRounding { None, Fen, Jiao, Yuan };

inline constexpr MoneyRounding allRoundings[] = {MoneyRounding::None, MoneyRounding::Fen, MoneyRounding::Jiao,
                                                 MoneyRounding::Yuan};

// "不取整", "分", "角", "元": what the window shows and kqbpz.ini keeps.
QString roundingName(MoneyRounding rounding);
std::optional<MoneyRounding> roundingFromName(const QString &name);
// "none", "fen", "jiao", "yuan", for the command line.
QString roundingOption(MoneyRounding rounding);
std::optional<MoneyRounding> roundingFromOption(const QString &option);

// The choice kept in kqbpz.ini; none where the file holds nothing or something else.
MoneyRounding readRounding(const IniFile &ini);
void saveRounding(const IniFile &ini, MoneyRounding rounding);

// The amount rounded half away from zero to `decimals` places (0 to 2), as a plain decimal
// text ("1345.13", "-28", "0.01", never "-0"). The digits rounded are those the wage table shows
// unrounded (13 significant digits): an amount is a product of typed decimals, and its binary
// form carries noise below them (2.675 is kept as 2.67499999…, 7.5 × 0.03 as 0.22499999…), which
// would otherwise round a shown 5 down. From 1000亿 on, an amount has more digits than the table
// shows, and is rounded at its 13th digit, as the table shows it. Nothing for an infinite or
// undefined amount.
std::optional<QString> roundedDecimal(double amount, int decimals);

// The amount as tables, slips and exports show it: to the unit it was rounded to, with its
// decimals kept ("77.50" and "121.00" to the 分, "77.5" to the 角, "78" to the 元); as computed
// ("%.13g") without rounding, or when it is not finite.
QString moneyText(double amount, MoneyRounding rounding);

// The amount rounded to the unit, as a number; unchanged with MoneyRounding::None or when it
// is not finite.
double roundMoney(double amount, MoneyRounding rounding);

// The amount to the 分 in capital numerals: "壹佰玖拾壹元贰角伍分", "壹拾元整" (整 where there are
// no 角 and 分), "负贰拾柒元伍角", "零元整". Empty for an amount that is not finite or of
// 一亿亿 (10^16) or more.
QString capitalAmount(double amount);

} // namespace wages
} // namespace quorvel
