#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>
#include <QStringView>

// The program's one way between numbers and their texts. Always C-locale, never the user's.
namespace quorvel::numbers {

// Full-width forms of ASCII characters (U+FF01..U+FF5E, and U+3000 as a blank) become ASCII.
QString toHalfWidth(QStringView text);

// The leading decimal number of the text (after blanks: optional sign, digits, point, digits,
// exponent), after full-width forms became ASCII; 0 when the text has none.
double textToNumber(QStringView text);

// The leading whole number of the text (optional sign and digits); 0 when there is none.
// Saturates at the limits of qint64.
qint64 textToInteger(QStringView text);

// True when the whole text, blanks trimmed, is a decimal number literal: optional sign,
// digits, optional point and digits, optional exponent. "", "abc", "8,5" and "1e" are not.
bool isNumberLiteral(QStringView text);

// True when the whole text, blanks trimmed, is a whole number (optional sign and digits).
bool isWholeNumberLiteral(QStringView text);

// A typed value as the number it is stored as: the whole text, blanks trimmed, must be a
// decimal number literal with a finite value. Anything else would make a statement fail.
std::optional<double> typedNumber(const QString &text);

// A typed year, month or day: a whole number, blanks trimmed, that fits in 64 bits.
std::optional<qint64> typedWholeNumber(const QString &text);

// "%.13g": at most 13 significant digits, no trailing zeros. inf, -inf and nan as such.
QString formatDouble(double value);

// "%.6g", for the single-precision columns of a sheet.
QString formatSingle(double value);

// Plain decimal digits.
QString formatInteger(qint64 value);

// Room for any text of the three functions above.
using NumberText = std::array<char, 32>;

// The same texts as formatDouble, formatSingle and formatInteger, as ASCII in the buffer: for
// writers of many fields that need no QString.
std::string_view formatDoubleAscii(double value, NumberText &buffer);
std::string_view formatSingleAscii(double value, NumberText &buffer);
std::string_view formatIntegerAscii(qint64 value, NumberText &buffer);

} // namespace quorvel::numbers
