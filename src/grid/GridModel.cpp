/*
 * Stores the table behind the views. Each row is one QString in which every cell is a length
 * prefix followed by its text, with trailing empty cells left out, so an empty row costs an empty
 * string. RowReader and unpackRow give views into these strings, and packRow builds new ones.
 * Beside the texts, the model keeps column widths, a sparse map of cell formats keyed by (row,
 * column), merge ranges, header band counts, colours, focus, selection and a footer. Structural
 * changes are bracketed by aboutToReset and wasReset, text and format changes emit cellsChanged,
 * and look-only changes emit layoutChanged; inserting or deleting rows and columns shifts formats,
 * merges, focus and selection together.
 */
#include "grid/GridModel.h"

#include <algorithm>

#include "common/Numbers.h"

namespace quorvel {

namespace {

// A cell's length takes one character below 0x8000, else two (15 bits each).
constexpr qsizetype maxCellLength = (qsizetype(1) << 30) - 1;

// Prefix plus text: a 5-character cell takes 6 characters, and a 40000-character cell takes 40002.
qsizetype packedSize(QStringView text)
{
    const qsizetype n = std::min(text.size(), maxCellLength);
    return (n < 0x8000 ? 1 : 2) + n;
}

// A length below 0x8000 is stored as one character. A longer one is stored as 0x8000 combined with
// its high 15 bits, followed by its low 15 bits. Traced for 40000: the first character is 0x8001
// and the second is 40000 − 32768 = 7232. The top bit of the first character tells RowReader which
// form follows.
void appendCell(QString &out, QStringView text)
{
    const qsizetype n = std::min(text.size(), maxCellLength);
    if (n < 0x8000) {
        out.append(QChar(char16_t(n)));
    } else {
        out.append(QChar(char16_t(0x8000 | (n >> 15))));
        out.append(QChar(char16_t(n & 0x7FFF)));
    }
    // Text beyond maxCellLength is cut off.
    out.append(text.left(n));
}

// Walks the cells of a packed row from column 0.
class RowReader
{
public:
    explicit RowReader(QStringView row) : m_row(row) {}

