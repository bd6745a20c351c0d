#include "app/CommandLine.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include <QCommandLineParser>

#include "common/Logging.h"
#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "grid/GridModel.h"
#include "platform/RunDirectory.h"
#include "sheets/RecordGrid.h"
#include "wages/WageComputation.h"

namespace quorvel::cli {
namespace {

constexpr int failed = 2;

const QString sheetsCommand = QStringLiteral("sheets");
const QString recordsCommand = QStringLiteral("records");
const QString wagesCommand = QStringLiteral("wages");

struct Failure
{
    QString message;
};

void writeText(std::ostream &stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    stream.write(bytes.constData(), bytes.size());
}

QString readPasswordLine(std::istream &in)
{
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// Every row and column of the grid, the header row first.
void writeGrid(std::ostream &out, const GridModel &grid)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList fields;
        fields.reserve(grid.columnCount());
        for (int column = 0; column < grid.columnCount(); ++column)
            fields << grid.getCell(row, column);
        writeText(out, csvLine(fields));
    }
}

bool sheetExists(Database &db, const QString &name)
{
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

} // namespace

bool isCommand(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return false;
    const QString &first = arguments.at(1);
    return first == sheetsCommand || first == recordsCommand || first == wagesCommand;
}

QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields) {
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n')) ||
            field.contains(QLatin1Char('\r'))) {
            QString escaped = field;
            escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + escaped + QLatin1Char('"');
        } else {
            quoted << field;
        }
    }
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err)
{
    if (!isCommand(arguments))
        return fail(err, QStringLiteral("expected a command: sheets, records or wages"));
    const QString &command = arguments.at(1);
    const bool records = command == recordsCommand;
    const bool wage = command == wagesCommand;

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
    parser.addOptions({db, passwordStdin, dataDir, verbose});
    if (records || wage)
        parser.addOptions({sheet, year, month, day});
    if (records)
        parser.addOption(name);
    if (wage)
        parser.addOptions({employee, rates});

    if (!parser.parse(arguments))
        return fail(err, parser.errorText());
    // The command's own one-line message says what failed; the engine's words only with --verbose.
    logging::setVerbose(parser.isSet(verbose));
    logging::setQuiet(!parser.isSet(verbose));
    if (parser.positionalArguments().size() != 1)
        return fail(err, QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().value(1)));
    if (!parser.isSet(db))
        return fail(err, QStringLiteral("--db FILE is required"));
    if ((records || wage) && !parser.isSet(sheet))
        return fail(err, QStringLiteral("--sheet NAME is required"));
    for (const QCommandLineOption *part : {&year, &month, &day}) {
        if ((records || wage) && parser.isSet(*part) && !numbers::isWholeNumberLiteral(parser.value(*part)))
            return fail(err, QStringLiteral("--%1 must be a whole number").arg(part->names().constFirst()));
    }

    std::optional<wages::RateTexts> rateTexts;
    if (wage) {
        const QString runDir = platform::runDirectory(
            parser.isSet(dataDir) ? QStringList{QStringLiteral("--data-dir"), parser.value(dataDir)} : QStringList());
        const IniFile ini(platform::pathIn(runDir, QStringLiteral("kqbpz.ini")));
        Failure failure;
        rateTexts = ratesFrom(ini, parser.value(rates), failure);
        if (!rateTexts)
            return fail(err, failure.message);
    }

    const QString path = parser.value(db);
    const QString password = parser.isSet(passwordStdin) ? readPasswordLine(in) : QString();
    const QString cannotOpen = QStringLiteral("cannot open %1: wrong password, or not a database").arg(path);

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

    if (records) {
        RecordQuery query{sheetName, {}};
        query.condition.name = optionalValue(name);
        query.condition.year = optionalValue(year);
        query.condition.month = optionalValue(month);
        query.condition.day = optionalValue(day);
        const auto statement = selectRecords(query);
        Recordset *result = statement ? database.query(statement->sql, statement->values) : nullptr;
        if (!result)
            return fail(err, QStringLiteral("the records cannot be read: %1").arg(database.lastError()));
        // Part of the records is never printed as if it were all of them.
        if (!recordview::loadRecords(grid, shell, database, result))
            return fail(err, QStringLiteral("the records cannot be read: %1").arg(database.lastError()));
        writeGrid(out, grid);
        return 0;
    }

    const RecordCondition period = wages::periodCondition(parser.value(year), parser.value(month), parser.value(day));
    const QString who = parser.isSet(employee) ? parser.value(employee) : QString::fromUtf16(wages::allEmployees);
    const wages::WageTable table = wages::computeWages(database, sheetName, period, who, wages::toRates(*rateTexts));
    if (table.outcome == wages::WageOutcome::ZeroPiecesPerUnit)
        return fail(err, QString::fromUtf16(wages::zeroPiecesPerUnitText));
    if (table.outcome == wages::WageOutcome::ReadFailed)
        return fail(err, QStringLiteral("the records cannot be read: %1").arg(database.lastError()));
    if (table.outcome == wages::WageOutcome::NothingToCompute)
        writeText(err,
                  QStringLiteral("quorvel: ") + QString::fromUtf16(wages::nothingToComputeText) + QLatin1Char('\n'));
    wages::showWageTable(grid, shell, table);
    writeGrid(out, grid);
    return 0;
}

} // namespace quorvel::cli
