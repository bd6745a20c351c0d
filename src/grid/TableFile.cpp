#include "grid/TableFile.h"

#include "common/SafeFile.h"

#include <climits>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "grid/GridModel.h"

namespace quorvel::tablefile {

namespace {

// Bounds of what a table file may ask for, so that a damaged file cannot exhaust memory.
constexpr int maxRows = 2'000'000;
constexpr int maxColumns = 10'000;
constexpr qint64 maxFileBytes = qint64(1) << 30;
constexpr qint64 maxPixels = 100'000;
constexpr qint64 maxColour = 0xFFFFFFFF;

QString notATableFile()
{
    return QStringLiteral("不是表格文件");
}

QString damaged()
{
    return QStringLiteral("表格文件已损坏");
}

// The value as a whole number within [low, high], else nothing.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 low, qint64 high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!(d >= double(low) && d <= double(high)))
        return std::nullopt;
    const auto n = static_cast<qint64>(d);
    if (double(n) != d)
        return std::nullopt;
    return n;
}

QJsonObject formatToJson(int row, int column, const CellFormat &format)
{
    QJsonObject o{{QStringLiteral("row"), row}, {QStringLiteral("column"), column}};
    if (format.fontSize)
        o.insert(QStringLiteral("fontSize"), *format.fontSize);
    if (format.fontStyle != 0)
        o.insert(QStringLiteral("fontStyle"), format.fontStyle);
    if (format.textColour)
        o.insert(QStringLiteral("textColour"), qint64(*format.textColour));
    if (format.backColour)
        o.insert(QStringLiteral("backColour"), qint64(*format.backColour));
    return o;
}

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads and checks the whole document into `table`; the caller's grid is not touched.
bool readTable(const QJsonObject &root, GridModel &table, QString *error)
{
    const auto rows = wholeNumber(root.value(QStringLiteral("rowCount")), 1, maxRows);
    const auto columns = wholeNumber(root.value(QStringLiteral("columnCount")), 1, maxColumns);
    const auto headerRows = wholeNumber(root.value(QStringLiteral("headerRowCount")), 0, 1);
    const auto headerColumns = wholeNumber(root.value(QStringLiteral("headerColumnCount")), 0, 1);
    const auto rowHeight = wholeNumber(root.value(QStringLiteral("rowHeight")), 1, maxPixels);
    const auto lineWidth = wholeNumber(root.value(QStringLiteral("gridLineWidth")), -maxPixels, maxPixels);
    if (!rows || !columns || !headerRows || !headerColumns || !rowHeight || !lineWidth)
        return setError(error, damaged());

    const QJsonObject colours = root.value(QStringLiteral("colours")).toObject();
    const auto lineColour = wholeNumber(colours.value(QStringLiteral("line")), 0, maxColour);
    const auto backColour = wholeNumber(colours.value(QStringLiteral("back")), 0, maxColour);
    const auto textColour = wholeNumber(colours.value(QStringLiteral("text")), 0, maxColour);
    const auto headerBackColour = wholeNumber(colours.value(QStringLiteral("headerBack")), 0, maxColour);
    if (!lineColour || !backColour || !textColour || !headerBackColour)
        return setError(error, damaged());

    table.setColumnCount(int(*columns));
    table.setRowCount(int(*rows));
    table.setHeaderRowCount(int(*headerRows));
    table.setHeaderColumnCount(int(*headerColumns));
    table.setRowHeight(int(*rowHeight));
    table.setGridLineWidth(int(*lineWidth));
    table.setGridLineColour(Colour(*lineColour));
    table.setGridBackColour(Colour(*backColour));
    table.setGridTextColour(Colour(*textColour));
    table.setHeaderBackColour(Colour(*headerBackColour));

    const QJsonValue widthsValue = root.value(QStringLiteral("columnWidths"));
    if (!widthsValue.isArray() || widthsValue.toArray().size() != *columns)
        return setError(error, damaged());
    const QJsonArray widths = widthsValue.toArray();
    for (int c = 0; c < int(*columns); ++c) {
        const auto width = wholeNumber(widths.at(c), 0, maxPixels);
        if (!width)
            return setError(error, damaged());
        table.setColumnWidth(c, int(*width));
    }

    // Rows that hold text: [row, [text, text, ...]].
    const QJsonValue cellsValue = root.value(QStringLiteral("cells"));
    if (!cellsValue.isArray())
        return setError(error, damaged());
    for (const QJsonValue entry : cellsValue.toArray()) {
        const QJsonArray pair = entry.toArray();
        const auto row = pair.size() == 2 ? wholeNumber(pair.at(0), 0, *rows - 1) : std::nullopt;
        if (!row || !pair.at(1).isArray())
            return setError(error, damaged());
        const QJsonArray texts = pair.at(1).toArray();
        if (texts.size() > *columns)
            return setError(error, damaged());
        QStringList line;
        line.reserve(texts.size());
        for (const QJsonValue text : texts) {
            if (!text.isString())
                return setError(error, damaged());
            line.append(text.toString());
        }
        table.setRows(int(*row), {line});
    }

    const QJsonValue formatsValue = root.value(QStringLiteral("formats"));
    if (!formatsValue.isArray())
        return setError(error, damaged());
    for (const QJsonValue entry : formatsValue.toArray()) {
        const QJsonObject o = entry.toObject();
        const auto row = wholeNumber(o.value(QStringLiteral("row")), 0, *rows - 1);
        const auto column = wholeNumber(o.value(QStringLiteral("column")), 0, *columns - 1);
        if (!row || !column)
            return setError(error, damaged());
        CellFormat format;
        if (o.contains(QStringLiteral("fontSize"))) {
            const auto size = wholeNumber(o.value(QStringLiteral("fontSize")), INT_MIN, INT_MAX);
            if (!size)
                return setError(error, damaged());
            format.fontSize = int(*size);
        }
        if (o.contains(QStringLiteral("fontStyle"))) {
            const auto style = wholeNumber(o.value(QStringLiteral("fontStyle")), INT_MIN, INT_MAX);
            if (!style)
                return setError(error, damaged());
            format.fontStyle = int(*style);
        }
        for (const auto &[key, target] : {std::pair(QStringLiteral("textColour"), &format.textColour),
                                          std::pair(QStringLiteral("backColour"), &format.backColour)}) {
            if (!o.contains(key))
                continue;
            const auto colour = wholeNumber(o.value(key), 0, maxColour);
            if (!colour)
                return setError(error, damaged());
            *target = Colour(*colour);
        }
        table.setCellFormat(int(*row), int(*column), format);
    }

    const QJsonValue mergesValue = root.value(QStringLiteral("merges"));
    if (!mergesValue.isArray())
        return setError(error, damaged());
    for (const QJsonValue entry : mergesValue.toArray()) {
        const QJsonArray corners = entry.toArray();
        if (corners.size() != 4)
            return setError(error, damaged());
        const auto startRow = wholeNumber(corners.at(0), 0, *rows - 1);
        const auto startColumn = wholeNumber(corners.at(1), 0, *columns - 1);
        const auto endRow = wholeNumber(corners.at(2), startRow.value_or(0), *rows - 1);
        const auto endColumn = wholeNumber(corners.at(3), startColumn.value_or(0), *columns - 1);
        if (!startRow || !startColumn || !endRow || !endColumn)
            return setError(error, damaged());
        const CellRange merge{int(*startRow), int(*startColumn), int(*endRow), int(*endColumn)};
        const size_t before = table.merges().size();
        table.mergeCells(merge);
        // A merge of one cell, or one overlapping an earlier merge, is not something we write.
        if (table.merges().size() != before + 1)
            return setError(error, damaged());
    }
    return true;
}

} // namespace