    // Returns false at the row's end, and also when a two-character prefix lacks its second
    // character.
    bool next(QStringView *cell)
    {
        if (m_pos >= m_row.size())
            return false;
        qsizetype n = m_row[m_pos++].unicode();
        if (n & 0x8000) {
            if (m_pos >= m_row.size())
                return false;
            n = ((n & 0x7FFF) << 15) | m_row[m_pos++].unicode();
        }
        // A length that runs past the row's end is cut to what remains, so a view never reaches
        // outside the string.
        n = std::min(n, m_row.size() - m_pos);
        *cell = m_row.mid(m_pos, n);
        m_pos += n;
        return true;
    }

private:
    QStringView m_row;
    qsizetype m_pos = 0;
};

// The views point into row and stay valid only while that QString is neither changed nor replaced.
std::vector<QStringView> unpackRow(QStringView row)
{
    std::vector<QStringView> cells;
    RowReader reader(row);
    QStringView cell;
    while (reader.next(&cell))
        cells.push_back(cell);
    return cells;
}

int packedCellCount(QStringView row)
{
    int count = 0;
    RowReader reader(row);
    QStringView cell;
    while (reader.next(&cell))
        ++count;
    return count;
}

// Trailing empty cells are left out; at most `columns` cells are kept.
template <typename Cells> QString packRow(const Cells &cells, int columns)
{
    // Traced: cells {"a", "", ""} pack to the single cell "a"; all-empty cells give an empty
    // QString, which is the form of an empty row. The size is counted first so the string is
    // allocated once.
    qsizetype used = std::min<qsizetype>(static_cast<qsizetype>(cells.size()), columns);
    // QStringView takes QString, QStringView and QStringList elements alike, so one template
    // serves every caller.
    while (used > 0 && QStringView(cells[used - 1]).isEmpty())
        --used;
    if (used == 0)
        return {};
    qsizetype size = 0;
    for (qsizetype i = 0; i < used; ++i)
        size += packedSize(cells[i]);
    QString row;
    row.reserve(size);
    for (qsizetype i = 0; i < used; ++i)
        appendCell(row, cells[i]);
    return row;
}

// Rows firstRow.. of the packed table get these texts; the table grows when needed.
template <typename Rows> void packRows(std::vector<QString> &packed, int firstRow, const Rows &rows, int columns)
{
    // Rows after the given ones are left as they were.
    const size_t needed = static_cast<size_t>(firstRow) + rows.size();
    if (needed > packed.size())
        packed.resize(needed);
    for (size_t i = 0; i < rows.size(); ++i)
        packed[static_cast<size_t>(firstRow) + i] = packRow(rows[i], columns);
}

int shiftedOnInsert(int index, int position)
{
    return index >= position ? index + 1 : index;
}

// The index that follows the same place after `position` was removed: later ones move up,
// the removed one keeps its number (one less when it was the last).
int shiftedOnDelete(int index, int position, int newCount)
{
    // Traced after deleting row 2 of 6 (newCount 5): 1 stays 1, 4 becomes 3, and 2 stays 2. After
    // deleting row 5, the last one, index 5 becomes min(5, 4) = 4. A negative index, meaning none,
    // is returned unchanged.
    if (index < 0 || index < position)
        return index;
    if (index > position)
        return index - 1;
    return std::min(index, newCount - 1);
}

bool isSingleCell(const CellRange &r)
{
    return r.startRow == r.endRow && r.startColumn == r.endColumn;
}

// Both bounds are inclusive on both axes; ranges side by side, such as columns 0..1 and 2..3 in
// the same rows, do not overlap.
bool overlaps(const CellRange &a, const CellRange &b)
{
    return a.startRow <= b.endRow && b.startRow <= a.endRow && a.startColumn <= b.endColumn &&
           b.startColumn <= a.endColumn;
}

// Merges after a row (rows = true) or column was inserted before `position`.
void insertIntoMerges(std::vector<CellRange> &merges, bool rows, int position)
{
    // Traced for a merge over rows 2..4: inserting at 2 moves it to 3..5, inserting at 3 or 4
    // widens it to 2..5, and inserting at 5 or later leaves it alone.
    for (CellRange &m : merges) {
        int &start = rows ? m.startRow : m.startColumn;
        int &end = rows ? m.endRow : m.endColumn;
        if (start >= position) {
            ++start;
            ++end;
        } else if (end >= position) {
            ++end;
        }
    }
}

// Traced for a merge over rows 2..4: deleting row 2, 3 or 4 shrinks it to 2..3, and deleting row 1
// moves it to 1..3. A merge left with one cell, such as rows 2..3 of one column after deleting row
// 3, is dropped.
void deleteFromMerges(std::vector<CellRange> &merges, bool rows, int position)
{
    std::vector<CellRange> kept;
    for (CellRange m : merges) {
        int &start = rows ? m.startRow : m.startColumn;
        int &end = rows ? m.endRow : m.endColumn;
        if (start > position) {
            --start;
            --end;
        } else if (end >= position) {
            --end;
        }
        if (end >= start && !isSingleCell(m))
            kept.push_back(m);
    }
    merges = std::move(kept);
}

// Merges clipped to a grid of this size; those left with one cell go.
void clipMerges(std::vector<CellRange> &merges, int rowCount, int columnCount)
{
    // Merges that start outside the grid are dropped; the rest are cut at the last row and column.
    std::vector<CellRange> kept;
    for (CellRange m : merges) {
        if (m.startRow >= rowCount || m.startColumn >= columnCount)
            continue;
        m.endRow = std::min(m.endRow, rowCount - 1);
        m.endColumn = std::min(m.endColumn, columnCount - 1);
        if (!isSingleCell(m))
            kept.push_back(m);
    }
    merges = std::move(kept);
}

} // namespace

// A new grid has one empty row and one column of default width.
GridModel::GridModel(QObject *parent) : QObject(parent), m_rows(1), m_columnWidths(1, defaultColumnWidth)
{
    // Every change of texts and counts is announced to the views by one of these (sizes and
    // colours, which the window also sets by itself, are not counted).
    const auto count = [this] { ++m_changes; };
    // Format changes also go out through cellsChanged, so they are counted; only layoutChanged is
    // left out.
    connect(this, &GridModel::cellsChanged, this, count);
    connect(this, &GridModel::wasReset, this, count);
}

bool GridModel::isInside(int row, int column) const
{
    return row >= 0 && column >= 0 && row < rowCount() && column < columnCount();
}

// There is no bounds check: any row above the header rows or column left of the header columns
// counts, even outside the grid.
bool GridModel::isHeaderCell(int row, int column) const
{
    return row < m_headerRows || column < m_headerColumns;
}

// The focus is clamped to the last row and column. A selection that starts outside the smaller
// grid is cleared, and one that reaches past it is cut.
void GridModel::keepFocusAndSelectionInside()
{
    if (m_focusRow >= 0) {
        m_focusRow = std::min(m_focusRow, rowCount() - 1);
        m_focusColumn = std::min(m_focusColumn, columnCount() - 1);
    }
    if (m_selection.startRow >= 0) {
        if (const auto clipped = clippedRange(m_selection))
            m_selection = *clipped;
        else
            m_selection = CellRange{};
    }
}

void GridModel::setRowCount(int rows)
{
    // The grid keeps at least one row. Shrinking drops the footer first and removes the formats of
    // the rows that go; merges, focus and selection are fitted to the new size inside the reset.
    rows = std::max(rows, 1);
    if (rows == rowCount())
        return;
    if (rows < rowCount())
        dropFooter();
    Q_EMIT aboutToReset();
    m_rows.resize(static_cast<size_t>(rows));
    // shrink_to_fit releases the storage of the removed rows.
    m_rows.shrink_to_fit();
    std::erase_if(m_formats, [rows](const auto &entry) { return entry.first.first >= rows; });
    clipMerges(m_merges, rowCount(), columnCount());
    keepFocusAndSelectionInside();
    Q_EMIT wasReset();
}

void GridModel::setColumnCount(int columns)
{
    columns = std::max(columns, 1);
    if (columns == columnCount())
        return;
    Q_EMIT aboutToReset();
    // Only rows holding more cells than the new count are repacked. Growing touches no row,
    // because missing trailing cells already read as empty.
    if (columns < columnCount()) {
        for (QString &row : m_rows) {
            if (packedCellCount(row) > columns)
                row = packRow(unpackRow(row), columns);
        }
    }
    m_columnWidths.resize(static_cast<size_t>(columns), defaultColumnWidth);
    std::erase_if(m_formats, [columns](const auto &entry) { return entry.first.second >= columns; });
    clipMerges(m_merges, rowCount(), columnCount());
    keepFocusAndSelectionInside();
    Q_EMIT wasReset();
}

void GridModel::setHeaderRowCount(int count)
{
    // Each band is either absent or exactly one row (or column) deep.
    count = std::clamp(count, 0, 1);
    if (count == m_headerRows)
        return;
    Q_EMIT aboutToReset();
    m_headerRows = count;
    Q_EMIT wasReset();
}

void GridModel::setHeaderColumnCount(int count)
{
    count = std::clamp(count, 0, 1);
    if (count == m_headerColumns)
        return;
    Q_EMIT aboutToReset();
    m_headerColumns = count;
    Q_EMIT wasReset();
}

// Only the views' layout changes; the count is not limited to columnCount here.
void GridModel::setFrozenColumnCount(int count)
{
    count = std::max(count, 0);
    if (count == m_frozenColumns)
        return;
    m_frozenColumns = count;
    Q_EMIT layoutChanged();
}

// Row 0 is not examined, so a grid whose only text is in row 0, or that has no text at all, gives
// 0. A row counts when its packed string is non-empty.
int GridModel::lastRowWithText() const
{
    for (int row = rowCount() - 1; row > 0; --row) {
        if (!m_rows[static_cast<size_t>(row)].isEmpty())
            return row;
    }
    return 0;
}

// Walks the cells up to column; columns past the stored cells read as an empty string.
QString GridModel::getCell(int row, int column) const
{
    if (!isInside(row, column))
        return {};
    RowReader reader(m_rows[static_cast<size_t>(row)]);
    QStringView cell;
    for (int c = 0; c <= column; ++c) {
        if (!reader.next(&cell))
            return {};
    }
    return cell.toString();
}

std::vector<QStringView> GridModel::rowCells(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return unpackRow(m_rows[static_cast<size_t>(row)]);
}

void GridModel::setCell(int row, int column, const QString &text)
{
    if (!isInside(row, column))
        return;
    // Editing a header-row cell keeps the footer; any other edit drops it.
    if (row >= m_headerRows)
        dropFooter();
    QString &packed = m_rows[static_cast<size_t>(row)];
    std::vector<QStringView> cells = unpackRow(packed);
    // Padding with empty views lets a cell to the right of the stored ones be set; packRow drops
    // the padding again if the new text is empty.
    if (cells.size() <= static_cast<size_t>(column))
        cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = text;
    // packRow builds the new string before the assignment replaces the old one, so the views in
    // cells, which point into packed, stay valid while it runs.
    packed = packRow(cells, columnCount());
    Q_EMIT cellsChanged(row, column, row, column);
}

// Rows from firstRow on are replaced, and the table grows to hold them; each row is cut to
// columnCount cells. Merges, formats and selection are left as they are.
void GridModel::setRows(int firstRow, const std::vector<QStringList> &rows)
{
    if (firstRow < 0 || rows.empty())
        return;
    dropFooter();
    Q_EMIT aboutToReset();
    packRows(m_rows, firstRow, rows, columnCount());
    Q_EMIT wasReset();
}

// The cell's text was appended after a one-character placeholder at start. Traced: with start 10
// and a row 14 characters long, n is 3, the prefix at 10 becomes 3, and the view covers 11..13.
// For 0x8000 or more characters, a second prefix character is inserted at start + 1, shifting the
// text one place right. m_usedEnd moves only for non-empty cells, so it marks the end of the last
// non-empty one.
QStringView PackedRowWriter::finishCell(qsizetype start)
{
    qsizetype n = m_row.size() - start - 1;
    if (n > maxCellLength) {
        m_row.truncate(start + 1 + maxCellLength);
        n = maxCellLength;
    }
    qsizetype textStart = start + 1;
    if (n < 0x8000) {
        m_row[start] = QChar(char16_t(n));
    } else {
        m_row[start] = QChar(char16_t(0x8000 | (n >> 15)));
        m_row.insert(start + 1, QChar(char16_t(n & 0x7FFF)));
        ++textStart;
    }
    if (n > 0)
        m_usedEnd = m_row.size();
    return QStringView(m_row).mid(textStart, n);
}

// The strings are moved in as they are, without repacking or cutting to columnCount, and the
// caller's vector is left holding moved-from strings.
void GridModel::setPackedRows(int firstRow, std::vector<QString> &rows)
{
    if (firstRow < 0 || rows.empty())
        return;
    dropFooter();
    Q_EMIT aboutToReset();
    const size_t needed = static_cast<size_t>(firstRow) + rows.size();
    if (needed > m_rows.size())
        m_rows.resize(needed);
    for (size_t i = 0; i < rows.size(); ++i)
        m_rows[static_cast<size_t>(firstRow) + i] = std::move(rows[i]);
    Q_EMIT wasReset();
}

void GridModel::setRowViews(int firstRow, const std::vector<std::vector<QStringView>> &rows)
{
    if (firstRow < 0 || rows.empty())
        return;
    dropFooter();
    Q_EMIT aboutToReset();
    packRows(m_rows, firstRow, rows, columnCount());
    Q_EMIT wasReset();
}

// Rows from firstRow on come from source, and the rows above keep this grid's own texts. Traced
// with 3 rows here, 100 in source and firstRow 1: after the swap this grid holds source's 100
// rows, and then row 0 is moved back. A shorter source is first grown to this grid's length. Only
// texts move; formats and merges stay.
void GridModel::takeRows(GridModel &source, int firstRow)
{
    if (&source == this || firstRow < 0)
        return;
    Q_EMIT aboutToReset();
    const auto first = static_cast<size_t>(firstRow);
    if (source.m_rows.size() < m_rows.size())
        source.m_rows.resize(m_rows.size());
    // The other grid's storage becomes this one's; only the rows above firstRow move back.
    std::swap(m_rows, source.m_rows);
    for (size_t row = 0; row < first && row < m_rows.size(); ++row)
        m_rows[row] = std::move(source.m_rows[row]);
    // When both grids are shorter than firstRow, the table is padded with empty rows up to it.
    if (m_rows.size() < first)
        m_rows.resize(first);
    source.m_rows.assign(1, QString());
    keepFocusAndSelectionInside();
    Q_EMIT wasReset();
    setFooter({});
}

int GridModel::columnWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    return m_columnWidths[static_cast<size_t>(column)];
}

