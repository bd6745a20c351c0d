#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Lines of items ("正班工时 47.5，加班工时 3，…") that wrap between the items, never inside one.
namespace quorvel::textwrap {

// Where a line may end: after these, and only there.
inline constexpr char16_t itemSeparators[] = u"，；：";

// The text in lines no wider than room (as `width` measures a line), each ending after one of the
// separators or at the end of the text, so that "正班工时 47.5" or "12.5 元/小时" always stays on one
// line. An item wider than the room alone gets a line of its own. A line keeps its separator; the
// blanks after it go. One line for a text that fits; none for an empty text.
QStringList wrapBetweenItems(const QString &text, double room, const std::function<double(const QString &)> &width,
                             QStringView separators = itemSeparators);

} // namespace quorvel::textwrap
