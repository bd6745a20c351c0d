#include "app/cli/CommandLine.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/cli/CommandContext.h"
#include "common/Clock.h"
#include "common/Csv.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "platform/RunDirectory.h"
#include "records/AddEmployee.h"
#include "records/AddHours.h"
#include "sheets/Backups.h"
#include "recordview/RecordGrid.h"
#include "wages/Money.h"
#include "wages/Payslips.h"
#include "wages/WageComputation.h"

namespace quorvel::cli {
namespace {

constexpr int failed = 2;

const QString sheetsCommand = QStringLiteral("sheets");
const QString recordsCommand = QStringLiteral("records");
const QString wagesCommand = QStringLiteral("wages");
const QString addEmployeeCommand = QStringLiteral("add-employee");
const QString addHoursCommand = QStringLiteral("add-hours");
const QString backupCommand = QStringLiteral("backup");
const QString payslipsCommand = QStringLiteral("payslips");

bool isHelp(const QString &word)
{
    return word == QStringLiteral("--help") || word == QStringLiteral("-h") || word == QStringLiteral("help");
}

struct Failure
{
    QString message;
};

void writeText(std::ostream &stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    stream.write(bytes.constData(), bytes.size());
}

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

bool sheetExists(Database &db, const QString &name)
{
    // The program's own tables (the change history) are no sheets.
    if (!sheet::isValidName(name))
        return false;
    Recordset *found =
        db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
    const bool exists = found && !found->isEof();
    db.closeRecordset(found);
    return exists;
}

// The rates of kqbpz.ini, with those given as key=value pairs in place of theirs.
std::optional<wages::RateTexts> ratesFrom(const IniFile &ini, const QString &given, Failure &failure)
{
    wages::RateTexts texts = wages::readRates(ini);
    if (given.isEmpty())
        return texts;
    const std::pair<const config::Key *, QString *> keys[] = {
        {&config::regularRate, &texts.regular}, {&config::overtimeRate, &texts.overtime},
        {&config::pieceRate, &texts.piece},     {&config::piecesPerUnit, &texts.piecesPerUnit},
        {&config::lateDeduction, &texts.late},  {&config::absenceDeduction, &texts.absence},
    };
    for (const QString &pair : given.split(QLatin1Char(','))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1).trimmed();
        QString *target = nullptr;
        for (const auto &[configKey, text] : keys) {
            if (key.compare(QString::fromUtf16(configKey->name), Qt::CaseInsensitive) == 0)
                target = text;
        }
        if (!target) {
            failure.message = QStringLiteral("--rates: unknown rate \"%1\"").arg(key);
            return std::nullopt;
        }
        if (!numbers::isNumberLiteral(value)) {
            failure.message = QStringLiteral("--rates: %1 is not a number").arg(key);
            return std::nullopt;
        }
        *target = value;
    }
    return texts;
}

int fail(std::ostream &err, const QString &message)
{
    writeText(err, QStringLiteral("quorvel: ") + message + QLatin1Char('\n'));
    return failed;
}

// The file of --output, written beside its place and renamed into place only when whole: a
// failure leaves what was there as it was, and no part of the output.
class OutputFile
{
public:
    explicit OutputFile(QString path) : m_path(std::move(path)) {}
    ~OutputFile()
    {
        if (m_temporary) {
            m_stream.close();
            QFile::remove(*m_temporary);
        }
    }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The stream into the temporary file; null, with the reason, when it cannot be made.
    std::ostream *open(QString &reason)
    {
        m_temporary = safefile::reserveBeside(m_path, &reason);
        if (!m_temporary)
            return nullptr;
        m_stream.open(QFile::encodeName(*m_temporary).toStdString(), std::ios::binary | std::ios::trunc);
        if (!m_stream) {
            reason = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(*m_temporary));
            return nullptr;
        }
        return &m_stream;
    }

    // Closes the stream and renames the file into place.
    bool commit(QString &reason)
    {
        m_stream.close();
        if (!m_stream) {
            reason = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(*m_temporary));
            return false;
        }
        if (!safefile::replaceWith(*m_temporary, m_path, &reason))
            return false;
        m_temporary.reset();
        return true;
    }

