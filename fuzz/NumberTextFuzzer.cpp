// Number and date texts. The input is read twice: as UTF-8 text for the readers (text to
// number, typed numbers, a workbook's numbers, date parts), and its first bytes as the bits of a
// double, a whole number and a date for the writers (and the rounding of money), whose texts
// must read back as what was written.

#include <climits>
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "common/DateText.h"
#include "common/Numbers.h"
#include "grid/GridExport.h"
#include "wages/Money.h"

using namespace quorvel;

namespace {

template <typename T> T bitsAt(const uint8_t *data, size_t size, size_t offset)
{
    unsigned char bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T) && offset + i < size; ++i)
        bytes[i] = data[offset + i];
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// The same text in full-width forms, as an input method types it.
QString fullWidth(const QString &ascii)
{
    QString wide = ascii;
    for (QChar &c : wide) {
        if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
            c = QChar(char16_t(c.unicode() + 0xFEE0));
    }
    return wide;
}

QString show(double value)
{
    return QString::number(value, 'g', 17);
}

void checkReaders(const QString &text)
{
    const QString half = numbers::toHalfWidth(text);
    FUZZ_CHECK(half.size() == text.size(), text);
    numbers::textToInteger(text);

    // A typed number is the literal the text reads as, and never infinite.
    if (const std::optional<double> typed = numbers::typedNumber(text)) {
        FUZZ_CHECK(std::isfinite(*typed), text);
        FUZZ_CHECK(numbers::isNumberLiteral(text), text);
        const double read = numbers::textToNumber(text.trimmed());
        FUZZ_CHECK(*typed == read,
                   text + QStringLiteral(": typed ") + show(*typed) + QStringLiteral(", read ") + show(read));
    }
    if (const std::optional<qint64> whole = numbers::typedWholeNumber(text)) {
        FUZZ_CHECK(numbers::isWholeNumberLiteral(text), text);
        FUZZ_CHECK(*whole == numbers::textToInteger(text.trimmed()), text);
    }
    if (numbers::isWholeNumberLiteral(text))
        FUZZ_CHECK(numbers::isNumberLiteral(text), text);

    // A cell that goes into a workbook as a number is a number the grid shows, read exactly.
    if (const std::optional<gridexport::CellNumber> cell = gridexport::cellNumber(text)) {
        FUZZ_CHECK(std::isfinite(cell->value), text);
        FUZZ_CHECK(numbers::isNumberLiteral(text), text);
        FUZZ_CHECK(cell->value == numbers::textToNumber(text), text);
        FUZZ_CHECK(cell->decimals >= -1, text);
    }

    // A date cell accepts only a real date, and stores it in the one form that reads back the same.
    const QDate within(2026, 3, 5);
    if (const std::optional<QDate> date = readDateText(text, within)) {
        FUZZ_CHECK(date->isValid(), text);
        FUZZ_CHECK(date->year() >= 1000 && date->year() <= 9999, text);
        FUZZ_CHECK(readDateText(dateText(date->year(), date->month(), date->day()), within) == date, text);
    }
}

void checkDouble(double value)
{
    for (const bool single : {false, true}) {
        const QString text = single ? numbers::formatSingle(value) : numbers::formatDouble(value);
        const auto format = [single](double v) { return single ? numbers::formatSingle(v) : numbers::formatDouble(v); };
        if (!std::isfinite(value)) {
            FUZZ_CHECK(text == (std::isnan(value) ? QStringLiteral("nan")
                                : value < 0       ? QStringLiteral("-inf")
                                                  : QStringLiteral("inf")),
                       text);
            continue;
        }
        // The text reads back as a number that prints the same. Subnormal numbers (below about
        // 2.2e-308) carry fewer digits than the text shows, so theirs may read as a neighbour; no
        // hours, pieces or amounts are that small.
        FUZZ_CHECK(numbers::isNumberLiteral(text), text);
        const double read = numbers::textToNumber(text);
        if (std::fpclassify(value) == FP_SUBNORMAL || std::fpclassify(read) == FP_SUBNORMAL)
            continue;
        FUZZ_CHECK(format(read) == text, text + QStringLiteral(" reads as ") + show(read));
        const std::optional<double> typed = numbers::typedNumber(text);
        FUZZ_CHECK(typed && format(*typed) == text, text);
        const double wide = numbers::textToNumber(fullWidth(text));
        FUZZ_CHECK(wide == read || (std::isnan(wide) && std::isnan(read)), fullWidth(text));
    }
}

// Money rounded once stays as it is when rounded again; every amount below a thousand 万亿 has
// its capitals.
void checkMoney(double value)
{
    if (!std::isfinite(value))
        return;
    for (const wages::MoneyRounding unit :
         {wages::MoneyRounding::Fen, wages::MoneyRounding::Jiao, wages::MoneyRounding::Yuan}) {
        const double once = wages::roundMoney(value, unit);
        FUZZ_CHECK(std::isfinite(once), show(value));
        FUZZ_CHECK(wages::roundMoney(once, unit) == once, show(value) + QStringLiteral(" -> ") + show(once));
    }
    for (int decimals = 0; decimals <= 2; ++decimals) {
        const std::optional<QString> text = wages::roundedDecimal(value, decimals);
        FUZZ_CHECK(text && numbers::isNumberLiteral(*text), show(value));
    }
    if (std::fabs(value) < 9e14)
        FUZZ_CHECK(!wages::capitalAmount(value).isEmpty(), show(value));
}

void checkInteger(qint64 value)
{
    const QString text = numbers::formatInteger(value);
    FUZZ_CHECK(numbers::textToInteger(text) == value, text);
    FUZZ_CHECK(numbers::typedWholeNumber(text) == value, text);
    FUZZ_CHECK(numbers::textToInteger(fullWidth(text)) == value, text);
}

void checkDate(int year, int month, int day)
{
    // Every date of a four-digit year reads back from its text; nothing else reads as a date.
    const QString text = dateText(year, month, day);
    const QDate date(year, month, day);
    const std::optional<QDate> read = readDateText(text, QDate(2026, 3, 5));
    if (date.isValid() && year >= 1000 && year <= 9999)
        FUZZ_CHECK(read == date, text);
    else
        FUZZ_CHECK(!read, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkReaders(text);
    checkDouble(numbers::textToNumber(text));
    checkDouble(bitsAt<double>(data, size, 0));
    checkMoney(numbers::textToNumber(text));
    checkMoney(bitsAt<double>(data, size, 0));
    checkInteger(numbers::textToInteger(text));
    checkInteger(bitsAt<qint64>(data, size, 0));
    checkDate(bitsAt<int>(data, size, 0) & INT_MAX, bitsAt<int>(data, size, 4) & INT_MAX,
              bitsAt<int>(data, size, 8) & INT_MAX);
    return 0;
}