// Out-of-range columns are ignored, and negative widths become 0.
void GridModel::setColumnWidth(int column, int pixels)
{
    if (column < 0 || column >= columnCount())
        return;
    pixels = std::max(pixels, 0);
    if (m_columnWidths[static_cast<size_t>(column)] == pixels)
        return;
    m_columnWidths[static_cast<size_t>(column)] = pixels;
    Q_EMIT layoutChanged();
}

// One height serves every row, and it is at least 1.
void GridModel::setRowHeight(int pixels)
{
    pixels = std::max(pixels, 1);
    if (pixels == m_rowHeight)
        return;
    m_rowHeight = pixels;
    Q_EMIT layoutChanged();
}

void GridModel::insertRow(const QString &text, std::optional<int> beforeRow)
{
    dropFooter();
    int position = rowCount();
    // A position inside the header band or outside the grid appends the row at the end instead.
    // Traced with one header row: beforeRow 0 appends, while beforeRow 1 inserts above the first
    // body row.
    if (beforeRow && *beforeRow >= m_headerRows && *beforeRow < rowCount())
        position = *beforeRow;

    Q_EMIT aboutToReset();
    // The text goes into column 0; an empty text gives an empty row.
    const std::vector<QStringView> cells{QStringView(text)};
    m_rows.insert(m_rows.begin() + position, packRow(cells, columnCount()));

    // The format map is rebuilt because its keys change; formats at or below the new row move down
    // one.
    std::map<std::pair<int, int>, CellFormat> formats;
    for (const auto &[place, format] : m_formats)
        formats.emplace(std::pair(shiftedOnInsert(place.first, position), place.second), format);
    m_formats = std::move(formats);
    insertIntoMerges(m_merges, true, position);
    if (m_focusRow >= 0)
        m_focusRow = shiftedOnInsert(m_focusRow, position);
    if (m_selection.startRow >= 0) {
        m_selection.startRow = shiftedOnInsert(m_selection.startRow, position);
        m_selection.endRow = shiftedOnInsert(m_selection.endRow, position);
    }
    Q_EMIT wasReset();
}