private:
    QString m_path;
    std::optional<QString> m_temporary;
    std::ofstream m_stream;
};

} // namespace

namespace {

bool isTableFileName(const QString &argument)
{
    return !argument.startsWith(QLatin1Char('-')) && argument.endsWith(QStringLiteral(".kqb"), Qt::CaseInsensitive);
}

} // namespace

bool isCommand(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return false;
    const QString &first = arguments.at(1);
    return (!first.startsWith(QLatin1Char('-')) && !isTableFileName(first)) || isHelp(first);
}

std::optional<QString> tableFileArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("--data-dir") || argument == QStringLiteral("--new-sheet"))
            ++i;
        else if (isTableFileName(argument))
            return argument;
    }
    return std::nullopt;
}

bool paints(const QString &command)
{
    return command == payslipsCommand;
}

QString usage()
{
    return QStringLiteral(
        "usage: quorvel [--data-dir DIR] [--password-stdin] [--new-sheet NAME] [--exit-after-startup] [--verbose]\n"
        "               [FILE.kqb]\n"
        "       quorvel COMMAND --db FILE [options] [--password-stdin] [--verbose]\n"
        "\n"
        "commands (CSV on standard output; the database is opened read-only):\n"
        "  sheets       --db FILE\n"
        "  records      --db FILE --sheet NAME [--name N] [--year Y] [--month M] [--day D]\n"
        "               [--format csv|xlsx] [--output FILE]\n"
        "  wages        --db FILE --sheet NAME [--year Y] [--month M] [--day D] [--employee NAME]\n"
        "               [--rates KEY=VALUE,...] [--rounding none|fen|jiao|yuan] [--data-dir DIR]\n"
        "               [--format csv|xlsx] [--output FILE]\n"
        "               --output FILE writes the file instead (CSV with a byte order mark for spreadsheets);\n"
        "               xlsx needs --output\n"
        "commands that write a file (through a temporary file; nothing is left of a failed one):\n"
        "  payslips     --db FILE --sheet NAME [--year Y] [--month M] [--day D] [--employee NAME]\n"
        "               [--rates KEY=VALUE,...] [--rounding none|fen|jiao|yuan] [--data-dir DIR]\n"
        "               --output FILE.pdf\n"
        "               one payslip per employee of the wage table, three to an A4 page\n"
        "commands that write (the message on standard error; nothing is written unless all of it is):\n"
        "  add-employee --db FILE --sheet NAME --date YYYY-MM-DD --name N [--regular H] [--overtime H]\n"
        "               [--pieces N] [--absence D] [--late M] [--leave D]\n"
        "  add-hours    --db FILE --sheet NAME --date YYYY-MM-DD (--all [--except \"A B\"] | --name N)\n"
        "               [--regular H] [--overtime H] [--pieces N] [--absence D] [--late M]\n"
        "  backup       --db FILE --to DIR [--keep-daily N] [--keep-monthly M]\n"
        "               a checked copy that keeps the book's password, DIR/NAME-YYYYMMDD.mdb (today's is\n"
        "               replaced); with --keep-*, the older dated copies are removed as the program does\n"
        "\n"
        "--password-stdin reads the database password from the first line of standard input.\n"
        "Exit code 0 on success, 2 on a bad option, a database that cannot be opened, or a refusal.\n"
        "records prints each row as it is read: on a read error the output is incomplete and the exit status is 2.\n");
}

QString csvLine(const QStringList &fields)
{
    return csv::line(fields);
}

