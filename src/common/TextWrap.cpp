#include "common/TextWrap.h"

namespace quorvel::textwrap {

QStringList wrapBetweenItems(const QString &text, double room, const std::function<double(const QString &)> &width,
                             QStringView separators)
{
    // The items, each with its separator at its end.
    QStringList items;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (separators.contains(text.at(i))) {
            items << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < text.size())
        items << text.mid(start);

    QStringList lines;
    QString line;
    for (const QString &item : items) {
        const QString longer = line + item;
        if (line.isEmpty() || width(longer) <= room) {
            line = longer;
            continue;
        }
        lines << line;
        line = QStringView(item).trimmed().toString();
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace quorvel::textwrap