void GridModel::insertColumn(const QString &title, std::optional<int> beforeColumn)
{
    dropFooter();
    int position = columnCount();
    if (beforeColumn && *beforeColumn >= m_headerColumns && *beforeColumn < columnCount())
        position = *beforeColumn;

    Q_EMIT aboutToReset();
    const int columns = columnCount() + 1;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        QString &packed = m_rows[r];
        std::vector<QStringView> cells = unpackRow(packed);
        // Row 0 always gets the title, padded with empty cells up to position. Other rows get an
        // empty cell only when they hold cells at or past position, since a shorter row already
        // reads as empty there.
        if (r == 0) {
            if (cells.size() < static_cast<size_t>(position))
                cells.resize(static_cast<size_t>(position));
            cells.insert(cells.begin() + position, QStringView(title));
        } else if (cells.size() > static_cast<size_t>(position)) {
            cells.insert(cells.begin() + position, QStringView());
        } else {
            continue;
        }
        packed = packRow(cells, columns);
    }

    // Without fonts in the core the title's width is estimated: wide (CJK) characters count double.
    int latin = 0;
    int wide = 0;
    for (const QChar ch : title) {
        if (ch.unicode() >= 0x1100)
            ++wide;
        else
            ++latin;
    }
    m_columnWidths.insert(m_columnWidths.begin() + position, std::max(defaultColumnWidth, 8 + 7 * latin + 14 * wide));

    std::map<std::pair<int, int>, CellFormat> formats;
    for (const auto &[place, format] : m_formats)
        formats.emplace(std::pair(place.first, shiftedOnInsert(place.second, position)), format);
    m_formats = std::move(formats);
    insertIntoMerges(m_merges, false, position);
    if (m_focusColumn >= 0)
        m_focusColumn = shiftedOnInsert(m_focusColumn, position);
    if (m_selection.startColumn >= 0) {
        m_selection.startColumn = shiftedOnInsert(m_selection.startColumn, position);
        m_selection.endColumn = shiftedOnInsert(m_selection.endColumn, position);
    }
    Q_EMIT wasReset();
}