int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err, bool showProgress)
{
    const QString command = arguments.value(1);
    if (isHelp(command)) {
        writeText(out, usage());
        return 0;
    }
    if (!QStringList{sheetsCommand, recordsCommand, wagesCommand, payslipsCommand, addEmployeeCommand, addHoursCommand,
                     backupCommand}
             .contains(command)) {
        writeText(err, QStringLiteral("quorvel: unknown command \"%1\"\n\n").arg(command) + usage());
        return failed;
    }
    const bool listRecords = command == recordsCommand;
    const bool payslips = command == payslipsCommand;
    // The payslips come from the same wage table, with the same options.
    const bool wage = command == wagesCommand || payslips;
    const bool addEmployee = command == addEmployeeCommand;
    const bool addHours = command == addHoursCommand;
    const bool backup = command == backupCommand;

    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption sheet(QStringLiteral("sheet"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption name(QStringLiteral("name"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption year(QStringLiteral("year"), QString(), QStringLiteral("Y"));
    const QCommandLineOption month(QStringLiteral("month"), QString(), QStringLiteral("M"));
    const QCommandLineOption day(QStringLiteral("day"), QString(), QStringLiteral("D"));
    const QCommandLineOption employee(QStringLiteral("employee"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption rates(QStringLiteral("rates"), QString(), QStringLiteral("KEY=VALUE,..."));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption date(QStringLiteral("date"), QString(), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption except(QStringLiteral("except"), QString(), QStringLiteral("NAMES"));
    const QCommandLineOption regular(QStringLiteral("regular"), QString(), QStringLiteral("H"));
    const QCommandLineOption overtime(QStringLiteral("overtime"), QString(), QStringLiteral("H"));
    const QCommandLineOption pieces(QStringLiteral("pieces"), QString(), QStringLiteral("N"));
    const QCommandLineOption absence(QStringLiteral("absence"), QString(), QStringLiteral("D"));
    const QCommandLineOption late(QStringLiteral("late"), QString(), QStringLiteral("M"));
    const QCommandLineOption leave(QStringLiteral("leave"), QString(), QStringLiteral("D"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption keepDaily(QStringLiteral("keep-daily"), QString(), QStringLiteral("N"));
    const QCommandLineOption keepMonthly(QStringLiteral("keep-monthly"), QString(), QStringLiteral("M"));
    const QCommandLineOption rounding(QStringLiteral("rounding"), QString(), QStringLiteral("none|fen|jiao|yuan"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("csv|xlsx"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    parser.addOptions({db, passwordStdin, dataDir, verbose});
    if (listRecords || wage)
        parser.addOptions({sheet, year, month, day, output});
    if (listRecords || (wage && !payslips))
        parser.addOption(format);
    if (listRecords)
        parser.addOption(name);
    if (wage)
        parser.addOptions({employee, rates, rounding});
    if (addEmployee || addHours)
        parser.addOptions({sheet, date, name, regular, overtime, pieces, absence, late});
    if (addEmployee)
        parser.addOption(leave);
    if (addHours)
        parser.addOptions({all, except});
    if (backup)
        parser.addOptions({to, keepDaily, keepMonthly});

    if (!parser.parse(arguments))
        return fail(err, parser.errorText());
    // The command's own one-line message says what failed; the engine's words only with --verbose.
    logging::setVerbose(parser.isSet(verbose));
    logging::setQuiet(!parser.isSet(verbose));
    if (parser.positionalArguments().size() != 1)
        return fail(err, QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().value(1)));
    if (!parser.isSet(db))
        return fail(err, QStringLiteral("--db FILE is required"));
    if ((listRecords || wage || addEmployee || addHours) && !parser.isSet(sheet))
        return fail(err, QStringLiteral("--sheet NAME is required"));
    for (const QCommandLineOption *part : {&year, &month, &day}) {
        if ((listRecords || wage) && parser.isSet(*part) && !numbers::isWholeNumberLiteral(parser.value(*part)))
            return fail(err, QStringLiteral("--%1 must be a whole number").arg(part->names().constFirst()));
    }

    if (payslips && parser.value(output).isEmpty())
        return fail(err, QStringLiteral("--output FILE.pdf is required"));

    const bool exporting = listRecords || (wage && !payslips);
    const QString formatName = exporting && parser.isSet(format) ? parser.value(format) : QStringLiteral("csv");
    if (formatName != QStringLiteral("csv") && formatName != QStringLiteral("xlsx"))
        return fail(err, QStringLiteral("--format must be csv or xlsx"));
    const bool xlsx = formatName == QStringLiteral("xlsx");
    const std::optional<QString> outputPath =
        exporting && parser.isSet(output) ? std::optional<QString>(parser.value(output)) : std::nullopt;
    // A workbook is no text for a terminal or a pipe.
    if (xlsx && !outputPath)
        return fail(err, QStringLiteral("--format xlsx needs --output FILE"));

    std::optional<wages::RateTexts> rateTexts;
    wages::MoneyRounding moneyRounding = wages::MoneyRounding::None;
    if (wage) {
        const QString runDir = platform::runDirectory(
            parser.isSet(dataDir) ? QStringList{QStringLiteral("--data-dir"), parser.value(dataDir)} : QStringList());
        const IniFile ini(platform::pathIn(runDir, QStringLiteral("kqbpz.ini")));
        Failure failure;
        rateTexts = ratesFrom(ini, parser.value(rates), failure);
        if (!rateTexts)
            return fail(err, failure.message);
        // Without --rounding, the window's choice kept in kqbpz.ini.
        const auto chosen =
            parser.isSet(rounding) ? wages::roundingFromOption(parser.value(rounding)) : wages::readRounding(ini);
        if (!chosen)
            return fail(err, QStringLiteral("--rounding must be none, fen, jiao or yuan"));
        moneyRounding = *chosen;
    }

    const QString path = parser.value(db);
    QString password;
    if (parser.isSet(passwordStdin)) {
        const std::optional<QString> line = readPasswordLine(in);
        if (!line)
            return fail(err, QStringLiteral("the password line is longer than %1 bytes").arg(maxPasswordLineBytes));
        password = *line;
    }
    const QString cannotOpen = QStringLiteral("cannot open %1: wrong password, or not a database").arg(path);

    if (backup) {
        if (!parser.isSet(to))
            return fail(err, QStringLiteral("--to DIR is required"));
        // The copy just made is always one of those kept.
        const struct
        {
            const QCommandLineOption &option;
            int least;
        } counts[] = {{keepDaily, 1}, {keepMonthly, 0}};
        for (const auto &count : counts) {
            const QString value = parser.value(count.option);
            if (parser.isSet(count.option) &&
                (!numbers::isWholeNumberLiteral(value) || numbers::textToInteger(value.trimmed()) < count.least ||
                 numbers::textToInteger(value.trimmed()) > backups::maxKeptCopies))
                return fail(err, QStringLiteral("--%1 must be a whole number from %2 to %3")
                                     .arg(count.option.names().constFirst())
                                     .arg(count.least)
                                     .arg(backups::maxKeptCopies));
        }
        Database book;
        if (!book.openDatabase(path, password, Database::OpenMode::ReadOnly))
            return fail(err, cannotOpen);
        // The key derived from the password opens the copy for its check.
        const Secret key = book.connectionKey();
        book.closeDatabase();
        const QString folder = parser.value(to);
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            return fail(err, QStringLiteral("cannot make the folder %1").arg(folder));
        const QString target = backups::datedCopyPath(folder, path, clock::today());
        QString reason;
        if (!dbfiles::copyVerified(path, target, key, clock::now(), &reason))
            return fail(err,
                        QStringLiteral("no backup written to %1: %2").arg(QDir::toNativeSeparators(target), reason));
        if (parser.isSet(keepDaily) || parser.isSet(keepMonthly)) {
            // One count given: the other is the program's default.
            const auto kept = [&parser](const QCommandLineOption &option, const config::Key &key) {
                return static_cast<int>(numbers::textToInteger(
                    parser.isSet(option) ? parser.value(option).trimmed() : QString::fromUtf16(key.defaultValue)));
            };
            const QStringList failures = backups::pruneDatedCopies(
                folder, path, kept(keepDaily, config::dailyCopiesKept), kept(keepMonthly, config::monthlyCopiesKept));
            if (!failures.isEmpty())
                return fail(err, QStringLiteral("the backup is written, but older copies were not removed: %1")
                                     .arg(failures.join(QStringLiteral("; "))));
        }
        return 0;
    }

    if (addEmployee || addHours) {
        const QDate day = QDate::fromString(parser.value(date), Qt::ISODate);
        if (!day.isValid())
            return fail(err, QStringLiteral("--date YYYY-MM-DD is required"));
        if (addEmployee && !parser.isSet(name))
            return fail(err, QStringLiteral("--name N is required"));
        if (addHours && parser.isSet(all) == parser.isSet(name))
            return fail(err, QStringLiteral("either --all or --name N"));
        if (addHours && parser.isSet(except) && !parser.isSet(all))
            return fail(err, QStringLiteral("--except goes with --all"));

        CommandContext session;
        session.prompter.sink = [&err](const QString &message) {
            writeText(err, QStringLiteral("quorvel: ") + message + QLatin1Char('\n'));
        };
        if (!session.db.openDatabase(path, password))
            return fail(err, cannotOpen);
        const QString sheetName = parser.value(sheet);
        if (!sheetExists(session.db, sheetName))
            return fail(err, QStringLiteral("no sheet \"%1\" in %2").arg(sheetName, path));
        session.state.dbPath = path;
        session.state.sheetName = sheetName;
        const auto typed = [&parser](const QCommandLineOption &option) {
            return parser.isSet(option) ? parser.value(option) : QStringLiteral("0");
        };
        if (addEmployee) {
            const records::RecordValues values{typed(regular), typed(overtime), typed(pieces),
                                               typed(absence), typed(late),     typed(leave)};
            return records::addEmployee(session.ctx, parser.value(name), QString::number(day.year()),
                                        QString::number(day.month()), QString::number(day.day()), values)
                       ? 0
                       : failed;
        }
        records::AddHoursRequest request;
        request.date = day;
        request.regular = typed(regular);
        request.overtime = typed(overtime);
        request.pieces = typed(pieces);
        request.absent = typed(absence);
        request.late = typed(late);
        request.target = parser.isSet(all) ? records::HoursTarget::AllEmployees : records::HoursTarget::NamedEmployee;
        request.listed = records::employeeNames(session.ctx);
        request.exclusion = parser.value(except);
        request.namedEmployee = parser.value(name);
        request.allOrNothing = true;
        return records::addHours(session.ctx, request).succeeded ? 0 : failed;
    }

    if (command == sheetsCommand) {
        QStringList names;
        if (!dbfiles::listSheets(path, password, names))
            return fail(err, cannotOpen);
        for (const QString &sheetName : names)
            writeText(out, csvLine({sheetName}));
        return 0;
    }

    Database database;
    if (!database.openDatabase(path, password, Database::OpenMode::ReadOnly))
        return fail(err, cannotOpen);
    const QString sheetName = parser.value(sheet);
    if (!sheetExists(database, sheetName))
        return fail(err, QStringLiteral("no sheet \"%1\" in %2").arg(sheetName, path));

    auto optionalValue = [&parser](const QCommandLineOption &option) -> std::optional<QString> {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    // One row to start with, so that the grid grows to exactly the rows of the result.
    GridModel grid;
    grid.setRowCount(1);
    PlainShell shell;

    if (listRecords) {
        RecordQuery query{sheetName, {}};
        query.condition.name = optionalValue(name);
        query.condition.year = optionalValue(year);
        query.condition.month = optionalValue(month);
        query.condition.day = optionalValue(day);
        // The total costs a pass over the records: only for someone watching the progress.
        const std::optional<qint64> total = showProgress ? recordCount(database, query) : std::nullopt;
        const auto statement = selectRecords(query);
        Recordset *result = statement ? database.query(statement->sql, statement->values) : nullptr;
        if (!result)
            return fail(err, QStringLiteral("the records cannot be read: %1").arg(database.lastError()));
        if (xlsx) {
            // The workbook is written from the whole record view, as the grid would show it.
            if (!recordview::loadRecords(grid, shell, database, result))
                return fail(err,
                            QStringLiteral("the records cannot be read to their end: %1").arg(database.lastError()));
            QString reason;
            if (!gridexport::saveXlsx(grid, *outputPath, &reason))
                return fail(err, QStringLiteral("cannot write %1: %2").arg(*outputPath, reason));
            return 0;
        }
        // The header row is the record view's column titles, and a row has a field for each.
        recordview::setRecordColumns(grid, shell, false);
        QStringList headers;
        for (int column = 0; column < grid.columnCount(); ++column)
            headers << grid.getCell(0, column);
        std::optional<OutputFile> file;
        std::ostream *target = &out;
        if (outputPath) {
            QString reason;
            file.emplace(*outputPath);
            target = file->open(reason);
            if (!target) {
                database.closeRecordset(result);
                return fail(err, QStringLiteral("cannot write %1: %2").arg(*outputPath, reason));
            }
            target->write(csv::utf8Bom, sizeof(csv::utf8Bom) - 1);
        }
        ReadProgress progress(err, showProgress, total);
        const StreamedRecords streamed = streamRecords(*target, database, result, headers, progress);
        if (!streamed.written)
            return fail(err, outputPath ? QStringLiteral("cannot write %1").arg(*outputPath)
                                        : QStringLiteral("the records cannot be written to standard output"));
        // On standard output the rows printed so far stay printed; the status and the message say
        // they are not all. A file is not made of part of the records.
        if (!streamed.whole)
            return fail(err, QStringLiteral("the records cannot be read to their end, the output is incomplete: %1")
                                 .arg(database.lastError()));
        if (file) {
            QString reason;
            if (!file->commit(reason))
                return fail(err, QStringLiteral("cannot write %1: %2").arg(*outputPath, reason));
        }
        return 0;
    }

    const RecordCondition period = wages::periodCondition(parser.value(year), parser.value(month), parser.value(day));
    const QString who = parser.isSet(employee) ? parser.value(employee) : QString::fromUtf16(wages::allEmployees);
    const wages::WageRates wageRates = wages::toRates(*rateTexts);
    const wages::WageTable table = wages::computeWages(database, sheetName, period, who, wageRates, moneyRounding);
    if (table.outcome == wages::WageOutcome::ZeroPiecesPerUnit)
        return fail(err, QString::fromUtf16(wages::zeroPiecesPerUnitText));
    if (table.outcome == wages::WageOutcome::ReadFailed)
        return fail(err, QStringLiteral("the records cannot be read: %1").arg(database.lastError()));
    if (payslips) {
        if (table.lines.empty())
            return fail(err, QStringLiteral("no employee has records in the period; no payslips written"));
        const QString target = parser.value(output);
        QString reason;
        if (!wages::savePayslipPdf(target, table, wageRates, &reason))
            return fail(err,
                        QStringLiteral("no payslips written to %1: %2").arg(QDir::toNativeSeparators(target), reason));
        return 0;
    }
    if (table.outcome == wages::WageOutcome::NothingToCompute)
        writeText(err,
                  QStringLiteral("quorvel: ") + QString::fromUtf16(wages::nothingToComputeText) + QLatin1Char('\n'));
    wages::showWageTable(grid, shell, table);
    if (!outputPath) {
        const QByteArray bytes = gridexport::csvBytes(grid, false);
        out.write(bytes.constData(), bytes.size());
        return 0;
    }
    QString reason;
    if (!(xlsx ? gridexport::saveXlsx(grid, *outputPath, &reason) : gridexport::saveCsv(grid, *outputPath, &reason)))
        return fail(err, QStringLiteral("cannot write %1: %2").arg(*outputPath, reason));
    return 0;
}

std::optional<QString> readPasswordLine(std::istream &in)
{
    std::string line;
    char c = 0;
    while (in.get(c) && c != '\n') {
        if (line.size() == maxPasswordLineBytes) {
            std::fill(line.begin(), line.end(), '\0');
            return std::nullopt;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

} // namespace quorvel::cli
