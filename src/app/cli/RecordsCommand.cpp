#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "common/Csv.h"
#include "common/Logging.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "recordview/RecordGrid.h"

namespace quorvel::cli {
namespace {

// "正在读取考勤记录… 120000/365000" on standard error, rewritten in place about four times a
// second while the records are read, then ended with a line break. Silent unless shown.
class ReadProgress
{
public:
    ReadProgress(std::ostream &err, bool shown, std::optional<qint64> total)
        : m_err(err), m_shown(shown), m_total(total)
    {
        if (m_shown)
            print(0);
    }

    void rowsRead(qint64 rows)
    {
        // The clock is asked once in a while only; reading a row takes about a microsecond.
        if (!m_shown || rows % checkEveryRows != 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return;
        print(rows);
    }

    void finish(qint64 rows)
    {
        if (!m_shown)
            return;
        print(rows);
        m_err.put('\n');
        m_err.flush();
    }

private:
    static constexpr qint64 checkEveryRows = 512;
    static constexpr std::chrono::milliseconds interval{250};

    void print(qint64 rows)
    {
        QString line = QStringLiteral("\r正在读取考勤记录… ") + QString::number(rows);
        if (m_total)
            line += QLatin1Char('/') + QString::number(*m_total);
        const QByteArray bytes = line.toUtf8();
        m_err.write(bytes.constData(), bytes.size());
        m_err.flush();
        m_next = std::chrono::steady_clock::now() + interval;
    }

    std::ostream &m_err;
    bool m_shown;
    std::optional<qint64> m_total;
    std::chrono::steady_clock::time_point m_next;
};

// The number of records the query finds, for the progress; nothing when it cannot be counted.
std::optional<qint64> recordCount(Database &db, const RecordQuery &query)
{
    const auto statement = countRecords(query);
    Recordset *counted = statement ? db.query(statement->sql, statement->values) : nullptr;
    std::optional<qint64> count;
    if (counted && !counted->isEof())
        count = counted->readField(1).integer;
    db.closeRecordset(counted);
    return count;
}

// Rows go to the stream in blocks of about this size, each ending with a whole row.
constexpr size_t csvBlockBytes = 64 * 1024;

struct StreamedRecords
{
    bool whole = false;   // the engine read the result to its end
    bool written = false; // every byte reached the stream
};

// The header row, then each record of the result as a CSV row, written as it is read: the same
// bytes that csvLine gives for the record view's cells. Closes the result. The rows read before
// a read error are printed; they cannot be taken back.
StreamedRecords streamRecords(std::ostream &out, Database &db, Recordset *records, const QStringList &headers,
                              ReadProgress &progress)
{
    std::string buffer;
    buffer.reserve(csvBlockBytes + 4096);
    const QByteArray headerLine = csvLine(headers).toUtf8();
    buffer.append(headerLine.constData(), static_cast<size_t>(headerLine.size()));
    const int fields = static_cast<int>(headers.size());
    qint64 rows = 0;
    bool written = true;
    for (; !records->isEof(); records->moveNext()) {
        for (int field = 1; field <= fields; ++field) {
            if (field > 1)
                buffer += ',';
            const size_t start = buffer.size();
            records->appendText(field, buffer);
            csv::quoteFieldFrom(buffer, start);
        }
        buffer += "\r\n";
        ++rows;
        if (buffer.size() >= csvBlockBytes) {
            written = static_cast<bool>(out.write(buffer.data(), static_cast<std::streamsize>(buffer.size())));
            buffer.clear();
            if (!written)
                break;
        }
        progress.rowsRead(rows);
    }
    StreamedRecords result;
    result.whole = written && !records->failed();
    db.closeRecordset(records);
    if (written)
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    result.written = static_cast<bool>(out.flush());
    progress.finish(rows);
    return result;
}

// "读取考勤数据失败", as the window says it; the engine's words go to the log.
int readFailed(std::ostream &err, const Database &database)
{
    qCWarning(lcApp).noquote() << "cannot read the records:" << database.lastError();
    return fail(err, recordview::readFailedMessage());
}

int listRecords(Invocation &run)
{
    if (const auto message = missingSheetOption(run))
        return fail(run.err, *message);
    if (const auto message = periodOptionError(run))
        return fail(run.err, *message);
    QString message;
    const std::optional<TableOutput> output = tableOutput(run, message);
    if (!output)
        return fail(run.err, message);

    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(database, run.book));
    const QString sheetName = run.value(options::sheet.name);
    if (!sheetExists(database, sheetName))
        return fail(run.err, noSheetMessage(sheetName, run.book));

    RecordQuery query{sheetName, {}};
    query.condition.name = run.optionalValue(options::name.name);
    query.condition.year = run.optionalValue(options::year.name);
    query.condition.month = run.optionalValue(options::month.name);
    query.condition.day = run.optionalValue(options::day.name);
    // The total costs a pass over the records: only for someone watching the progress.
    const std::optional<qint64> total = run.showProgress ? recordCount(database, query) : std::nullopt;
    const auto statement = selectRecords(query);
    Recordset *result = statement ? database.query(statement->sql, statement->values) : nullptr;
    if (!result)
        return readFailed(run.err, database);
    // One row to start with, so that the grid grows to exactly the rows of the result.
    GridModel grid;
    grid.setRowCount(1);
    PlainShell shell;
    if (output->xlsx) {
        // The workbook is written from the whole record view, as the grid would show it.
        if (!recordview::loadRecords(grid, shell, database, result))
            return readFailed(run.err, database);
        QString reason;
        if (!gridexport::saveXlsx(grid, *output->file, &reason))
            return exportFailed(run.err, *output->file, reason);
        return 0;
    }
    // The header row is the record view's column titles, and a row has a field for each.
    recordview::setRecordColumns(grid, shell, false);
    QStringList headers;
    for (int column = 0; column < grid.columnCount(); ++column)
        headers << grid.getCell(0, column);
    std::optional<OutputFile> file;
    std::ostream *target = &run.out;
    if (output->file) {
        QString reason;
        file.emplace(*output->file);
        target = file->open(reason);
        if (!target) {
            database.closeRecordset(result);
            return exportFailed(run.err, *output->file, reason);
        }
        target->write(csv::utf8Bom, sizeof(csv::utf8Bom) - 1);
    }
    ReadProgress progress(run.err, run.showProgress, total);
    const StreamedRecords streamed = streamRecords(*target, database, result, headers, progress);
    if (!streamed.written)
        return output->file ? exportFailed(run.err, *output->file, QStringLiteral("the write failed"))
                            : fail(run.err, outputFailedMessage());
    // On standard output the rows printed so far stay printed; the status and the message say
    // they are not all. A file is not made of part of the records.
    if (!streamed.whole) {
        qCWarning(lcApp).noquote() << "cannot read the records to their end:" << database.lastError();
        return fail(run.err, recordview::readFailedMessage() + QStringLiteral("，输出不完整"));
    }
    if (file) {
        QString reason;
        if (!file->commit(reason))
            return exportFailed(run.err, *output->file, reason);
    }
    return 0;
}

} // namespace

const Command &recordsCommand()
{
    static const Command command{
        QStringLiteral("records"),
        CommandGroup::Reading,
        {options::sheet, options::name, options::year, options::month, options::day, options::format, options::output},
        {QStringLiteral("--db 文件 --sheet 考勤表 [--name 姓名] [--year 年] [--month 月] [--day 日]"),
         QStringLiteral("[--format csv|xlsx] [--output 文件]"), QStringLiteral("考勤记录，与主窗口的记录视图相同")},
        &listRecords};
    return command;
}

} // namespace quorvel::cli