void GridModel::deleteRow(int row)
{
    // The last remaining row is never deleted, and out-of-range rows are ignored.
    if (row < 0 || row >= rowCount() || rowCount() == 1)
        return;
    dropFooter();
    Q_EMIT aboutToReset();
    m_rows.erase(m_rows.begin() + row);
    const int rows = rowCount();

    std::map<std::pair<int, int>, CellFormat> formats;
    for (const auto &[place, format] : m_formats) {
        // Formats on the deleted row are dropped, and those below it move up one.
        if (place.first != row)
            formats.emplace(std::pair(place.first > row ? place.first - 1 : place.first, place.second), format);
    }
    m_formats = std::move(formats);
    deleteFromMerges(m_merges, true, row);
    // A focus of -1 stays -1; a focus on the deleted row keeps its number, or moves to the new
    // last row when it was on the last.
    m_focusRow = shiftedOnDelete(m_focusRow, row, rows);
    if (m_selection.startRow >= 0) {
        m_selection.startRow = shiftedOnDelete(m_selection.startRow, row, rows);
        m_selection.endRow = shiftedOnDelete(m_selection.endRow, row, rows);
    }
    Q_EMIT wasReset();
}

void GridModel::deleteColumn(int column)
{
    // As with rows, the last column stays; only rows that hold a cell in the column are repacked.
    if (column < 0 || column >= columnCount() || columnCount() == 1)
        return;
    dropFooter();
    Q_EMIT aboutToReset();
    const int columns = columnCount() - 1;
    for (QString &packed : m_rows) {
        std::vector<QStringView> cells = unpackRow(packed);
        if (cells.size() <= static_cast<size_t>(column))
            continue;
        cells.erase(cells.begin() + column);
        packed = packRow(cells, columns);
    }
    m_columnWidths.erase(m_columnWidths.begin() + column);

    std::map<std::pair<int, int>, CellFormat> formats;
    for (const auto &[place, format] : m_formats) {
        if (place.second != column)
            formats.emplace(std::pair(place.first, place.second > column ? place.second - 1 : place.second), format);
    }
    m_formats = std::move(formats);
    deleteFromMerges(m_merges, false, column);
    m_focusColumn = shiftedOnDelete(m_focusColumn, column, columns);
    if (m_selection.startColumn >= 0) {
        m_selection.startColumn = shiftedOnDelete(m_selection.startColumn, column, columns);
        m_selection.endColumn = shiftedOnDelete(m_selection.endColumn, column, columns);
    }
    Q_EMIT wasReset();
}

