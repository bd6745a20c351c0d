#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

namespace quorvel {

// A colour as the program stores it: 0x00BBGGRR.
using Colour = quint32;

struct CellRange
{
    int startRow = -1;
    int startColumn = -1;
    int endRow = -1;
    int endColumn = -1;

    bool contains(int row, int column) const
    {
        return row >= startRow && row <= endRow && column >= startColumn && column <= endColumn;
    }
    bool operator==(const CellRange &) const = default;
};

enum FontStyle : int { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// A cell's own format; unset parts fall back to the grid's defaults.
struct CellFormat
{
    std::optional<int> fontSize;
    int fontStyle = 0;
    std::optional<Colour> textColour;
    std::optional<Colour> backColour;

    bool isDefault() const { return !fontSize && fontStyle == 0 && !textColour && !backColour; }
    bool operator==(const CellFormat &) const = default;
};

// One row in the grid's own packed form, written cell by cell into a string the caller keeps:
// a load of many rows makes no string per cell. GridModel::setPackedRows takes the rows over.
class PackedRowWriter
{
public:
    // Starts the row in `row`, which is emptied.
    explicit PackedRowWriter(QString &row) : m_row(row) { m_row.clear(); }

    // Appends one cell whose text `write` appends to the string it is handed; the cell's text
    // comes back, valid until the row changes.
    template <typename Write> QStringView cell(Write write)
    {
        const qsizetype start = m_row.size();
        m_row.append(QChar(u'\0'));
        write(m_row);
        return finishCell(start);
    }
    // Drops the empty cells at the end.
    void finish() { m_row.truncate(m_usedEnd); }

private:
    QStringView finishCell(qsizetype start);

    QString &m_row;
    qsizetype m_usedEnd = 0;
};

// The table behind the main grid: cells, formats, merges, sizes, header counts and colours.
// Rows and columns count from 0 with the header row and column included. Cell texts are kept
// packed one string per row, so a view of hundreds of thousands of records stays small.
class GridModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultColumnWidth = 64;
    static constexpr int defaultRowHeight = 22;
    static constexpr int defaultFontSize = 12;

    explicit GridModel(QObject *parent = nullptr);

    // Counts, headers included; never less than 1.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return static_cast<int>(m_columnWidths.size()); }
    void setRowCount(int rows);
    void setColumnCount(int columns);

    int headerRowCount() const { return m_headerRows; }
    int headerColumnCount() const { return m_headerColumns; }
    void setHeaderRowCount(int count);    // 0 or 1
    void setHeaderColumnCount(int count); // 0 or 1

    // The columns right of the header column that stay in view while the grid scrolls sideways
    // and are printed again on every page of columns, as the header column is (the 姓名 of a wage
    // table or a month sheet); 0 for none. Whatever replaces the table (resetGrid) sets it back
    // to 0.
    int frozenColumnCount() const { return m_frozenColumns; }
    void setFrozenColumnCount(int count);

    // The last row with a text in any cell (the header row when the body is empty): what is
    // below holds nothing to print.
    int lastRowWithText() const;

    // "" for an empty cell or a place outside the grid; setting outside the grid is ignored.
    QString getCell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // The row's texts from column 0 to its last non-empty cell (none for an empty row or a
    // place outside the grid), as views into the grid's own storage: valid until it changes.
    std::vector<QStringView> rowCells(int row) const;
    // Rows firstRow .. firstRow + rows.size() - 1 get these texts (each row at most columnCount
    // texts, missing ones empty); the grid grows when needed and the other rows stay as they
    // are. One reset notification instead of one per cell.
    void setRows(int firstRow, const std::vector<QStringList> &rows);
    // The same from rows made with PackedRowWriter, which are moved in (each at most
    // columnCount cells).
    void setPackedRows(int firstRow, std::vector<QString> &rows);
    // The same from texts kept elsewhere, such as a file being read.
    void setRowViews(int firstRow, const std::vector<std::vector<QStringView>> &rows);

    // The texts of rows firstRow and below become those of the other grid, which has as many
    // columns and is left without them; rows of this grid beyond the other's stay, emptied.
    // Formats and merges stay as they are. Time and memory do not grow with the rows moved.
    void takeRows(GridModel &source, int firstRow);

    int columnWidth(int column) const;
    void setColumnWidth(int column, int pixels);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int pixels);

    // A new row with the text in column 0 / a new column with the title in row 0 (its width
    // fitted to the title); appended when the position is missing, in the header or past the end.
    void insertRow(const QString &text, std::optional<int> beforeRow = std::nullopt);
    void insertColumn(const QString &title, std::optional<int> beforeColumn = std::nullopt);
    // Ignored outside the grid or when it is the only row (column) left.
    void deleteRow(int row);
    void deleteColumn(int column);

    // The range clipped to the grid; nothing for a negative or reversed corner or a range
    // wholly outside.
    std::optional<CellRange> clippedRange(const CellRange &range) const;

    void clearCells(const CellRange &range);
    // Empties every cell and drops cell formats and merges; counts, headers and grid-wide properties stay.
    // The footer goes too.
    void resetGrid();

