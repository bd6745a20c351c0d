#include "common/Csv.h"

#include <string_view>

namespace quorvel::csv {

QString line(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields) {
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n')) ||
            field.contains(QLatin1Char('\r'))) {
            QString escaped = field;
            escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + escaped + QLatin1Char('"');
        } else {
            quoted << field;
        }
    }
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

void quoteFieldFrom(std::string &buffer, std::size_t from)
{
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