bool saveToFile(const GridModel &grid, const QString &path, QString *error)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(formatName));
    root.insert(QStringLiteral("version"), formatVersion);
    root.insert(QStringLiteral("rowCount"), grid.rowCount());
    root.insert(QStringLiteral("columnCount"), grid.columnCount());
    root.insert(QStringLiteral("headerRowCount"), grid.headerRowCount());
    root.insert(QStringLiteral("headerColumnCount"), grid.headerColumnCount());
    root.insert(QStringLiteral("rowHeight"), grid.rowHeight());
    root.insert(QStringLiteral("gridLineWidth"), grid.gridLineWidth());
    root.insert(QStringLiteral("colours"),
                QJsonObject{{QStringLiteral("line"), qint64(grid.gridLineColour())},
                            {QStringLiteral("back"), qint64(grid.gridBackColour())},
                            {QStringLiteral("text"), qint64(grid.gridTextColour())},
                            {QStringLiteral("headerBack"), qint64(grid.headerBackColour())}});

    QJsonArray widths;
    for (int c = 0; c < grid.columnCount(); ++c)
        widths.append(grid.columnWidth(c));
    root.insert(QStringLiteral("columnWidths"), widths);

    QJsonArray cells;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QJsonArray texts;
        int used = 0;
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QString text = grid.getCell(r, c);
            texts.append(text);
            if (!text.isEmpty())
                used = c + 1;
        }
        if (used == 0)
            continue;
        while (texts.size() > used)
            texts.removeLast();
        cells.append(QJsonArray{r, texts});
    }
    root.insert(QStringLiteral("cells"), cells);

    QJsonArray formats;
    for (const auto &[place, format] : grid.cellFormats())
        formats.append(formatToJson(place.first, place.second, format));
    root.insert(QStringLiteral("formats"), formats);

    QJsonArray merges;
    for (const CellRange &m : grid.merges())
        merges.append(QJsonArray{m.startRow, m.startColumn, m.endRow, m.endColumn});
    root.insert(QStringLiteral("merges"), merges);

    // The old file stays whole until the new one is complete.
    if (!safefile::writeAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        return setError(error, QStringLiteral("表格文件未能完整写入"));
    return true;
}

bool loadFromFile(GridModel &grid, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return setError(error, file.errorString());
    if (file.size() > maxFileBytes)
        return setError(error, notATableFile());
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return setError(error, notATableFile());
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(formatName))
        return setError(error, notATableFile());
    const auto version = wholeNumber(root.value(QStringLiteral("version")), 1, INT_MAX);
    if (!version)
        return setError(error, damaged());
    if (*version > formatVersion)
        return setError(error, QStringLiteral("表格文件来自较新的版本，无法打开"));

    GridModel table;
    if (!readTable(root, table, error))
        return false;
    grid.assignTable(table);
    return true;
}

} // namespace quorvel::tablefile