std::optional<CellRange> GridModel::clippedRange(const CellRange &range) const
{
    // Traced on a 10 × 5 grid: (8,3)-(20,9) becomes (8,3)-(9,4). A reversed range, a negative
    // start, or a start outside the grid gives nullopt.
    if (range.startRow < 0 || range.startColumn < 0 || range.endRow < range.startRow ||
        range.endColumn < range.startColumn)
        return std::nullopt;
    if (range.startRow >= rowCount() || range.startColumn >= columnCount())
        return std::nullopt;
    CellRange clipped = range;
    clipped.endRow = std::min(clipped.endRow, rowCount() - 1);
    clipped.endColumn = std::min(clipped.endColumn, columnCount() - 1);
    return clipped;
}

void GridModel::clearCells(const CellRange &range)
{
    const auto r = clippedRange(range);
    if (!r)
        return;
    dropFooter();
    for (int row = r->startRow; row <= r->endRow; ++row) {
        QString &packed = m_rows[static_cast<size_t>(row)];
        if (packed.isEmpty())
            continue;
        std::vector<QStringView> cells = unpackRow(packed);
        for (int column = r->startColumn; column <= r->endColumn && column < static_cast<int>(cells.size()); ++column)
            cells[static_cast<size_t>(column)] = QStringView();
        packed = packRow(cells, columnCount());
    }
    Q_EMIT cellsChanged(r->startRow, r->startColumn, r->endRow, r->endColumn);
}

// Row count, column widths, header bands, row height and colours stay; texts, formats, merges and
// frozen columns are cleared.
void GridModel::resetGrid()
{
    Q_EMIT aboutToReset();
    for (QString &packed : m_rows)
        packed = QString();
    m_formats.clear();
    m_merges.clear();
    m_frozenColumns = 0;
    Q_EMIT wasReset();
    setFooter({});
}

// Only a non-empty footer is cleared, so callers can call this before each edit without sending
// footerChanged needlessly.
void GridModel::dropFooter()
{
    if (!m_footer.isEmpty())
        setFooter({});
}

void GridModel::setFooter(QStringList cells)
{
    // Setting the same cells again sends no signal.
    if (cells == m_footer)
        return;
    m_footer = std::move(cells);
    Q_EMIT footerChanged();
}

void GridModel::mergeCells(const CellRange &range)
{
    const auto r = clippedRange(range);
    // An invalid or one-cell range changes nothing. Any existing merge that overlaps the new one
    // is removed whole, not cut: with (0,0)-(1,1) merged, merging (1,1)-(2,3) leaves only the new
    // range.
    if (!r || isSingleCell(*r))
        return;
    std::erase_if(m_merges, [&r](const CellRange &m) { return overlaps(m, *r); });
    m_merges.push_back(*r);
    Q_EMIT layoutChanged();
}

