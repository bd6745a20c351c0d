/*
 * Checks the money helpers. roundMoney must round half away from zero at the shown decimal,
 * moneyText must show an amount to its rounding unit, and capitalAmount must write amounts in
 * capital numerals. The rounding choice must round-trip through the ini configuration.
 * Parameterised cases are named from their own name field, and the looped cases print the amount
 * with each failure.
 */
#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "Workspace.h"
#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "wages/Money.h"

using namespace quorvel;
using namespace quorvel::test;
using wages::MoneyRounding;

namespace {

// One rounding case: an amount, the unit to round to and the text formatDouble is expected to give
// for the result.
struct RoundingCase
{
    const char *name;
    double amount;
    MoneyRounding rounding;
    const char *shown; // as the wage table shows the rounded amount
};

void PrintTo(const RoundingCase &c, std::ostream *os)
{
    *os << c.name;
}

class MoneyRoundingTest : public testing::TestWithParam<RoundingCase>
{
};

// The rounded double is compared as text, so binary noise below the shown digits cannot fail a
// case, while a wrong decimal at the shown place does.
TEST_P(MoneyRoundingTest, RoundsTheShownDecimalHalfAwayFromZero)
{
    const RoundingCase &c = GetParam();
    EXPECT_EQ(numbers::formatDouble(wages::roundMoney(c.amount, c.rounding)), QString::fromLatin1(c.shown));
}

// The name generator returns each case's name field, so names must be unique and contain only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyRoundingTest,
    testing::Values(RoundingCase{"half_fen_up", 1345.125, MoneyRounding::Fen, "1345.13"},
                    RoundingCase{"half_fen_of_nothing", 0.005, MoneyRounding::Fen, "0.01"},
                    // Kept as 2.67499999…: the 2.675 that was typed and shown is what is rounded.
                    RoundingCase{"typed_decimal_below_in_binary", 2.675, MoneyRounding::Fen, "2.68"},
                    // 7.5 minutes at 0.03 is 0.22499999… in binary and 0.225 in the table.
                    RoundingCase{"product_below_in_binary", 7.5 * 0.03, MoneyRounding::Fen, "0.23"},
                    RoundingCase{"product_with_noise_above", 0.1 * 3, MoneyRounding::Fen, "0.3"},
                    RoundingCase{"negative_to_yuan", -27.5, MoneyRounding::Yuan, "-28"},
                    RoundingCase{"negative_to_jiao", -27.55, MoneyRounding::Jiao, "-27.6"},
                    RoundingCase{"negative_half_fen", -0.005, MoneyRounding::Fen, "-0.01"},
                    RoundingCase{"small_negative_to_zero", -0.004, MoneyRounding::Fen, "0"},
                    RoundingCase{"below_half_to_jiao", 1345.149, MoneyRounding::Jiao, "1345.1"},
                    RoundingCase{"carry_through_nines", 999.995, MoneyRounding::Fen, "1000"},
                    RoundingCase{"carry_to_yuan", 9.5, MoneyRounding::Yuan, "10"},
                    RoundingCase{"whole_stays", 100, MoneyRounding::Fen, "100"},
                    RoundingCase{"tiny_with_exponent", 1e-05, MoneyRounding::Fen, "0"},
                    RoundingCase{"large_with_exponent", 1.2345678901235e+15, MoneyRounding::Yuan, "1.234567890124e+15"},
                    RoundingCase{"none_keeps_every_digit", 1345.125, MoneyRounding::None, "1345.125"},
                    RoundingCase{"none_keeps_a_third", 10.0 / 3.0, MoneyRounding::None, "3.333333333333"}),
    [](const testing::TestParamInfo<RoundingCase> &info) { return std::string(info.param.name); });

// Infinity and NaN pass through roundMoney unchanged, roundedDecimal gives no text for infinity,
// and a negative zero is written without its sign.
TEST(MoneyRounding, LeavesWhatIsNotANumber)
{
    EXPECT_TRUE(std::isinf(wages::roundMoney(std::numeric_limits<double>::infinity(), MoneyRounding::Fen)));
    EXPECT_TRUE(std::isnan(wages::roundMoney(std::numeric_limits<double>::quiet_NaN(), MoneyRounding::Yuan)));
    EXPECT_EQ(wages::roundedDecimal(std::numeric_limits<double>::infinity(), 2), std::nullopt);
    EXPECT_EQ(wages::roundedDecimal(-0.0, 2), QStringLiteral("0.00"));
    EXPECT_EQ(wages::roundedDecimal(191.25, 2), QStringLiteral("191.25"));
}

