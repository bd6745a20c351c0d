#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "roster/Roster.h"
#include "roster/RosterEdit.h"

namespace quorvel {
class Database;
}

// A roster brought in from a file (CSV in UTF-8 or GBK, or an .xlsx workbook) or made from the
// names of a sheet, and written out again. Reading makes a preview that names each row's problem;
// writing it is all or nothing.
namespace quorvel::roster {

// 工号,姓名,班组,入职日期,离职日期,考勤卡号,曾用名,备注: the columns of `quorvel employees` and of
// an exported roster.
QStringList rosterColumnTitles();
// The title of a rate set's first day in a roster file.
inline constexpr char16_t rateFromTitle[] = u"起始日期";
// Former names are written into one field, joined by this.
inline constexpr char16_t formerNameSeparator[] = u"、";

// The cells of a table file, row by row, as text (an xlsx number as written in the file). For an
// xlsx, `serialDates` says that numbers in date columns are the spreadsheet's day numbers.
struct TextTable
{
    std::vector<QStringList> rows;
    bool serialDates = false;
    bool date1904 = false; // the workbook counts its days from 1904
};

// The first worksheet of an .xlsx file or a CSV file (UTF-8 with or without a BOM, else GBK),
// by the file's name ending; nothing, with the reason in Chinese, when it cannot be read.
std::optional<TextTable> readTableFile(const QString &path, QString &reason);
// CSV bytes as a table: UTF-8 when they are valid UTF-8, else GBK.
TextTable readCsvBytes(const QByteArray &bytes);

struct ImportRow
{
    int line = 0; // the row's number in the file (1 = its first row); 0 for rows made from a sheet
    WorkerFields worker;
    QStringList formerNames;
    GivenRates rates{};             // the rate items the row gives
    std::optional<QDate> ratesFrom; // 起始日期 (入职日期 when the row gives rates but no date)
    QString problem;                // why the row cannot be written; empty when it can

    bool hasRates() const;
};

struct ImportPreview
{
    QStringList titles;          // the header row as found
    QStringList unknownTitles;   // titles that are no roster column
    std::vector<ImportRow> rows; // the rows under the header that are not empty
    QString problem;             // a problem of the whole file (no 姓名 column, nothing to import)

    // Nothing stands in the way of writing every row.
    bool writable() const;
    int problemCount() const;
    // The problems, one line each: "第5行：入职日期“2026-13-01”不是日期".
    QStringList problemLines() const;
};

// Finds the header (the first row with a 姓名 cell; the rows above it are titles and skipped),
// reads the rows below it by their column titles in any order, and checks each against the
// roster and the rows above it.
ImportPreview previewTable(const TextTable &table, const Roster &roster);

// "从考勤表生成名册": one row per distinct name of the sheet that is no worker's name or former
// name yet, 入职日期 = the name's first record; nothing when the sheet cannot be read.
std::optional<ImportPreview> previewFromSheet(Database &db, const QString &sheet);

// Writes every row of the preview in one transaction: its workers, former names (theirs until
// `today`) and rate sets (the items a row leaves out take the fallback, the wage window's
// rates). Checked again inside the transaction: the first row with a problem refuses the whole
// import and names its line; nothing is written then.
[[nodiscard]] EditResult importRoster(Database &db, const ImportPreview &preview, const AllRates &fallback,
                                      const QDate &today);

// The roster as CSV text under rosterColumnTitles(), one line per worker in roster order;
// without `all` only the workers still employed on `today` (no 离职日期, or one not before it).
QString rosterCsv(const Roster &roster, bool all, const QDate &today);
// The same rows into an .xlsx (first row the titles), written beside the target and renamed
// into place; false with the reason in Chinese.
bool writeRosterXlsx(const Roster &roster, bool all, const QDate &today, const QString &path, QString &reason);

} // namespace quorvel::roster