    // One row of cells shown below the table, not one of its rows (the wage table's totals);
    // empty when there is none. Whatever replaces the grid's table (resetGrid, takeRows, a table
    // without one taken over by assignTable) takes it away, and so does any change to the cells
    // below the header row or to the rows and columns: totals of other numbers would be wrong.
    void setFooter(QStringList cells);
    const QStringList &footer() const { return m_footer; }

    // A range with a negative or reversed corner is ignored; others are clipped to the grid.
    void mergeCells(const CellRange &range);
    // Replaces every merge at once, in time linear in the merges and the cells they cover.
    // False, and the merges unchanged, when one is a single cell, reaches outside the grid or
    // overlaps another.
    [[nodiscard]] bool setMerges(std::vector<CellRange> merges);
    void splitCell(int row, int column);
    // The merge that covers the cell, if any.
    std::optional<CellRange> mergeAt(int row, int column) const;
    const std::vector<CellRange> &merges() const { return m_merges; }

    // -1 outside the grid.
    int fontSize(int row, int column) const;
    int fontStyle(int row, int column) const;
    qint64 textColour(int row, int column) const;
    qint64 backColour(int row, int column) const;
    void setFontSize(const CellRange &range, int size);
    void setFontStyle(const CellRange &range, int style);
    void setTextColour(const CellRange &range, Colour colour);
    void setBackColour(const CellRange &range, Colour colour);
    CellFormat cellFormat(int row, int column) const;
    const std::map<std::pair<int, int>, CellFormat> &cellFormats() const { return m_formats; }
    void setCellFormat(int row, int column, const CellFormat &format);

    Colour gridLineColour() const { return m_gridLineColour; }
    Colour gridBackColour() const { return m_gridBackColour; }
    Colour gridTextColour() const { return m_gridTextColour; }
    Colour headerBackColour() const { return m_headerBackColour; }
    int gridLineWidth() const { return m_gridLineWidth; }
    void setGridLineColour(Colour colour);
    void setGridBackColour(Colour colour);
    void setGridTextColour(Colour colour);
    void setHeaderBackColour(Colour colour);
    void setGridLineWidth(int pixels);

    // Takes over the whole table of another grid (counts, texts, formats, merges, sizes,
    // header counts, colours, footer) in one reset; the focus and selection are kept where they fit.
    void assignTable(const GridModel &source);

    // Focus and selection, kept in step with the view; -1 when none.
    int focusRow() const { return m_focusRow; }
    int focusColumn() const { return m_focusColumn; }
    void setFocus(int row, int column);
    int selectionStartRow() const { return m_selection.startRow; }
    int selectionStartColumn() const { return m_selection.startColumn; }
    int selectionEndRow() const { return m_selection.endRow; }
    int selectionEndColumn() const { return m_selection.endColumn; }
    CellRange selection() const { return m_selection; }
    // Normalised so that start <= end; a range of -1 clears the selection.
    void setSelection(const CellRange &range);
    // Selects that one cell; the focus does not move.
    void selectCell(int row, int column);

    // Whether the table's texts or counts changed since markUnchanged: a free table that was
    // typed into but not saved.
    bool changedSinceMarked() const { return m_changes != m_markedChanges; }
    void markUnchanged() { m_markedChanges = m_changes; }

    // The grid's events, raised by the view (or by tests standing in for the user).
    void raiseEditStarted() { Q_EMIT editStarted(); }
    void raiseEditFinished() { Q_EMIT editFinished(); }
    void raiseClicked(int x, int y) { Q_EMIT clicked(x, y); }

Q_SIGNALS:
    void editStarted();
    void editFinished();
    void clicked(int x, int y);

    // For the view adapter.
    // Around changes of the counts or header counts and bulk loads.
    void aboutToReset();
    void wasReset();
    void cellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn);
    void layoutChanged();    // sizes, colours, line width, merges
    void selectionChanged(); // the focus or the selection moved
    void footerChanged();

private:
    bool isInside(int row, int column) const;
    bool isHeaderCell(int row, int column) const;
    template <typename Change> void changeFormats(const CellRange &range, Change change);
    void keepFocusAndSelectionInside();
    // Any change to the table's body takes the footer away.
    void dropFooter();

    // One string per row: each cell as its length (one or two characters) and its text;
    // trailing empty cells are left out, so an empty row costs nothing.
    std::vector<QString> m_rows;
    std::vector<int> m_columnWidths;
    std::map<std::pair<int, int>, CellFormat> m_formats;
    std::vector<CellRange> m_merges;
    int m_headerRows = 1;
    int m_headerColumns = 1;
    int m_frozenColumns = 0;
    int m_rowHeight = defaultRowHeight;
    Colour m_gridLineColour = 0xC0C0C0;
    Colour m_gridBackColour = 0xFFFFFF;
    Colour m_gridTextColour = 0x000000;
    Colour m_headerBackColour = 0xE0E0E0;
    int m_gridLineWidth = 1;
    int m_focusRow = -1;
    int m_focusColumn = -1;
    CellRange m_selection;
    QStringList m_footer;
    quint64 m_changes = 0;
    quint64 m_markedChanges = 0;
};

// The footer as one line of text: its first cell, then the other cells that are not empty, a number
// after its column's title ("合计：3人，2013年2月，正班工时 47.5，总工资(元) 745"). Empty without a
// footer.
QString footerLine(const GridModel &grid);

} // namespace quorvel
