#include "common/Csv.h"

#include <string_view>

namespace quorvel::csv {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number as a spreadsheet reads one: sign, digits, point, digits, exponent.
bool isNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    return i == text.size();
}

// A spreadsheet that opens the file runs such a text as a formula (=HYPERLINK(…), +cmd|…).
bool startsFormula(std::string_view text)
{
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@') && !isNumber(text);
}

} // namespace

QString line(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields) {
        QString safe = field;
        if (!safe.isEmpty() && QStringView(u"=+-@").contains(safe.front()) && startsFormula(safe.toStdString()))
            safe.prepend(QLatin1Char('\''));
        if (safe.contains(QLatin1Char(',')) || safe.contains(QLatin1Char('"')) || safe.contains(QLatin1Char('\n')) ||
            safe.contains(QLatin1Char('\r'))) {
            safe.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + safe + QLatin1Char('"');
        } else {
            quoted << safe;
        }
    }
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

void quoteFieldFrom(std::string &buffer, std::size_t from)
{
    if (startsFormula(std::string_view(buffer).substr(from)))
        buffer.insert(from, 1, '\'');
    const std::string_view field = std::string_view(buffer).substr(from);
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return;
    std::string quoted;
    quoted.reserve(field.size() + 8);
    quoted += '"';
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    buffer.replace(from, std::string::npos, quoted);
}

} // namespace quorvel::csv
