/*
 * Rounds money amounts by working on their decimal digits rather than on the binary double, and
 * spells amounts in capital numerals. The roundingNames table ties each MoneyRounding to its shown
 * name, its command-line option and its number of decimals, and every lookup goes through it.
 * roundedDecimal formats the amount as text, splits it with digitsOf, rounds the digit string and
 * rebuilds a plain decimal. roundMoney, moneyText and capitalAmount all build on roundedDecimal,
 * and capitalAmount hands the whole-yuan digits to capitalWhole.
 */
#include "wages/Money.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"

namespace quorvel::wages {
namespace {

// One row of the rounding table; decimals is the number of places kept, and -1 means the amount
// stays as computed.
struct RoundingNames
{
    MoneyRounding rounding;
    const char16_t *name;
    const char16_t *option;
    int decimals;
};

constexpr RoundingNames roundingNames[] = {
    {MoneyRounding::None, u"不取整", u"none", -1},
    {MoneyRounding::Fen, u"分", u"fen", 2},
    {MoneyRounding::Jiao, u"角", u"jiao", 1},
    {MoneyRounding::Yuan, u"元", u"yuan", 0},
};

// A value not found in the table yields the first row, which means no rounding.
const RoundingNames &namesOf(MoneyRounding rounding)
{
    for (const RoundingNames &names : roundingNames) {
        if (names.rounding == rounding)
            return names;
    }
    return roundingNames[0];
}

// The digits of a decimal text ("-1.234e+15", "0.005") without sign and point, and the place of
// the point among them (digits before it).
struct Digits
{
    bool negative = false;
    std::string digits;
    long point = 0;
};

// Example: "-1.234e+15" gives negative, digits "1234" and point 1 + 15 = 16. The scan ends at e or
// E, whose remaining text is read as the exponent.
Digits digitsOf(std::string_view text)
{
    Digits d;
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        d.negative = text[at++] == '-';
    long exponent = 0;
    bool pointSeen = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            d.digits += c;
            if (!pointSeen)
                ++d.point;
        } else if (c == '.') {
            pointSeen = true;
        } else if (c == 'e' || c == 'E') {
            exponent = std::stol(std::string(text.substr(at + 1)));
            break;
        }
    }
    d.point += exponent;
    return d;
}

constexpr std::array<const char16_t *, 10> capitalDigits{u"零", u"壹", u"贰", u"叁", u"肆",
                                                         u"伍", u"陆", u"柒", u"捌", u"玖"};

// 1001 → 壹仟零壹, 100000 → 壹拾万, 100000001 → 壹亿零壹; at most 16 digits.
QString capitalWhole(const QString &digits)
{
    // These are the units within a group of four digits. Only groups up to the fourth get a name,
    // which is why the limit is 16 digits.
    static constexpr std::array<const char16_t *, 4> places{u"", u"拾", u"佰", u"仟"};
    QString text;
    bool zeroPending = false;
    bool groupHasDigit = false;
    const auto count = static_cast<int>(digits.size());
    // position counts places from the right. A zero only sets zeroPending, so a run of zeros
    // becomes one 零, and only when a non-zero digit follows.
    for (int i = 0; i < count; ++i) {
        const int position = count - 1 - i;
        const int digit = digits.at(i).unicode() - u'0';
        if (digit == 0) {
            zeroPending = !text.isEmpty();
        } else {
            if (zeroPending)
                text += QString::fromUtf16(u"零");
            zeroPending = false;
            groupHasDigit = true;
            text += QString::fromUtf16(capitalDigits[static_cast<size_t>(digit)]) +
                    QString::fromUtf16(places[static_cast<size_t>(position % 4)]);
        }
        if (position % 4 != 0)
            continue;
        // 万 after a group of 万 or of 万亿; 亿 after the 亿 group, also when only 万亿 has digits.
        const int group = position / 4;
        // Trace 10^12 (13 digits): 壹 at position 12 and 万 for group 3, then 亿 at position 8
        // because text is no longer empty, giving 壹万亿.
        if (group == 1 || group == 3) {
            if (groupHasDigit)
                text += QString::fromUtf16(u"万");
        } else if (group == 2 && !text.isEmpty()) {
            text += QString::fromUtf16(u"亿");
        }
        groupHasDigit = false;
    }
    return text;
}

} // namespace

QString roundingName(MoneyRounding rounding)
{
    return QString::fromUtf16(namesOf(rounding).name);
}

std::optional<MoneyRounding> roundingFromName(const QString &name)
{
    for (const RoundingNames &names : roundingNames) {
        if (name == QString::fromUtf16(names.name))
            return names.rounding;
    }
    return std::nullopt;
}

QString roundingOption(MoneyRounding rounding)
{
    return QString::fromUtf16(namesOf(rounding).option);
}

std::optional<MoneyRounding> roundingFromOption(const QString &option)
{
    for (const RoundingNames &names : roundingNames) {
        if (option == QString::fromUtf16(names.option))
            return names.rounding;
    }
    return std::nullopt;
}

