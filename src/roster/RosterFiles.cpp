/*
 * Reads a roster from a CSV or xlsx file into a TextTable of text cells, turns it into an
 * ImportPreview of checked rows, and writes that preview to the book; it also writes the roster
 * back out as CSV or xlsx. readTableFile picks the reader by file extension. previewTable finds
 * the header row by its 姓名 cell, maps each title to a Field, and checks every later row against
 * the roster and against the rows above it. previewFromSheet builds the same kind of preview from
 * the names in an attendance sheet. importRoster then checks every row again inside one
 * transaction and writes all of them or none. The export side uses rosterColumnTitles, so every
 * title it writes is one that columnOf recognises.
 */
#include "roster/RosterFiles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unzip.h>
#include <xlsxwriter.h>

#include "common/Csv.h"
#include "common/DateText.h"
#include "common/Gbk.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/Transaction.h"
#include "roster/RosterTables.h"

namespace quorvel::roster {

namespace {

// A roster file is small: anything bigger is no roster.
constexpr qint64 largestFile = 32 * 1024 * 1024;
// Caps each unzipped part separately: a file under largestFile can inflate far beyond it, and
// readPart gives up once a part would pass this size.
constexpr qint64 largestXmlPart = 64 * 1024 * 1024;

// One value per roster column; Rate covers every rate item, and Column::rate tells them apart.
enum class Field { Number, Name, Team, Hired, Left, Card, FormerNames, Note, RatesFrom, Rate };

struct Column
{
    Field field;
    int rate = -1; // the RateItem of a rate column
};

// The column a title names; nothing for a title that is no roster column.
std::optional<Column> columnOf(const QString &title)
{
    // Both 考勤卡号 and 卡号 map to Card, so a file with both titles counts as having one column twice
    // and previewTable refuses it.
    static const std::map<QString, Field> fields{
        {QStringLiteral("工号"), Field::Number},   {QStringLiteral("姓名"), Field::Name},
        {QStringLiteral("班组"), Field::Team},     {QStringLiteral("入职日期"), Field::Hired},
        {QStringLiteral("离职日期"), Field::Left}, {QStringLiteral("考勤卡号"), Field::Card},
        {QStringLiteral("卡号"), Field::Card},     {QStringLiteral("曾用名"), Field::FormerNames},
        {QStringLiteral("备注"), Field::Note},     {QString::fromUtf16(rateFromTitle), Field::RatesFrom},
    };
    // Titles match after trimming, so " 姓名 " counts, but otherwise the text must match exactly.
    const QString key = title.trimmed();
    if (const auto found = fields.find(key); found != fields.end())
        return Column{found->second};
    // Rate titles are tried only after the fixed titles, in RateItem order; a match records the
    // item's index in Column::rate.
    for (int i = 0; i < rateItemCount; ++i) {
        if (key == QString::fromUtf16(rateTitle(static_cast<RateItem>(i))))
            return Column{Field::Rate, i};
    }
    return std::nullopt;
}

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// ---- CSV ----

std::vector<QStringList> parseCsv(const QString &text)
{
    // A quote starts a quoted section only at the start of an empty field. Inside it, "" stands
    // for one quote, and commas and line breaks are kept. Text after the closing quote joins the
    // same field, so "ab"c reads as abc. An unclosed quote keeps the rest of the text as the last
    // field.
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    // Set when the field opened with a quote and cleared by endField, so each field opens at most
    // one quoted section.
    bool quotedField = false;
    bool inQuotes = false;
    // True once any character outside quotes has been seen since the last row ended. This lets a
    // last line without a line break still make a row, while text that ends with a line break adds
    // no empty row at the end.
    bool anything = false;
    const auto endField = [&] {
        row.append(field);
        field.clear();
        quotedField = false;
    };
    const auto endRow = [&] {
        endField();
        rows.push_back(row);
        row.clear();
        anything = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        anything = true;
        if (c == QLatin1Char('"') && field.isEmpty() && !quotedField) {
            inQuotes = true;
            quotedField = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else {
            field += c;
        }
    }
    if (anything || !field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

// ---- xlsx ----

struct ZipCloser
{
    // Deleter for the unique_ptr, so every return from readXlsx closes the archive.
    void operator()(void *zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// One part of the workbook; nothing when it is missing or too big.
std::optional<QByteArray> readPart(unzFile zip, const QString &name)
{
    if (unzLocateFile(zip, name.toUtf8().constData(), 0) != UNZ_OK)
        return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    QByteArray bytes;
    // Reads in 64 KiB chunks until unzReadCurrentFile returns 0; a negative count is a read error.
    char buffer[65536];
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        // The size is checked before appending, so the bytes never pass largestXmlPart. Both
        // failures close the current entry before giving nothing.
        if (n < 0 || bytes.size() + n > largestXmlPart) {
            unzCloseCurrentFile(zip);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    // A failure reported when the entry is closed also discards the bytes that were read.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    return bytes;
}

// The text of the element the reader stands on, its <t> parts joined (phonetic runs left out).
QString richText(QXmlStreamReader &xml)
{
    // Keeps the element's name so the loop stops at its matching end tag. rPh runs are counted
    // because they can nest, and <t> text inside any of them is skipped. For
    // <si><t>张</t><rPh><t>zhang</t></rPh></si> the result is 张.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// "BC12" → column 54 (0-based), row 11 (0-based); -1 where missing.
std::pair<int, int> cellPosition(QStringView reference)
{
    // Letters form a base-26 column number with no zero digit: "BC" gives 2×26+3 = 55, which is 54
    // counting from 0. The digits that follow give the row.
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    // A reference with no letters, or a column past 16384, becomes 0 and so returns -1. A row that
    // does not parse or lies outside 1..1048576 also returns -1.
    if (i == 0 || column > 16384)
        column = 0;
    return {column - 1, ok && row >= 1 && row <= 1048576 ? row - 1 : -1};
}

std::optional<TextTable> readXlsx(const QString &path, QString &reason)
{
    // The reason is set before any work, so every failure below returns with it and a success just
    // leaves it unused.
    reason = QStringLiteral("无法读取 xlsx 文件：") + QFileInfo(path).fileName();
    Zip zip(unzOpen64(QFile::encodeName(path).constData()));
    if (!zip)
        return std::nullopt;
    TextTable table;
    // xlsx stores dates as day numbers, so this flag lets readDate read plain numbers as dates;
    // readCsvBytes does not set it.
    table.serialDates = true;

    // The first sheet of the workbook, through its relationship; sheet1.xml where that fails.
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    if (const auto workbook = readPart(zip.get(), QStringLiteral("xl/workbook.xml"))) {
        QXmlStreamReader xml(*workbook);
        QString relation;
        while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
            if (!xml.isStartElement())
                continue;
            // date1904 chooses the day-number base that readDate uses.
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString value = xml.attributes().value(QStringLiteral("date1904")).toString();
                table.date1904 = value == QStringLiteral("1") || value == QStringLiteral("true");
            } else if (xml.name() == QLatin1String("sheet") && relation.isEmpty()) {
                for (const auto &attribute : xml.attributes()) {
                    if (attribute.name() == QLatin1String("id"))
                        relation = attribute.value().toString();
                }
            }
        }
        // A target with a leading slash is taken from the archive root; any other target is taken
        // relative to xl/. A target containing ".." is ignored and sheet1.xml is kept.
        if (!relation.isEmpty()) {
            if (const auto rels = readPart(zip.get(), QStringLiteral("xl/_rels/workbook.xml.rels"))) {
                QXmlStreamReader relXml(*rels);
                while (!relXml.atEnd() && relXml.readNext() != QXmlStreamReader::Invalid) {
                    if (relXml.isStartElement() && relXml.name() == QLatin1String("Relationship") &&
                        relXml.attributes().value(QStringLiteral("Id")) == relation) {
                        QString target = relXml.attributes().value(QStringLiteral("Target")).toString();
                        if (target.startsWith(QLatin1Char('/')))
                            target = target.mid(1);
                        else
                            target = QStringLiteral("xl/") + target;
                        if (!target.contains(QStringLiteral("..")))
                            sheetPart = target;
                    }
                }
            }
        }
    }

    // Shared strings are indexed by the order of their <si> elements. A missing part leaves the
    // list empty, but a malformed one fails the whole read.
    QStringList shared;
    if (const auto strings = readPart(zip.get(), QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(*strings);
        while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared.append(richText(xml));
        }
        if (xml.hasError())
            return std::nullopt;
    }

    const auto sheet = readPart(zip.get(), sheetPart);
    if (!sheet)
        return std::nullopt;
    QXmlStreamReader xml(*sheet);
    // Row index taken from <row r="…">. When r is missing or out of range it is one past the
    // previous row; cells whose own reference has no row use it.
    int currentRow = -1;
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = xml.attributes().value(QStringLiteral("r")).toInt(&ok);
            currentRow = ok && number >= 1 && number <= 1048576 ? number - 1 : currentRow + 1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        auto [column, row] = cellPosition(xml.attributes().value(QStringLiteral("r")));
        if (row < 0)
            row = std::max(currentRow, 0);
        const QString type = xml.attributes().value(QStringLiteral("t")).toString();
        QString value;
        // The cell's children must be read through to </c> even for a cell skipped at the column
        // check below; otherwise the outer loop would see its <v> and <is> elements.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                value = richText(xml);
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        // Type s is an index into the shared strings, and an index out of range gives an empty
        // cell. Type b becomes TRUE or FALSE. Every other type keeps the raw <v> text, so dates
        // stay as day numbers for readDate.
        if (type == QStringLiteral("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            value = ok && index >= 0 && index < shared.size() ? shared[index] : QString();
        } else if (type == QStringLiteral("b")) {
            value = value == QStringLiteral("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        if (column < 0)
            continue;
        // Rows grow only as far as needed. A cell past index 100000 fails the whole read. Rows
        // left as gaps stay empty, and previewTable skips them.
        if (static_cast<size_t>(row) >= table.rows.size()) {
            if (row > 100000)
                return std::nullopt;
            table.rows.resize(row + 1);
        }
        QStringList &cells = table.rows[row];
        // Pads the row with empty cells up to the column, so a lone cell in column C sits at index
        // 2.
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = value;
    }
    if (xml.hasError())
        return std::nullopt;
    return table;
}

// ---- reading rows ----

// A date of a roster file: the forms a record's date takes (with a full year), 20260301, or a
// spreadsheet's day number.
std::optional<QDate> readDate(const QString &given, const TextTable &table)
{
    // Full-width digits become half-width first. The eight-digit form is tried before day numbers,
    // so 20260301 means 1 March 2026 even in an xlsx cell.
    const QString text = numbers::toHalfWidth(given).trimmed();
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    if (const auto match = compact.match(text); match.hasMatch()) {
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        if (date.isValid())
            return date;
    }
    // Only whole numbers count; a day number with a time part is refused. In an xlsx table, a
    // number out of range is refused here rather than read as text.
    if (table.serialDates && numbers::isNumberLiteral(text)) {
        const double serial = numbers::textToNumber(text);
        if (serial >= 1 && serial < 2958466 && serial == std::floor(serial)) {
            // The 1900 system counts a 29 February 1900 that never was.
            const QDate base = table.date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            qint64 days = static_cast<qint64>(serial);
            // In the 1900 system, serial 1 gives 30 Dec 1899 + 2 days = 1 Jan 1900. Serials 60 and
            // 61 both give 1 March 1900.
            if (!table.date1904 && days < 61)
                days += 1;
            return base.addDays(days);
        }
        return std::nullopt;
    }
    // Text must start with a four-digit year, so a date with no year is refused. Only the part
    // before the first space is read, which drops a time.
    static const QRegularExpression fullYear(QStringLiteral("^\\d{4}"));
    if (!fullYear.match(text).hasMatch())
        return std::nullopt;
    // A spreadsheet's date and time ("2026-03-01 00:00:00").
    const QString day = text.section(QLatin1Char(' '), 0, 0);
    return readDateText(day, QDate(2000, 1, 1));
}

QStringList splitNames(const QString &text)
{
    // Splits on 、 , ， ; ； and /, trims each part and drops empty parts, so "李四、，李五" gives two
    // names.
    static const QRegularExpression separators(QStringLiteral("[、,，;；/]"));
    QStringList names;
    for (const QString &part : text.split(separators)) {
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed());
    }
    return names;
}

bool emptyRow(const QStringList &cells)
{
    // A row with no cells also counts as empty, since all_of holds on an empty range.
    return std::all_of(cells.begin(), cells.end(), [](const QString &cell) { return cell.trimmed().isEmpty(); });
}

// Checks the row against the roster and the rows before it (already in `working`); the first
// problem, or empty.
QString rowProblem(const ImportRow &row, const Roster &working)
{
    // Checks run in this order: newWorkerProblem (name, number, card, dates), then each former
    // name against the row's own name, every working name and every working former name, and then
    // the rates. Only the first problem is returned.
    if (const auto problem = newWorkerProblem(working, row.worker))
        return *problem;
    for (const QString &former : row.formerNames) {
        if (former == row.worker.name.trimmed())
            return QStringLiteral("曾用名%1与姓名相同").arg(quoted(former));
        // `working` also holds the rows above, with their former names, so one former name given
        // in two rows is caught at the second.
        for (const Worker &worker : working.workers) {
            if (worker.name == former)
                return quoted(former) + QStringLiteral("已在员工名册中");
            for (const FormerName &other : worker.formerNames) {
                if (other.name == former)
                    return quoted(former) + QStringLiteral("是") + quoted(worker.name) + QStringLiteral("的曾用名");
            }
        }
    }
    // Rates are checked only when the row gives any. A 计件单位 of 0 filled in from the fallback is
    // caught later, in importRoster.
    if (row.hasRates()) {
        for (int i = 0; i < rateItemCount; ++i) {
            if (row.rates[i] && (!std::isfinite(*row.rates[i]) || *row.rates[i] < 0))
                return QString::fromUtf16(rateTitle(static_cast<RateItem>(i))) + QStringLiteral("须为不小于0的数");
        }
        const auto &unit = row.rates[static_cast<int>(RateItem::PiecesPerUnit)];
        if (unit && *unit == 0)
            return QStringLiteral("计件单位不能为0");
    }
    return {};
}

// The row as the roster will hold it, for the checks of the rows below it.
Worker asWorker(const ImportRow &row, qint64 id)
{
    // Carries only what the checks compare: the trimmed name, number and card, plus former names
    // with a null until date. The caller passes negative ids counting down from -1, so each
    // placeholder has its own id.
    Worker worker;
    worker.id = id;
    worker.name = row.worker.name.trimmed();
    worker.number = row.worker.number.trimmed();
    worker.card = row.worker.card.trimmed();
    for (const QString &former : row.formerNames)
        worker.formerNames.push_back({former, QDate()});
    return worker;
}

} // namespace

QStringList rosterColumnTitles()
{
    // The order here matches the cells that rosterRows builds. There are no rate columns, so an
    // exported roster carries no rates.
    return {QStringLiteral("工号"),     QStringLiteral("姓名"),     QStringLiteral("班组"),
            QStringLiteral("入职日期"), QStringLiteral("离职日期"), QStringLiteral("考勤卡号"),
            QStringLiteral("曾用名"),   QStringLiteral("备注")};
}

TextTable readCsvBytes(const QByteArray &given)
{
    // A UTF-8 BOM is removed. If UTF-8 decoding reports any error, the whole byte string is
    // decoded as GBK instead.
    QByteArray bytes = given;
    if (bytes.startsWith(csv::utf8Bom))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = gbk::decode(bytes);
    TextTable table;
    table.rows = parseCsv(text);
    return table;
}

std::optional<TextTable> readTableFile(const QString &path, QString &reason)
{
    // Checks that the file exists and its size before opening it. A .xlsx extension, in any case,
    // goes to readXlsx; every other file is read as CSV, and that read is also bounded by
    // largestFile.
    QFile file(path);
    if (!file.exists()) {
        reason = QStringLiteral("找不到文件：") + path;
        return std::nullopt;
    }
    if (QFileInfo(path).size() > largestFile) {
        reason = QStringLiteral("文件太大，不是员工名册：") + QFileInfo(path).fileName();
        return std::nullopt;
    }
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return readXlsx(path, reason);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("无法读取文件：") + path;
        qCWarning(lcFiles) << "cannot read the roster file:" << file.errorString();
        return std::nullopt;
    }
    const auto bytes = safefile::readAtMost(file, largestFile);
    if (!bytes) {
        reason = QStringLiteral("无法读取文件：") + path;
        return std::nullopt;
    }
    return readCsvBytes(*bytes);
}

bool ImportRow::hasRates() const
{
    // True when at least one rate item is given.
    return std::any_of(rates.begin(), rates.end(), [](const std::optional<double> &rate) { return rate.has_value(); });
}

bool ImportPreview::writable() const
{
    // Needs no file-level problem, at least one row, and no row with a problem.
    return problem.isEmpty() && !rows.empty() && problemCount() == 0;
}

int ImportPreview::problemCount() const
{
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const ImportRow &row) { return !row.problem.isEmpty(); }));
}

// The file-level problem comes first, then one line per row with a problem. Rows with a positive
// line are named by that line; other rows, such as previewFromSheet's, are named by their quoted
// name.
QStringList ImportPreview::problemLines() const
{
    QStringList lines;
    if (!problem.isEmpty())
        lines.append(problem);
    for (const ImportRow &row : rows) {
        if (row.problem.isEmpty())
            continue;
        lines.append(row.line > 0 ? QStringLiteral("第%1行：%2").arg(row.line).arg(row.problem)
                                  : quoted(row.worker.name) + QStringLiteral("：") + row.problem);
    }
    return lines;
}

// The header is the first row with a cell reading 姓名; rows above it are ignored. For example, a
// title line followed by the header makes data start at table index 2.
ImportPreview previewTable(const TextTable &table, const Roster &roster)
{
    ImportPreview preview;
    size_t header = 0;
    for (; header < table.rows.size(); ++header) {
        const QStringList &cells = table.rows[header];
        if (std::any_of(cells.begin(), cells.end(),
                        [](const QString &cell) { return cell.trimmed() == QStringLiteral("姓名"); }))
            break;
    }
    if (header == table.rows.size()) {
        preview.problem = QStringLiteral("文件中没有“姓名”列");
        return preview;
    }
    preview.titles = table.rows[header];
    std::vector<std::optional<Column>> columns;
    // Fixed fields use their enum value as the key and rate items use 100 plus their index. So two
    // different rate columns can coexist, but the same title given twice is refused.
    std::map<int, int> seen; // field (rate items apart) → first column
    for (int i = 0; i < preview.titles.size(); ++i) {
        const QString title = preview.titles[i].trimmed();
        std::optional<Column> column = title.isEmpty() ? std::nullopt : columnOf(title);
        // Unknown titles are only collected here. A row becomes a problem only when it has a value
        // under one.
        if (!title.isEmpty() && !column)
            preview.unknownTitles.append(title);
        if (column) {
            const int key = column->field == Field::Rate ? 100 + column->rate : static_cast<int>(column->field);
            if (seen.count(key)) {
                preview.problem = QStringLiteral("列%1出现了两次").arg(quoted(title));
                return preview;
            }
            seen[key] = i;
        }
        columns.push_back(column);
    }

    // The working copy grows by each named row, so later rows are checked against earlier ones
    // without touching the caller's roster.
    Roster working = roster;
    qint64 nextId = -1;
    for (size_t r = header + 1; r < table.rows.size(); ++r) {
        const QStringList &cells = table.rows[r];
        if (emptyRow(cells))
            continue;
        ImportRow row;
        // The 1-based table index, i.e. the sheet row for xlsx. For CSV it is the record number,
        // which runs behind the text line when a quoted field spans lines.
        row.line = static_cast<int>(r) + 1;
        QStringList problems;
        // A blank cell gives nothing. An unreadable date records a problem and also gives nothing,
        // so hired stays null and left becomes empty.
        const auto date = [&](const QString &title, const QString &text) -> std::optional<QDate> {
            if (text.trimmed().isEmpty())
                return std::nullopt;
            const auto read = readDate(text, table);
            if (!read)
                problems.append(QStringLiteral("%1%2不是日期").arg(title, quoted(text.trimmed())));
            return read;
        };
        for (int i = 0; i < cells.size(); ++i) {
            const QString text = cells[i];
            if (text.trimmed().isEmpty())
                continue;
            // A non-blank cell beyond the header's width, or under a blank or unknown title, is a
            // problem for the row.
            if (i >= static_cast<int>(columns.size()) || !columns[i]) {
                const QString title = i < preview.titles.size() ? preview.titles[i].trimmed() : QString();
                problems.append(title.isEmpty() ? QStringLiteral("第%1列没有标题").arg(i + 1)
                                                : QStringLiteral("未知的列") + quoted(title));
                continue;
            }
            switch (columns[i]->field) {
            case Field::Number:
                row.worker.number = text.trimmed();
                break;
            case Field::Name:
                row.worker.name = text.trimmed();
                break;
            case Field::Team:
                row.worker.team = text.trimmed();
                break;
            case Field::Hired:
                if (const auto read = date(QStringLiteral("入职日期"), text))
                    row.worker.hired = *read;
                break;
            case Field::Left:
                row.worker.left = date(QStringLiteral("离职日期"), text);
                break;
            case Field::Card:
                row.worker.card = text.trimmed();
                break;
            case Field::FormerNames:
                row.formerNames = splitNames(text);
                break;
            case Field::Note:
                row.worker.note = text.trimmed();
                break;
            case Field::RatesFrom:
                row.ratesFrom = date(QString::fromUtf16(rateFromTitle), text);
                break;
            case Field::Rate: {
                const auto value = numbers::typedNumber(text.trimmed());
                const QString title = QString::fromUtf16(rateTitle(static_cast<RateItem>(columns[i]->rate)));
                if (!value)
                    problems.append(QStringLiteral("%1%2不是数").arg(title, quoted(text.trimmed())));
                else
                    row.rates[columns[i]->rate] = *value;
                break;
            }
            }
        }
        // Rates with no 起始日期 start from the hire date. Without a valid hire date ratesFrom stays
        // empty, and importRoster refuses the row.
        if (row.hasRates() && !row.ratesFrom)
            row.ratesFrom = row.worker.hired.isValid() ? std::optional<QDate>(row.worker.hired) : std::nullopt;
        // Problems reading cells take precedence and are joined with ；. rowProblem only runs once
        // every cell has been read.
        if (problems.isEmpty())
            row.problem = rowProblem(row, working);
        else
            row.problem = problems.join(QStringLiteral("；"));
        // The rows below are checked against this one too, also when it has a problem: two rows
        // of one name are both worth a look.
        if (!row.worker.name.trimmed().isEmpty())
            working.workers.push_back(asWorker(row, nextId--));
        preview.rows.push_back(std::move(row));
    }
    // A header with no data rows is a file-level problem, which keeps writable false.
    if (preview.rows.empty())
        preview.problem = QStringLiteral("文件中没有员工");
    return preview;
}

// Makes one row per distinct name in the sheet that has a full date, hired on the earliest such
// date, in order of the name's first ID. For example 2026×10000 + 3×100 + 1 = 20260301 gives 2026,
// 3 and 1 again below.
std::optional<ImportPreview> previewFromSheet(Database &db, const QString &sheetName)
{
    const auto roster = readRoster(db);
    if (!roster)
        return std::nullopt;
    Recordset *rows = db.query(QStringLiteral("SELECT \"姓名\", MIN(\"年\" * 10000 + \"月\" * 100 + \"日\") FROM %1 "
                                              "WHERE \"年\" IS NOT NULL AND \"月\" IS NOT NULL AND \"日\" IS NOT NULL "
                                              "GROUP BY \"姓名\" ORDER BY MIN(\"ID\")")
                                   .arg(db.sheetTable(sheetName)));
    if (!rows)
        return std::nullopt;
    ImportPreview preview;
    Roster working = *roster;
    qint64 nextId = -1;
    for (; !rows->isEof(); rows->moveNext()) {
        const QString name = rows->readField(1).toText().trimmed();
        const qint64 first = static_cast<qint64>(rows->readField(2).toNumber());
        if (name.isEmpty())
            continue;
        // A name that is already some worker's (now or before) stays as it is.
        const bool known = std::any_of(roster->workers.begin(), roster->workers.end(), [&](const Worker &worker) {
            return worker.name == name || std::any_of(worker.formerNames.begin(), worker.formerNames.end(),
                                                      [&](const FormerName &former) { return former.name == name; });
        });
        if (known)
            continue;
        ImportRow row;
        row.worker.name = name;
        row.worker.hired =
            QDate(static_cast<int>(first / 10000), static_cast<int>(first / 100 % 100), static_cast<int>(first % 100));
        row.problem = rowProblem(row, working);
        working.workers.push_back(asWorker(row, nextId--));
        preview.rows.push_back(std::move(row));
    }
    // Failure is read after the loop, so a read that stopped early gives nothing instead of a
    // partial preview. The recordset is closed on both paths.
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (!whole)
        return std::nullopt;
    if (preview.rows.empty())
        preview.problem = QStringLiteral("考勤表中没有不在员工名册中的姓名");
    return preview;
}

// Refuses unless the preview has no problems. Then, in one transaction, it creates the tables,
// reads the roster again, and for each row re-checks it, adds the worker, and inserts the worker's
// former names and rate set. Any false return leaves nothing committed.
EditResult importRoster(Database &db, const ImportPreview &preview, const AllRates &fallback, const QDate &today)
{
    if (!preview.problem.isEmpty())
        return {EditOutcome::Refused, preview.problem};
    if (const QStringList problems = preview.problemLines(); !problems.isEmpty())
        return {EditOutcome::Refused, QStringLiteral("%1行有问题，没有导入：").arg(preview.problemCount()) +
                                          problems.join(QStringLiteral("；"))};
    Transaction transaction(db);
    // Starts as Failed, so a statement failure that returns false without setting a result is
    // reported as a failure.
    EditResult result{EditOutcome::Failed, QStringLiteral("导入员工名册失败")};
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        auto roster = readRoster(db);
        if (!roster)
            return false;
        // The book may have changed since the preview was made: every row is checked again.
        qint64 nextId = -1;
        Roster working = *roster;
        for (const ImportRow &row : preview.rows) {
            const QString where = row.line > 0 ? QStringLiteral("第%1行：").arg(row.line)
                                               : quoted(row.worker.name) + QStringLiteral("：");
            if (const QString problem = rowProblem(row, working); !problem.isEmpty()) {
                result = {EditOutcome::Refused, where + problem};
                return false;
            }
            working.workers.push_back(asWorker(row, nextId--));
            // addWorkerIn does not commit; its refusal keeps its outcome, with the row's place put
            // in front of the message.
            const EditResult added = addWorkerIn(db, row.worker);
            if (!added.done()) {
                result = {added.outcome, where + added.message};
                return false;
            }
            for (const QString &former : row.formerNames) {
                // Each imported former name counts as the worker's until today's date.
                if (!db.execute(QStringLiteral("INSERT INTO %1 (worker_id, name, until) VALUES (?, ?, ?)")
                                    .arg(tableName(formerNamesTable)),
                                {added.id, former, dateToText(today)}))
                    return false;
            }
            if (row.hasRates()) {
                if (!row.ratesFrom || !row.ratesFrom->isValid()) {
                    result = {EditOutcome::Refused, where + QStringLiteral("请输入起始日期")};
                    return false;
                }
                // The rate set is open-ended from ratesFrom. Nothing means the book could not be
                // read (Failed); a year of 0 means no closed month is touched.
                const auto closed = closedMonthWithin(db, *row.ratesFrom, std::nullopt);
                if (!closed)
                    return false;
                if (closed->year != 0) {
                    result = {EditOutcome::ClosedMonth, where + history::closedMonthMessage(*closed)};
                    return false;
                }
                // Each item is the given value or the fallback's; a new worker has no earlier set
                // to inherit from. 计件单位 is checked after this fill, because the fallback may hold
                // 0.
                AllRates values{};
                for (int i = 0; i < rateItemCount; ++i)
                    values[i] = row.rates[i].value_or(fallback[i]);
                if (values[static_cast<int>(RateItem::PiecesPerUnit)] == 0) {
                    result = {EditOutcome::Refused, where + QStringLiteral("计件单位不能为0")};
                    return false;
                }
                // Binds the worker id, an empty team and the start date, then one value and one ?
                // per rate item, in the order of rateColumns().
                QVariantList bound{added.id, QString(), dateToText(*row.ratesFrom)};
                QStringList marks;
                for (double value : values) {
                    bound.append(value);
                    marks.append(QStringLiteral("?"));
                }
                if (!db.execute(QStringLiteral("INSERT INTO %1 (worker_id, team, from_date, %2) VALUES (?, ?, ?, %3)")
                                    .arg(tableName(ratesTable), rateColumns(), marks.join(QLatin1Char(','))),
                                bound))
                    return false;
            }
        }
        result = {EditOutcome::Done, QStringLiteral("已导入%1名员工").arg(preview.rows.size())};
        return true;
    });
    // A Refused or ClosedMonth result is returned as it was set. A Done whose commit failed, or a
    // plain Failed, becomes Failed with the database's reason appended when it gives one.
    if (!written || !transaction.commit()) {
        if (result.outcome == EditOutcome::Done || result.outcome == EditOutcome::Failed) {
            QString message = QStringLiteral("导入员工名册失败");
            if (const QString reason = db.lastFailureReason(); !reason.isEmpty())
                message += QStringLiteral("：") + reason;
            return {EditOutcome::Failed, message};
        }
        return result;
    }
    return result;
}

namespace {

// Unless `all` is set, workers whose leaving date lies before today are dropped; a worker leaving
// today is still listed. Former names are joined with formerNameSeparator.
std::vector<QStringList> rosterRows(const Roster &roster, bool all, const QDate &today)
{
    std::vector<QStringList> rows;
    for (const Worker &worker : roster.workers) {
        if (!all && worker.left && *worker.left < today)
            continue;
        QStringList former;
        for (const FormerName &name : worker.formerNames)
            former.append(name.name);
        rows.push_back({worker.number, worker.name, worker.team, dateToText(worker.hired),
                        worker.left ? dateToText(*worker.left) : QString(), worker.card,
                        former.join(QString::fromUtf16(formerNameSeparator)), worker.note});
    }
    return rows;
}

} // namespace

// The title line comes first, then one CSV line per listed worker; no BOM is added here.
QString rosterCsv(const Roster &roster, bool all, const QDate &today)
{
    QString text = csv::line(rosterColumnTitles());
    for (const QStringList &row : rosterRows(roster, all, today))
        text += csv::line(row);
    return text;
}

// Writes to a temporary file reserved beside the target and only then replaces the target, so a
// failed write leaves any old file in place and the temporary file is removed.
bool writeRosterXlsx(const Roster &roster, bool all, const QDate &today, const QString &path, QString &reason)
{
    QString why;
    const std::optional<QString> temporary = safefile::reserveBeside(path, &why);
    if (!temporary) {
        reason = safefile::writeFailureText(path);
        qCWarning(lcFiles) << "cannot write the roster:" << why;
        return false;
    }
    lxw_workbook_options options{};
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(*temporary).constData(), &options);
    // A null workbook starts as a memory error. After that the first error stops the writing, and
    // every cell is written as a string.
    lxw_error error = workbook ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (workbook) {
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, "员工名册");
        const QStringList titles = rosterColumnTitles();
        std::vector<QStringList> rows{titles};
        for (QStringList &row : rosterRows(roster, all, today))
            rows.push_back(std::move(row));
        for (size_t r = 0; r < rows.size() && error == LXW_NO_ERROR && sheet; ++r) {
            for (int c = 0; c < rows[r].size() && error == LXW_NO_ERROR; ++c) {
                // Empty cells are skipped, so the sheet holds only cells with content.
                if (rows[r][c].isEmpty())
                    continue;
                error = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                               rows[r][c].toUtf8().constData(), nullptr);
            }
        }
        if (!sheet)
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
        // workbook_close runs whenever a workbook exists, even after an error. Its own error
        // counts only when nothing failed earlier.
        const lxw_error closed = workbook_close(workbook);
        if (error == LXW_NO_ERROR)
            error = closed;
    }
    if (error != LXW_NO_ERROR || !safefile::replaceWith(*temporary, path, &why)) {
        QFile::remove(*temporary);
        reason = safefile::writeFailureText(path);
        // The library's error text is logged only when the library failed, and `why` only when the
        // replace failed.
        qCWarning(lcFiles) << "cannot write the roster:" << (error != LXW_NO_ERROR ? lxw_strerror(error) : "") << why;
        return false;
    }
    return true;
}

} // namespace quorvel::roster
