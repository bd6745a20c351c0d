#include "common/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace quorvel::numbers {

namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

qsizetype skipBlanks(QStringView text, qsizetype i)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// The decimal number literal that starts at text[from], as ASCII, and where it ends.
// An exponent counts only when digits follow its "e"; a literal needs a digit before or
// after the point.
struct Literal
{
    std::string ascii;
    qsizetype end = 0;
    bool found = false;
};

Literal scanLiteral(QStringView text, qsizetype from)
{
    Literal literal;
    qsizetype i = from;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            literal.ascii += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        literal.ascii += static_cast<char>(text[i].unicode());
        digits = true;
        ++i;
    }
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        std::string fraction;
        while (j < text.size() && isDigit(text[j])) {
            fraction += static_cast<char>(text[j].unicode());
            ++j;
        }
        if (digits || !fraction.empty()) {
            literal.ascii += '.';
            literal.ascii += fraction;
            digits = true;
            i = j;
        }
    }
    if (!digits)
        return literal;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            exponent += static_cast<char>(text[j].unicode());
            ++j;
        }
        const qsizetype exponentDigits = j;
        while (j < text.size() && isDigit(text[j])) {
            exponent += static_cast<char>(text[j].unicode());
            ++j;
        }
        if (j > exponentDigits) {
            literal.ascii += exponent;
            i = j;
        }
    }
    literal.end = i;
    literal.found = true;
    return literal;
}

// from_chars is locale-independent; it leaves the value alone when out of range, so an
// overflow becomes infinity and an underflow zero, as strtod gives them.
double literalValue(const std::string &ascii)
{
    const bool negative = !ascii.empty() && ascii.front() == '-';
    const char *first = ascii.data() + (negative ? 1 : 0);
    const char *last = ascii.data() + ascii.size();
    double value = 0.0;
    const std::errc error = std::from_chars(first, last, value, std::chars_format::general).ec;
    if (error == std::errc::result_out_of_range) {
        // The decimal magnitude of the leading nonzero digit tells overflow from underflow.
        long long integerDigits = 0;
        long long leadingZeros = 0;
        bool afterPoint = false;
        bool seenNonZero = false;
        const char *p = first;
        for (; p != last && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                afterPoint = true;
                continue;
            }
            if (!afterPoint)
                ++integerDigits;
            if (*p != '0')
                seenNonZero = true;
            else if (!seenNonZero)
                ++leadingZeros;
        }
        long long exponent = 0;
        if (p != last) {
            const char *digits = p + 1;
            const bool negativeExponent = *digits == '-';
            if (*digits == '+' || *digits == '-')
                ++digits;
            // No double is near such an exponent; the limit keeps the sum below from overflowing.
            constexpr long long exponentLimit = std::numeric_limits<int>::max();
            if (std::from_chars(digits, last, exponent).ec != std::errc() || exponent > exponentLimit)
                exponent = exponentLimit;
            if (negativeExponent)
                exponent = -exponent;
        }
        const bool overflow = seenNonZero && integerDigits - leadingZeros + exponent > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace

QString toHalfWidth(QStringView text)
{
    QString result = text.toString();
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(static_cast<char16_t>(u - 0xFEE0));
        else if (u == 0x3000)
            c = QChar(u' ');
    }
    return result;
}

double textToNumber(QStringView text)
{
    const QString half = toHalfWidth(text);
    const Literal literal = scanLiteral(half, skipBlanks(half, 0));
    return literal.found ? literalValue(literal.ascii) : 0.0;
}

qint64 textToInteger(QStringView text)
{
    const QString half = toHalfWidth(text);
    qsizetype i = skipBlanks(half, 0);
    bool negative = false;
    if (i < half.size() && (half[i] == u'+' || half[i] == u'-')) {
        negative = half[i] == u'-';
        ++i;
    }
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < half.size() && isDigit(half[i]); ++i) {
        const int digit = half[i].unicode() - u'0';
        // Accumulate towards the sign so that the most negative value fits.
        if (negative) {
            if (value < (min + digit) / 10)
                return min;
            value = value * 10 - digit;
        } else {
            if (value > (max - digit) / 10)
                return max;
            value = value * 10 + digit;
        }
    }
    return value;
}

bool isNumberLiteral(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const Literal literal = scanLiteral(trimmed, 0);
    return literal.found && literal.end == trimmed.size();
}

bool isWholeNumberLiteral(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        ++i;
    if (i == trimmed.size())
        return false;
    for (; i < trimmed.size(); ++i) {
        if (!isDigit(trimmed[i]))
            return false;
    }
    return true;
}

namespace {

// to_chars with a precision formats exactly as printf's "%.Ng" in the C locale.
std::string_view formatGeneral(double value, int precision, NumberText &buffer)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, precision);
    if (error != std::errc())
        return {};
    return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

QString asciiToQString(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

namespace {

// Whole numbers below 10^digits print as their digits under "%.<digits>g": formatted as integers,
// which is several times faster, and most hours, pieces and days are whole.
std::optional<std::string_view> wholeNumberText(double value, int digits, NumberText &buffer)
{
    double limit = 1.0;
    for (int i = 0; i < digits; ++i)
        limit *= 10.0;
    if (!(std::fabs(value) < limit) || value != std::trunc(value) || (value == 0.0 && std::signbit(value)))
        return std::nullopt;
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<long long>(value));
    if (error != std::errc())
        return std::nullopt;
    return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

} // namespace

std::string_view formatDoubleAscii(double value, NumberText &buffer)
{
    if (const auto whole = wholeNumberText(value, 13, buffer))
        return *whole;
    return formatGeneral(value, 13, buffer);
}

std::string_view formatSingleAscii(double value, NumberText &buffer)
{
    if (const auto whole = wholeNumberText(value, 6, buffer))
        return *whole;
    return formatGeneral(value, 6, buffer);
}

std::string_view formatIntegerAscii(qint64 value, NumberText &buffer)
{
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc())
        return {};
    return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

QString formatDouble(double value)
{
    NumberText buffer;
    return asciiToQString(formatDoubleAscii(value, buffer));
}

QString formatSingle(double value)
{
    NumberText buffer;
    return asciiToQString(formatSingleAscii(value, buffer));
}

QString formatInteger(qint64 value)
{
    NumberText buffer;
    return asciiToQString(formatIntegerAscii(value, buffer));
}

std::optional<double> typedNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!numbers::isNumberLiteral(trimmed))
        return std::nullopt;
    const double value = trimmed.toDouble();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> typedWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!numbers::isWholeNumberLiteral(trimmed))
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace quorvel::numbers
