#include <optional>
#include <ostream>
#include <utility>

#include <QDir>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "calendar/BookSettings.h"
#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "platform/RunDirectory.h"
#include "wages/Money.h"
#include "wages/Payslips.h"
#include "wages/WageComputation.h"

// The wage table of a period, printed (wages) or as payslips in a PDF (payslips): the same
// table with the same options.
namespace quorvel::cli {
namespace {

const Option employee{QStringLiteral("employee"), QStringLiteral("NAME")};
const Option rates{QStringLiteral("rates"), QStringLiteral("KEY=VALUE,...")};
const Option rounding{QStringLiteral("rounding"), QStringLiteral("none|fen|jiao|yuan")};
const Option overtimeRule{QStringLiteral("overtime-rule"), QStringLiteral("none|law")};
const Option multipliers{QStringLiteral("multipliers"), QStringLiteral("a,b,c")};

// The book's overtime rule and multipliers with those of the options in their place, for this
// run only; the message when an option is not valid.
std::optional<QString> overrideRules(const Invocation &run, wages::PayRules &rules)
{
    if (const auto rule = run.optionalValue(overtimeRule.name)) {
        const auto parsed = settings::overtimeRuleFromKey(rule->trimmed());
        if (!parsed)
            return QStringLiteral("--overtime-rule must be none or law");
        rules.overtimeRule = *parsed;
    }
    if (const auto text = run.optionalValue(multipliers.name)) {
        QString error;
        const auto parsed = settings::parseMultipliers(*text, &error);
        if (!parsed)
            return QStringLiteral("--multipliers: ") + error;
        rules.multipliers = *parsed;
    }
    return std::nullopt;
}

// The rates of kqbpz.ini, with those given as key=value pairs in place of theirs.
std::optional<wages::RateTexts> ratesFrom(const IniFile &ini, const QString &given, QString &message)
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
            message = QStringLiteral("--rates: unknown rate \"%1\"").arg(key);
            return std::nullopt;
        }
        if (!numbers::isNumberLiteral(value)) {
            message = QStringLiteral("--rates: %1 is not a number").arg(key);
            return std::nullopt;
        }
        *target = value;
    }
    return texts;
}

// What both commands compute: the options checked, the book opened, the table worked out.
struct ComputedWages
{
    wages::WageRates rates;
    wages::WageTable table;
};

std::optional<ComputedWages> computeFromOptions(Invocation &run, int &status)
{
    const auto refuse = [&run, &status](const QString &message) {
        status = fail(run.err, message);
        return std::nullopt;
    };
    const QString runDir = platform::runDirectory(
        run.isSet(options::dataDir.name) ? QStringList{QStringLiteral("--data-dir"), run.value(options::dataDir.name)}
                                         : QStringList());
    const IniFile ini(platform::pathIn(runDir, QStringLiteral("kqbpz.ini")));
    QString message;
    const std::optional<wages::RateTexts> rateTexts = ratesFrom(ini, run.value(rates.name), message);
    if (!rateTexts)
        return refuse(message);
    // Without --rounding, the window's choice kept in kqbpz.ini.
    const auto chosen =
        run.isSet(rounding.name) ? wages::roundingFromOption(run.value(rounding.name)) : wages::readRounding(ini);
    if (!chosen)
        return refuse(QStringLiteral("--rounding must be none, fen, jiao or yuan"));
    // Checked before the book is opened.
    wages::PayRules check;
    if (const auto problem = overrideRules(run, check))
        return refuse(*problem);

    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return refuse(cannotOpenMessage(database, run.book));
    const QString sheetName = run.value(options::sheet.name);
    if (!sheetExists(database, sheetName))
        return refuse(QStringLiteral("no sheet \"%1\" in %2").arg(sheetName, run.book));

    const RecordCondition period = wages::periodCondition(run.value(options::year.name), run.value(options::month.name),
                                                          run.value(options::day.name));
    const QString who = run.optionalValue(employee.name).value_or(QString::fromUtf16(wages::allEmployees));
    std::optional<wages::PayRules> rules = wages::readPayRules(database);
    if (!rules)
        return refuse(QStringLiteral("cannot read the settings of %1: %2").arg(run.book, database.lastError()));
    if (const auto problem = overrideRules(run, *rules))
        return refuse(*problem);
    ComputedWages computed{wages::toRates(*rateTexts), {}};
    computed.table = wages::computeWages(database, sheetName, period, who, computed.rates, *chosen, *rules);
    if (computed.table.outcome == wages::WageOutcome::ZeroPiecesPerUnit)
        return refuse(QString::fromUtf16(wages::zeroPiecesPerUnitText));
    if (computed.table.outcome == wages::WageOutcome::ReadFailed)
        return refuse(QStringLiteral("the records cannot be read: %1").arg(database.lastError()));
    // What the calendar does not know changes what the law's rule pays: said, not hidden.
    for (const QString &note : computed.table.calendarNotes)
        writeText(run.err, QStringLiteral("quorvel: ") + note + QLatin1Char('\n'));
    return computed;
}