// All or nothing: each range must lie wholly inside the grid, cover more than one cell and share
// no cell with another; otherwise false is returned and the merges stay. covered marks every cell
// of the ranges checked so far, stored row by row.
bool GridModel::setMerges(std::vector<CellRange> merges)
{
    const auto columns = static_cast<size_t>(columnCount());
    std::vector<bool> covered(static_cast<size_t>(rowCount()) * columns);
    for (const CellRange &m : merges) {
        const auto clipped = clippedRange(m);
        if (!clipped || *clipped != m || isSingleCell(m))
            return false;
        for (int row = m.startRow; row <= m.endRow; ++row) {
            for (int column = m.startColumn; column <= m.endColumn; ++column) {
                const size_t cell = static_cast<size_t>(row) * columns + static_cast<size_t>(column);
                if (covered[cell])
                    return false;
                covered[cell] = true;
            }
        }
    }
    m_merges = std::move(merges);
    Q_EMIT layoutChanged();
    return true;
}

// Removes the first merge that covers the cell; a cell under no merge changes nothing.
void GridModel::splitCell(int row, int column)
{
    const auto covering = std::find_if(m_merges.begin(), m_merges.end(),
                                       [row, column](const CellRange &m) { return m.contains(row, column); });
    if (covering == m_merges.end())
        return;
    m_merges.erase(covering);
    Q_EMIT layoutChanged();
}

std::optional<CellRange> GridModel::mergeAt(int row, int column) const
{
    for (const CellRange &m : m_merges) {
        if (m.contains(row, column))
            return m;
    }
    return std::nullopt;
}

// -1 outside the grid; otherwise the cell's own size, or defaultFontSize when it has none.
int GridModel::fontSize(int row, int column) const
{
    if (!isInside(row, column))
        return -1;
    const auto it = m_formats.find({row, column});
    return it != m_formats.end() && it->second.fontSize ? *it->second.fontSize : defaultFontSize;
}

int GridModel::fontStyle(int row, int column) const
{
    if (!isInside(row, column))
        return -1;
    const auto it = m_formats.find({row, column});
    // 0, meaning no style bits, when the cell has no format entry.
    return it != m_formats.end() ? it->second.fontStyle : 0;
}

qint64 GridModel::textColour(int row, int column) const
{
    if (!isInside(row, column))
        return -1;
    const auto it = m_formats.find({row, column});
    return it != m_formats.end() && it->second.textColour ? *it->second.textColour : m_gridTextColour;
}

qint64 GridModel::backColour(int row, int column) const
{
    if (!isInside(row, column))
        return -1;
    const auto it = m_formats.find({row, column});
    if (it != m_formats.end() && it->second.backColour)
        return *it->second.backColour;
    // Without a colour of its own, a cell in a header band takes the header colour, and any other
    // cell takes the grid's.
    return isHeaderCell(row, column) ? m_headerBackColour : m_gridBackColour;
}

// The map stays sparse: a cell whose format becomes the default loses its entry rather than
// storing it. The whole clipped range is announced once through cellsChanged.
template <typename Change> void GridModel::changeFormats(const CellRange &range, Change change)
{
    const auto r = clippedRange(range);
    if (!r)
        return;
    for (int row = r->startRow; row <= r->endRow; ++row) {
        for (int column = r->startColumn; column <= r->endColumn; ++column) {
            const auto it = m_formats.find({row, column});
            CellFormat format = it != m_formats.end() ? it->second : CellFormat{};
            change(format);
            if (format.isDefault()) {
                if (it != m_formats.end())
                    m_formats.erase(it);
            } else if (it != m_formats.end()) {
                it->second = format;
            } else {
                m_formats.emplace(std::pair(row, column), format);
            }
        }
    }
    Q_EMIT cellsChanged(r->startRow, r->startColumn, r->endRow, r->endColumn);
}

void GridModel::setFontSize(const CellRange &range, int size)
{
    changeFormats(range, [size](CellFormat &f) { f.fontSize = size; });
}

void GridModel::setFontStyle(const CellRange &range, int style)
{
    changeFormats(range, [style](CellFormat &f) { f.fontStyle = style; });
}

void GridModel::setTextColour(const CellRange &range, Colour colour)
{
    changeFormats(range, [colour](CellFormat &f) { f.textColour = colour; });
}

void GridModel::setBackColour(const CellRange &range, Colour colour)
{
    changeFormats(range, [colour](CellFormat &f) { f.backColour = colour; });
}

// There is no bounds check: any place without an entry, inside the grid or not, gives the default
// format.
CellFormat GridModel::cellFormat(int row, int column) const
{
    const auto it = m_formats.find({row, column});
    return it != m_formats.end() ? it->second : CellFormat{};
}