MoneyRounding readRounding(const IniFile &ini)
{
    return roundingFromName(config::read(ini, config::moneyRounding)).value_or(MoneyRounding::None);
}

void saveRounding(const IniFile &ini, MoneyRounding rounding)
{
    config::write(ini, config::moneyRounding, roundingName(rounding));
}

std::optional<QString> roundedDecimal(double amount, int decimals)
{
    numbers::NumberText buffer{};
    const std::string_view shown = numbers::formatDoubleAscii(amount, buffer);
    if (shown.find_first_of("ni") != std::string_view::npos) // inf, nan
        return std::nullopt;
    Digits d = digitsOf(shown);
    // Zeros in front and behind, so that the point lies among the digits and one digit follows
    // the last one kept.
    if (d.point < 1) {
        // Example: "5e-05" gives digits "5" and point −4; five zeros go in front, giving "000005"
        // with point 1.
        d.digits.insert(0, static_cast<size_t>(1 - d.point), '0');
        d.point = 1;
    }
    const auto kept = static_cast<size_t>(d.point + decimals);
    // kept counts the digits up to the last decimal kept. The padding makes sure the deciding
    // digit at index kept exists.
    if (d.digits.size() < kept + 1)
        d.digits.resize(kept + 1, '0');
    // Trace 2.675 to two places: the digits are "2675", point 1 and kept 3. digits[3] is '5', so
    // "267" becomes "268", and the text is "2.68".
    const bool up = d.digits[kept] >= '5'; // half away from zero: the magnitude rounds up
    d.digits.resize(kept);
    // Trailing nines turn to zeros. If every digit was a nine, a 1 goes in front and the point
    // moves right. Trace 9.995: "999" becomes "1000" with point 2, shown as "10.00".
    if (up) {
        size_t i = kept;
        while (i > 0 && d.digits[i - 1] == '9')
            d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(0, 1, '1');
            ++d.point;
        } else {
            ++d.digits[i - 1];
        }
    }
    std::string whole = d.digits.substr(0, static_cast<size_t>(d.point));
    const std::string fraction = d.digits.substr(static_cast<size_t>(d.point));
    // Leading zeros from the padding go, but at least one digit stays, so 0.4 keeps its "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    // A result that rounds to zero loses its sign: -0.001 to two places gives "0.00".
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string text = d.negative && !zero ? "-" + whole : whole;
    if (!fraction.empty())
        text += "." + fraction;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double roundMoney(double amount, MoneyRounding rounding)
{
    // With no rounding the double is returned untouched. Otherwise the rounded text is parsed
    // back, and a non-finite amount, which has no text, comes back unchanged.
    const int decimals = namesOf(rounding).decimals;
    if (decimals < 0)
        return amount;
    const auto text = roundedDecimal(amount, decimals);
    return text ? text->toDouble() : amount;
}

QString moneyText(double amount, MoneyRounding rounding)
{
    const int decimals = namesOf(rounding).decimals;
    if (decimals >= 0) {
        if (const auto text = roundedDecimal(amount, decimals))
            return *text;
    }
    return numbers::formatDouble(amount);
}

QString capitalAmount(double amount)
{
    // Always rounded to the 分, so the text has a point followed by exactly two digits; the jiao
    // and fen reads below rely on that.
    const auto text = roundedDecimal(amount, 2);
    if (!text)
        return {};
    const bool negative = text->startsWith(QLatin1Char('-'));
    const QString digits = negative ? text->mid(1) : *text;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = digits.left(point);
    if (whole.size() > 16)
        return {};
    const int jiao = digits.at(point + 1).unicode() - u'0';
    const int fen = digits.at(point + 2).unicode() - u'0';
    // A whole part of "0" means no 元 part, so 0.5 gives just 伍角.
    const bool hasYuan = whole != QStringLiteral("0");

    QString capital = negative ? QString::fromUtf16(u"负") : QString();
    if (hasYuan)
        capital += capitalWhole(whole) + QString::fromUtf16(u"元");
    if (jiao == 0 && fen == 0)
        return capital + (hasYuan ? QString() : QString::fromUtf16(u"零元")) + QString::fromUtf16(u"整");
    if (jiao != 0) {
        // 壹佰元零伍角: a zero 元 digit is read out before the 角.
        if (hasYuan && whole.endsWith(QLatin1Char('0')))
            capital += QString::fromUtf16(u"零");
        capital += QString::fromUtf16(capitalDigits[static_cast<size_t>(jiao)]) + QString::fromUtf16(u"角");
    }
    if (fen != 0) {
        // Trace 100.05: 壹佰元, no 角, then 零 for the skipped 角 and 伍分, giving 壹佰元零伍分.
        if (hasYuan && jiao == 0)
            capital += QString::fromUtf16(u"零");
        capital += QString::fromUtf16(capitalDigits[static_cast<size_t>(fen)]) + QString::fromUtf16(u"分");
    }
    return capital;
}

} // namespace quorvel::wages