std::optional<QString> periodError(const Invocation &run)
{
    if (const auto message = missingSheetOption(run))
        return message;
    return periodOptionError(run);
}

int printWages(Invocation &run)
{
    if (const auto message = periodError(run))
        return fail(run.err, *message);
    QString message;
    const std::optional<TableOutput> output = tableOutput(run, message);
    if (!output)
        return fail(run.err, message);
    int status = 0;
    const std::optional<ComputedWages> computed = computeFromOptions(run, status);
    if (!computed)
        return status;
    if (computed->table.outcome == wages::WageOutcome::NothingToCompute)
        writeText(run.err,
                  QStringLiteral("quorvel: ") + QString::fromUtf16(wages::nothingToComputeText) + QLatin1Char('\n'));
    GridModel grid;
    grid.setRowCount(1);
    PlainShell shell;
    wages::showWageTable(grid, shell, computed->table);
    if (!output->file) {
        const QByteArray bytes = gridexport::csvBytes(grid, false);
        run.out.write(bytes.constData(), bytes.size());
        return 0;
    }
    QString reason;
    if (!(output->xlsx ? gridexport::saveXlsx(grid, *output->file, &reason)
                       : gridexport::saveCsv(grid, *output->file, &reason)))
        return fail(run.err, QStringLiteral("cannot write %1: %2").arg(*output->file, reason));
    return 0;
}

int writePayslips(Invocation &run)
{
    if (const auto message = periodError(run))
        return fail(run.err, *message);
    if (run.value(options::output.name).isEmpty())
        return fail(run.err, QStringLiteral("--output FILE.pdf is required"));
    int status = 0;
    const std::optional<ComputedWages> computed = computeFromOptions(run, status);
    if (!computed)
        return status;
    if (computed->table.lines.empty())
        return fail(run.err, QStringLiteral("no employee has records in the period; no payslips written"));
    const QString target = run.value(options::output.name);
    QString reason;
    if (!wages::savePayslipPdf(target, computed->table, computed->rates, &reason))
        return fail(run.err,
                    QStringLiteral("no payslips written to %1: %2").arg(QDir::toNativeSeparators(target), reason));
    return 0;
}

const QList<Option> wageOptions{options::sheet, options::year, options::month, options::day,     employee,       rates,
                                rounding,       overtimeRule,  multipliers,    options::dataDir, options::output};

} // namespace

const Command &wagesCommand()
{
    static const Command command{
        QStringLiteral("wages"),
        CommandGroup::Reading,
        wageOptions + QList<Option>{options::format},
        {QStringLiteral("--db FILE --sheet NAME [--year Y] [--month M] [--day D] [--employee NAME]"),
         QStringLiteral("[--rates KEY=VALUE,...] [--rounding none|fen|jiao|yuan] [--data-dir DIR]"),
         QStringLiteral("[--overtime-rule none|law] [--multipliers a,b,c] [--format csv|xlsx] [--output FILE]"),
         QStringLiteral("--overtime-rule and --multipliers replace the book's settings for this run;"),
         QStringLiteral("with a pay period from day N, --year and --month name a pay month (26th to 25th);"),
         QStringLiteral("--output FILE writes the file instead (CSV with a byte order mark for spreadsheets);"),
         QStringLiteral("xlsx needs --output")},
        &printWages};
    return command;
}

const Command &payslipsCommand()
{
    static const Command command{
        QStringLiteral("payslips"),
        CommandGroup::WritingFile,
        wageOptions,
        {QStringLiteral("--db FILE --sheet NAME [--year Y] [--month M] [--day D] [--employee NAME]"),
         QStringLiteral("[--rates KEY=VALUE,...] [--rounding none|fen|jiao|yuan] [--data-dir DIR]"),
         QStringLiteral("[--overtime-rule none|law] [--multipliers a,b,c] --output FILE.pdf"),
         QStringLiteral("one payslip per employee of the wage table, three to an A4 page")},
        &writePayslips,
        true};
    return command;
}

} // namespace quorvel::cli