void GridModel::setCellFormat(int row, int column, const CellFormat &format)
{
    if (!isInside(row, column))
        return;
    // Going through changeFormats means a default format removes the cell's entry.
    changeFormats(CellRange{row, column, row, column}, [&format](CellFormat &f) { f = format; });
}

// Each colour and width setter sends layoutChanged only on a real change.
void GridModel::setGridLineColour(Colour colour)
{
    if (colour == m_gridLineColour)
        return;
    m_gridLineColour = colour;
    Q_EMIT layoutChanged();
}

void GridModel::setGridBackColour(Colour colour)
{
    if (colour == m_gridBackColour)
        return;
    m_gridBackColour = colour;
    Q_EMIT layoutChanged();
}

void GridModel::setGridTextColour(Colour colour)
{
    if (colour == m_gridTextColour)
        return;
    m_gridTextColour = colour;
    Q_EMIT layoutChanged();
}

void GridModel::setHeaderBackColour(Colour colour)
{
    if (colour == m_headerBackColour)
        return;
    m_headerBackColour = colour;
    Q_EMIT layoutChanged();
}

// The width is stored as given, without limits.
void GridModel::setGridLineWidth(int pixels)
{
    if (pixels == m_gridLineWidth)
        return;
    m_gridLineWidth = pixels;
    Q_EMIT layoutChanged();
}

// Copies the table and its look but keeps this grid's focus and selection, fitted to the new size.
// Both wasReset and layoutChanged go out, so views refetch texts and repaint colours and widths;
// the footer follows last with its own signal.
void GridModel::assignTable(const GridModel &source)
{
    if (&source == this)
        return;
    Q_EMIT aboutToReset();
    m_rows = source.m_rows;
    m_columnWidths = source.m_columnWidths;
    m_formats = source.m_formats;
    m_merges = source.m_merges;
    m_headerRows = source.m_headerRows;
    m_headerColumns = source.m_headerColumns;
    m_frozenColumns = source.m_frozenColumns;
    m_rowHeight = source.m_rowHeight;
    m_gridLineColour = source.m_gridLineColour;
    m_gridBackColour = source.m_gridBackColour;
    m_gridTextColour = source.m_gridTextColour;
    m_headerBackColour = source.m_headerBackColour;
    m_gridLineWidth = source.m_gridLineWidth;
    keepFocusAndSelectionInside();
    Q_EMIT wasReset();
    Q_EMIT layoutChanged();
    setFooter(source.m_footer);
}

void GridModel::setFocus(int row, int column)
{
    // A place outside the grid clears the focus to (-1, -1).
    if (!isInside(row, column)) {
        row = -1;
        column = -1;
    }
    if (row == m_focusRow && column == m_focusColumn)
        return;
    m_focusRow = row;
    m_focusColumn = column;
    Q_EMIT selectionChanged();
}

void GridModel::setSelection(const CellRange &range)
{
    // The corners are put in order first, so (5,3)-(2,1) becomes (2,1)-(5,3); a range that
    // clippedRange refuses becomes an empty CellRange{}.
    CellRange normal{std::min(range.startRow, range.endRow), std::min(range.startColumn, range.endColumn),
                     std::max(range.startRow, range.endRow), std::max(range.startColumn, range.endColumn)};
    const CellRange selection = clippedRange(normal).value_or(CellRange{});
    if (selection == m_selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void GridModel::selectCell(int row, int column)
{
    setSelection(CellRange{row, column, row, column});
}

// The first non-empty footer cell leads, and the others follow after a full-width colon, joined by
// full-width commas. A cell that numbers::isNumberLiteral accepts gets its column's title in front
// when there is a header row. Traced: footer {"Total", "", "12", "x"} with "Qty" over column 2
// gives "Total：Qty 12，x"; with only one non-empty cell, that cell stands alone.
QString footerLine(const GridModel &grid)
{
    const QStringList &cells = grid.footer();
    QStringList parts;
    QString first;
    for (int column = 0; column < cells.size(); ++column) {
        const QString &cell = cells.at(column);
        if (cell.isEmpty())
            continue;
        if (first.isEmpty()) {
            first = cell;
            continue;
        }
        const QString title = grid.headerRowCount() > 0 ? grid.getCell(0, column) : QString();
        parts << (numbers::isNumberLiteral(cell) && !title.isEmpty() ? title + QLatin1Char(' ') + cell : cell);
    }
    if (parts.isEmpty())
        return first;
    return first + QString::fromUtf16(u"：") + parts.join(QString::fromUtf16(u"，"));
}

} // namespace quorvel