// An amount is shown to the unit it was rounded to, its decimals kept, so that a column of
// amounts lines up and reads as money; without rounding it is shown as computed.
TEST(Money, ShowsAnAmountToTheUnitItWasRoundedTo)
{
    // Unlike roundMoney's output, moneyText keeps trailing zeros up to the unit, for example 121
    // to the fen as 121.00, while None keeps the computed digits.
    const struct
    {
        double amount;
        MoneyRounding rounding;
        const char *shown;
    } cases[] = {
        {77.5, MoneyRounding::Fen, "77.50"},
        {121, MoneyRounding::Fen, "121.00"},
        {0, MoneyRounding::Fen, "0.00"},
        {-8.675, MoneyRounding::Fen, "-8.68"},
        {160.425, MoneyRounding::Fen, "160.43"},
        {121, MoneyRounding::Jiao, "121.0"},
        {11.25, MoneyRounding::Jiao, "11.3"},
        {77.5, MoneyRounding::Yuan, "78"},
        {77.5, MoneyRounding::None, "77.5"},
        {10.0 / 3, MoneyRounding::None, "3.333333333333"},
        {std::numeric_limits<double>::infinity(), MoneyRounding::Fen, "inf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wages::moneyText(c.amount, c.rounding), QString::fromLatin1(c.shown))
            << c.amount << " " << wages::roundingName(c.rounding).toStdString();
}

// An empty capital string marks an amount that cannot be written, such as NaN or 1e16.
struct CapitalCase
{
    double amount;
    const char16_t *capital;
};

// 0.005 comes out as 壹分, so the amount is rounded to the fen before it is written; a run of zeros
// inside the number is read as a single 零, as in 1001 and 10010.
TEST(MoneyRounding, WritesAmountsInCapitalNumerals)
{
    const CapitalCase cases[] = {
        {0, u"零元整"},
        {0.05, u"伍分"},
        {10, u"壹拾元整"},
        {100.5, u"壹佰元零伍角"},
        {1001, u"壹仟零壹元整"},
        {100000.1, u"壹拾万元零壹角"},
        {191.25, u"壹佰玖拾壹元贰角伍分"},
        {-27.5, u"负贰拾柒元伍角"},
        {1.05, u"壹元零伍分"},
        {0.005, u"壹分"},
        {10010, u"壹万零壹拾元整"},
        {100000001, u"壹亿零壹元整"},
        {1234567890.45, u"壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元零肆角伍分"},
        {1000100000000, u"壹万零壹亿元整"},
        {1e12, u"壹万亿元整"},
        {1e16, u""},
        {std::numeric_limits<double>::quiet_NaN(), u""},
    };
    for (const CapitalCase &c : cases)
        EXPECT_EQ(wages::capitalAmount(c.amount), QString::fromUtf16(c.capital)) << c.amount;
}

// A fresh ini reads as None. Each rounding must survive a save and read, and must also convert to
// an option and back.
TEST(MoneyRounding, ChoiceIsKeptInTheConfiguration)
{
    Workspace ws;
    const IniFile ini(ws.state.iniPath);
    EXPECT_EQ(wages::readRounding(ini), MoneyRounding::None);
    for (const MoneyRounding rounding : wages::allRoundings) {
        wages::saveRounding(ini, rounding);
        EXPECT_EQ(wages::readRounding(ini), rounding);
        EXPECT_EQ(wages::roundingFromOption(wages::roundingOption(rounding)), rounding);
    }
    // The last rounding saved in the loop is stored as the text 元.
    EXPECT_EQ(config::read(ini, config::moneyRounding), QStringLiteral("元"));
    // A value written by hand that means nothing is no rounding.
    config::write(ini, config::moneyRounding, QStringLiteral("毛"));
    EXPECT_EQ(wages::readRounding(ini), MoneyRounding::None);
    EXPECT_EQ(wages::roundingFromOption(QStringLiteral("cent")), std::nullopt);
}

} // namespace
