#include <clocale>
#include <cmath>
#include <limits>

#include <QLocale>

#include <gtest/gtest.h>

#include "common/Numbers.h"
#include "common/QStringPrinting.h"

using namespace quorvel::numbers;

namespace {

struct TextCase
{
    const char *name;
    const char16_t *text;
    double expected;
};

class TextToNumber : public testing::TestWithParam<TextCase>
{
};

TEST_P(TextToNumber, ReadsTheLeadingNumber)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(textToNumber(QString::fromUtf16(c.text)), c.expected) << c.name;
}

constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumber,
    testing::Values(TextCase{"fullWidth", u"８．５", 8.5}, TextCase{"fullWidthSpaceAndSign", u"\u3000－７", -7},
                    TextCase{"blanksExponentTrailingText", u"  -3.5e2abc", -350}, TextCase{"noNumber", u"abc", 0},
                    TextCase{"empty", u"", 0}, TextCase{"exponentWithoutDigits", u"1e", 1},
                    TextCase{"exponentSignWithoutDigits", u"2e+", 2}, TextCase{"signedExponent", u"1E+3x", 1000},
                    TextCase{"plusPointOnly", u"+.5", 0.5}, TextCase{"trailingPoint", u"5.", 5},
                    TextCase{"pointAlone", u".", 0}, TextCase{"signAlone", u"-", 0}, TextCase{"integer", u"42", 42},
                    TextCase{"commaIsNotAPoint", u"8,5", 8}, TextCase{"stopsAtSecondNumber", u"12 34", 12},
                    TextCase{"noInfinityWords", u"inf", 0}, TextCase{"noHex", u"0x10", 0},
                    TextCase{"overflow", u"1e999", infinity}, TextCase{"negativeOverflow", u"-123456e400", -infinity},
                    TextCase{"exponentAtTheLimitOf64Bits", u"1e9223372036854775807", infinity},
                    TextCase{"underflow", u"0.001e-999", 0}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(TextToInteger, ReadsTheLeadingWholeNumberAndSaturates)
{
    EXPECT_EQ(textToInteger(u"８"), 8);
    EXPECT_EQ(textToInteger(u" -12.7"), -12);
    EXPECT_EQ(textToInteger(u"+3abc"), 3);
    EXPECT_EQ(textToInteger(u"abc"), 0);
    EXPECT_EQ(textToInteger(u"99999999999999999999"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(textToInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(textToInteger(u"-99999999999999999999"), std::numeric_limits<qint64>::min());
}

TEST(NumberLiterals, AcceptOnlyAWholeNumberText)
{
    for (const char16_t *text : {u"8.5", u" -1e-3 ", u".5", u"5.", u"+7", u"1E10"})
        EXPECT_TRUE(isNumberLiteral(text)) << QString::fromUtf16(text).toStdString();
    for (const char16_t *text : {u"", u" ", u"abc", u"8,5", u"1e", u".", u"+", u"8.5x", u"８"})
        EXPECT_FALSE(isNumberLiteral(text)) << QString::fromUtf16(text).toStdString();

    for (const char16_t *text : {u"12", u" -3 ", u"+0"})
        EXPECT_TRUE(isWholeNumberLiteral(text)) << QString::fromUtf16(text).toStdString();
    for (const char16_t *text : {u"", u"+", u"1.0", u"1e3", u"12a"})
        EXPECT_FALSE(isWholeNumberLiteral(text)) << QString::fromUtf16(text).toStdString();
}

TEST(FormatNumbers, GeneralFormatWithoutTrailingZeros)
{
    EXPECT_EQ(formatDouble(1.0 / 3.0), u"0.3333333333333");
    EXPECT_EQ(formatDouble(8), u"8");
    EXPECT_EQ(formatDouble(7.5), u"7.5");
    EXPECT_EQ(formatDouble(0.1 + 0.2), u"0.3");
    EXPECT_EQ(formatDouble(-0.25), u"-0.25");
    EXPECT_EQ(formatDouble(1e20), u"1e+20");
    EXPECT_EQ(formatDouble(123456789012345.0), u"1.234567890123e+14");
    EXPECT_EQ(formatDouble(0.0001), u"0.0001");
    EXPECT_EQ(formatDouble(0.00001), u"1e-05");
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::infinity()), u"inf");
    EXPECT_EQ(formatDouble(-std::numeric_limits<double>::infinity()), u"-inf");
    EXPECT_EQ(formatDouble(std::nan("")), u"nan");
    EXPECT_EQ(formatDouble(-std::nan("")), u"nan");

    EXPECT_EQ(formatSingle(1.0 / 3.0), u"0.333333");
    EXPECT_EQ(formatSingle(1234567.0), u"1.23457e+06");
    EXPECT_EQ(formatSingle(8.5), u"8.5");

    // Whole numbers take a quicker way to the same text, up to where the exponent begins.
    EXPECT_EQ(formatDouble(9999999999999.0), u"9999999999999");
    EXPECT_EQ(formatDouble(1e13), u"1e+13");
    EXPECT_EQ(formatDouble(-9999999999999.0), u"-9999999999999");
    EXPECT_EQ(formatDouble(-0.0), u"-0");
    EXPECT_EQ(formatDouble(0.0), u"0");
    EXPECT_EQ(formatSingle(999999.0), u"999999");
    EXPECT_EQ(formatSingle(1e6), u"1e+06");
    EXPECT_EQ(formatSingle(-0.0), u"-0");

    EXPECT_EQ(formatInteger(-42), u"-42");
    EXPECT_EQ(formatInteger(std::numeric_limits<qint64>::max()), u"9223372036854775807");
}

TEST(FormatNumbers, IgnoreTheUsersLocale)
{
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Only where the machine has the locale; the Qt default above applies everywhere.
    const bool cLocaleChanged = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    EXPECT_EQ(formatDouble(7.5), u"7.5");
    EXPECT_EQ(formatSingle(1234.5), u"1234.5");
    EXPECT_EQ(textToNumber(u"7.5"), 7.5);
    EXPECT_EQ(textToNumber(u"7,5"), 7);

    if (cLocaleChanged)
        std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(savedLocale);
}

} // namespace
