#pragma once

#include <cstddef>
#include <string>

#include <QString>
#include <QStringList>

// CSV as the program writes it: RFC 4180 quoting, CRLF line ends, UTF-8.
namespace quorvel::csv {

// Put before the first line of a file meant for a spreadsheet, so that it reads the text as UTF-8.
inline constexpr char utf8Bom[] = "\xEF\xBB\xBF";

// One CSV record: fields with a comma, a quote or a line break are quoted, quotes doubled;
// ends with CRLF. A text that a spreadsheet would run as a formula (it begins with =, +, - or @
// and is no number) gets a leading ' first, which the spreadsheet shows as text.
QString line(const QStringList &fields);

// The UTF-8 field that starts at `from` in the buffer and runs to its end, made safe and quoted
// as line() does it: for writers that build their rows as bytes.
void quoteFieldFrom(std::string &buffer, std::size_t from);

} // namespace quorvel::csv
