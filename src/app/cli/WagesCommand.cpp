/*
 * Works out the wage table for the wages and payslips commands. computeFromOptions does the shared
 * work in a fixed order. It reads the run directory's kqbpz.ini, merges in --rates, and checks the
 * rounding and rule overrides. It then opens the book read-only, reads the sheet, roster and book
 * settings, and has wages::computeWages build the table. printWages lays the table out in a grid
 * and writes it as CSV or xlsx, while writePayslips saves a PDF. A refusal writes its message and
 * hands its status back through the caller's int.
 */
#include <optional>
#include <ostream>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "calendar/BookSettings.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "config/IniFile.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "platform/RunDirectory.h"
#include "recordview/RecordGrid.h"
#include "roster/Roster.h"
#include "wages/Money.h"
#include "wages/Payslips.h"
#include "wages/WageComputation.h"

// The wage table of a period, printed (wages) or as payslips in a PDF (payslips): the same
// table with the same options.
namespace quorvel::cli {
namespace {

const Option employee{QStringLiteral("employee"), QStringLiteral("姓名")};
const Option rates{QStringLiteral("rates"), QStringLiteral("键=值,...")};
const Option rounding{QStringLiteral("rounding"), QStringLiteral("none|fen|jiao|yuan")};
const Option overtimeRule{QStringLiteral("overtime-rule"), QStringLiteral("none|law")};
const Option multipliers{QStringLiteral("multipliers"), QStringLiteral("a,b,c")};

// The book's overtime rule and multipliers with those of the options in their place, for this
// run only; the message when an option is not valid.
std::optional<QString> overrideRules(const Invocation &run, wages::PayRules &rules)
{
    // Each override applies only when its option is present; otherwise the rule already in rules
    // is kept.
    if (const auto rule = run.optionalValue(overtimeRule.name)) {
        // The key is trimmed before it is looked up.
        const auto parsed = settings::overtimeRuleFromKey(rule->trimmed());
        if (!parsed)
            return QStringLiteral("--overtime-rule 须为 none 或 law");
        rules.overtimeRule = *parsed;
    }
    if (const auto text = run.optionalValue(multipliers.name)) {
        QString error;
        const auto parsed = settings::parseMultipliers(*text, &error);
        if (!parsed)
            return QStringLiteral("--multipliers：") + error;
        rules.multipliers = *parsed;
    }
    // An empty result means every option given was parsed and written into rules.
    return std::nullopt;
}

// The rates of kqbpz.ini, with those given as key=value pairs in place of theirs; `named` tells
// whether a pair named a rate that pays or deducts.
std::optional<wages::RateTexts> ratesFrom(const IniFile &ini, const QString &given, bool &named, QString &message)
{
    // Starts from kqbpz.ini's texts, so an item not named in the pairs keeps the ini's text.
    wages::RateTexts texts = wages::readRates(ini);
    // named starts false and becomes true only through a valid pair.
    named = false;
    for (const QString &pair : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1).trimmed();
        const wages::RateField *field = nullptr;
        // Matching ignores case, and the loop does not stop early, so the last matching field
        // wins.
        for (const wages::RateField &candidate : wages::rateFields) {
            if (key.compare(QString::fromUtf16(candidate.key), Qt::CaseInsensitive) == 0)
                field = &candidate;
        }
        if (!field) {
            QStringList keys;
            for (const wages::RateField &candidate : wages::rateFields)
                keys << QString::fromUtf16(candidate.key);
            message =
                QStringLiteral("--rates：未知的工资标准“%1”（可用：%2）").arg(key, keys.join(QStringLiteral("、")));
            return std::nullopt;
        }
        const QString name = QString::fromUtf16(field->name);
        // Two separate checks, so the message tells text that is no number apart from a number out
        // of range.
        if (!numbers::isNumberLiteral(value)) {
            message = QStringLiteral("--rates：%1（%2）须为数字：%3").arg(name, key, value);
            return std::nullopt;
        }
        if (!numbers::typedNumber(value)) {
            message = QStringLiteral("--rates：%1（%2）超出数值范围：%3").arg(name, key, value);
            return std::nullopt;
        }
        // The text is stored, not the parsed number; toRates converts it later in
        // computeFromOptions.
        texts.*field->text = value;
        // piecesPerUnit neither pays nor deducts, so a --rates that names only that item leaves
        // named false.
        named = named || field->value != &wages::WageRates::piecesPerUnit;
    }
    // The given ones are numbers: a rate of kqbpz.ini that is none would fill the table with inf.
    if (const auto problem = wages::ratesProblem(texts)) {
        // The message points at kqbpz.ini, because the given values have already passed the checks
        // above.
        message = QStringLiteral("kqbpz.ini 中的") + *problem;
        return std::nullopt;
    }
    return texts;
}

// What both commands compute: the options checked, the book opened, the table worked out.
struct ComputedWages
{
    // The rates actually used, kept so the payslips can be printed with them.
    wages::WageRates rates;
    wages::WageTable table;
};

std::optional<ComputedWages> computeFromOptions(Invocation &run, int &status)
{
    // Writes the message, stores fail's status for the caller and yields an empty result. Every
    // refusal in this function returns through it.
    const auto refuse = [&run, &status](const QString &message) {
        status = fail(run.err, message);
        return std::nullopt;
    };
    // The run directory of the window: --data-dir, QUORVEL_DATA_DIR, or the program's own place
    // (the user's data folder for an installed program).
    const QString runDir = platform::runDirectory(
        run.isSet(options::dataDir.name) ? QStringList{QStringLiteral("--data-dir"), run.value(options::dataDir.name)}
                                         : QStringList());
    const QString iniPath = platform::pathIn(runDir, QStringLiteral("kqbpz.ini"));
    // A pipe or a device there would hang the read, or feed it without end.
    if (const QFileInfo info(iniPath); info.exists() && !info.isFile())
        return refuse(QStringLiteral("kqbpz.ini 不是普通文件：%1").arg(QDir::toNativeSeparators(iniPath)));
    const IniFile ini(iniPath);
    QString message;
    bool named = false;
    // Without --rates the value is empty, so only kqbpz.ini's texts count.
    const std::optional<wages::RateTexts> rateTexts = ratesFrom(ini, run.value(rates.name), named, message);
    if (!rateTexts)
        return refuse(message);
    // Without --rounding, the window's choice kept in kqbpz.ini.
    const auto chosen =
        run.isSet(rounding.name) ? wages::roundingFromOption(run.value(rounding.name)) : wages::readRounding(ini);
    // An empty result from either source gets this message, even when it came from kqbpz.ini
    // without --rounding.
    if (!chosen)
        return refuse(QStringLiteral("--rounding 须为 none、fen、jiao 或 yuan"));
    // Checked before the book is opened.
    wages::PayRules check;
    // The overrides are tried on a throwaway PayRules so that a bad option fails before the book
    // is opened. They are applied again to the book's own rules further down.
    if (const auto problem = overrideRules(run, check))
        return refuse(*problem);
    const wages::WageRates wageRates = wages::toRates(*rateTexts);
    // Without a rate that pays, every amount paid at these rates would be 0: most likely the wrong
    // run directory, or rates never entered. A roster's rate sets may leave them unused.
    const bool noRates = !named && !wages::anyPayRate(wageRates);
    // Built here because it is used both when the book cannot be opened and after the roster
    // check.
    const QString noRatesMessage =
        QStringLiteral("没有设置工资标准：%1 中没有，--rates 也没有给出（如 --rates zhenban=10,jiaban=15）")
            .arg(QDir::toNativeSeparators(iniPath));

    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return refuse(noRates ? noRatesMessage : cannotOpenMessage(database, run.book));
    if (noRates) {
        // A roster may hold rate sets, so the run goes on when one exists. An empty result from
        // hasRoster is treated as a read failure.
        const std::optional<bool> withRoster = roster::hasRoster(database);
        if (!withRoster) {
            qCWarning(lcApp).noquote() << "cannot read the roster:" << database.lastError();
            return refuse(recordview::readFailedMessage());
        }
        if (!*withRoster)
            return refuse(noRatesMessage);
    }
    const QString sheetName = run.value(options::sheet.name);
    if (!sheetExists(database, sheetName))
        return refuse(noSheetMessage(sheetName, run.book));

    // The period is built from the year, month and day texts, whether they were given or not.
    const RecordCondition period = wages::periodCondition(run.value(options::year.name), run.value(options::month.name),
                                                          run.value(options::day.name));
    // Without --employee, who is wages::allEmployees.
    const QString who = run.optionalValue(employee.name).value_or(QString::fromUtf16(wages::allEmployees));
    std::optional<wages::PayRules> rules = wages::readPayRules(database);
    if (!rules) {
        qCWarning(lcApp).noquote() << "cannot read the book's settings:" << database.lastError();
        return refuse(recordview::readFailedMessage());
    }
    // Now applied to the book's own rules. These are the same options that passed the check above,
    // so the check gives the same result.
    if (const auto problem = overrideRules(run, *rules))
        return refuse(*problem);
    // rates is set before computeWages, so the table is computed from the same copy the result
    // keeps.
    ComputedWages computed{wageRates, {}};
    computed.table = wages::computeWages(database, sheetName, period, who, computed.rates, *chosen, *rules);
    // NothingToCompute is not refused here. wages prints a notice, and payslips refuses only on an
    // empty table.
    switch (computed.table.outcome) {
    case wages::WageOutcome::ZeroPiecesPerUnit:
        return refuse(QString::fromUtf16(wages::zeroPiecesPerUnitText));
    case wages::WageOutcome::NotFinite:
        return refuse(computed.table.problem);
    case wages::WageOutcome::ReadFailed:
        qCWarning(lcApp).noquote() << "cannot read the records:" << database.lastError();
        return refuse(recordview::readFailedMessage());
    case wages::WageOutcome::Computed:
    case wages::WageOutcome::NothingToCompute:
        break;
    }
    // With no rates, a line that usesFallbackRates reports would be paid from empty rates. Such
    // lines are named and the run is refused, while lines fully covered by roster rate sets pass.
    if (noRates) {
        QStringList unpaid;
        for (const wages::WageLine &line : computed.table.lines) {
            if (wages::usesFallbackRates(line))
                unpaid << line.name;
        }
        if (!unpaid.isEmpty())
            return refuse(noRatesMessage + QStringLiteral("；员工名册没有给出这些人全部记录的工资标准：%1")
                                               .arg(unpaid.join(QStringLiteral("、"))));
    }
    // What the calendar does not know changes what the law's rule pays: said, not hidden.
    for (const QString &note : computed.table.calendarNotes + computed.table.notes)
        writeText(run.err, QStringLiteral("quorvel: ") + note + QLatin1Char('\n'));
    return computed;
}

// The sheet option is checked first, then the period options. The first message found is returned.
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
    // Receives fail's status when computeFromOptions returns nothing.
    int status = 0;
    const std::optional<ComputedWages> computed = computeFromOptions(run, status);
    if (!computed)
        return status;
    // The notice goes to standard error, and the table is still printed after it.
    if (computed->table.outcome == wages::WageOutcome::NothingToCompute)
        writeMessage(run.err, QString::fromUtf16(wages::nothingToComputeText));
    GridModel grid;
    // One row to start with, as the records command sets up its grid.
    grid.setRowCount(1);
    PlainShell shell;
    wages::showWageTable(grid, shell, computed->table);
    if (!output->file) {
        const QByteArray bytes = gridexport::csvBytes(grid, false);
        // Both the write and the flush are checked, so a closed output is reported with a failure
        // status.
        if (!run.out.write(bytes.constData(), bytes.size()) || !run.out.flush())
            return fail(run.err, outputFailedMessage());
        return 0;
    }
    QString reason;
    if (!(output->xlsx ? gridexport::saveXlsx(grid, *output->file, &reason)
                       : gridexport::saveCsv(grid, *output->file, &reason)))
        return exportFailed(run.err, *output->file, reason);
    return 0;
}

int writePayslips(Invocation &run)
{
    if (const auto message = periodError(run))
        return fail(run.err, *message);
    // Checked before any computing, because payslips are only written to a file.
    if (run.value(options::output.name).isEmpty())
        return fail(run.err, QStringLiteral("缺少 --output 文件.pdf"));
    int status = 0;
    const std::optional<ComputedWages> computed = computeFromOptions(run, status);
    if (!computed)
        return status;
    // As the window: nobody with records in the period is nothing to print.
    if (computed->table.lines.empty())
        return fail(run.err, QString::fromUtf16(wages::nothingToComputeText) + QStringLiteral("，未写入工资条"));
    const QString target = run.value(options::output.name);
    QString reason;
    // computed->rates goes into the PDF along with the table.
    if (!wages::savePayslipPdf(target, computed->table, computed->rates, &reason))
        return fail(run.err, QStringLiteral("工资条未能保存到 %1：%2").arg(QDir::toNativeSeparators(target), reason));
    return 0;
}

// Shared by both commands. wages adds --format on top of these, while payslips only write a PDF.
const QList<Option> wageOptions{options::sheet, options::year, options::month, options::day,     employee,       rates,
                                rounding,       overtimeRule,  multipliers,    options::dataDir, options::output};

} // namespace

const Command &wagesCommand()
{
    static const Command command{
        QStringLiteral("wages"),
        CommandGroup::Reading,
        wageOptions + QList<Option>{options::format},
        {QStringLiteral("--db 文件 --sheet 考勤表 [--year 年] [--month 月] [--day 日] [--employee 姓名]"),
         QStringLiteral("[--rates 键=值,...] [--rounding none|fen|jiao|yuan] [--data-dir 目录]"),
         QStringLiteral("[--overtime-rule none|law] [--multipliers a,b,c] [--format csv|xlsx] [--output 文件]"),
         QStringLiteral("工资表，与“计算工资”相同；有员工名册时按名册中记录当天有效的工资标准计算，"),
         QStringLiteral("名册没有给出的按运行目录 kqbpz.ini 中的工资标准，--rates 给出的优先"),
         QStringLiteral("（zhenban 正班费、jiaban 加班费、jijianfei 计件费、jijiandanwei 计件单位、"),
         QStringLiteral("chidaoKC 迟到1分扣除、kuanggongKC 旷工1天扣除）；--overtime-rule 与 --multipliers"),
         QStringLiteral("只在本次代替考勤数据库的加班规则与倍数（平日、休息日、节假日）；工资周期从上月某日起时，"),
         QStringLiteral("--year 与 --month 指工资月（如 26 日至 25 日）；--output 写入文件（CSV 带字节顺序标记），"),
         QStringLiteral("xlsx 须与 --output 同用")},
        &printWages};
    return command;
}

const Command &payslipsCommand()
{
    // Grouped as WritingFile, unlike wages: the command writes a file even though it opens the
    // book read-only.
    static const Command command{
        QStringLiteral("payslips"),
        CommandGroup::WritingFile,
        wageOptions,
        {QStringLiteral("--db 文件 --sheet 考勤表 [--year 年] [--month 月] [--day 日] [--employee 姓名]"),
         QStringLiteral("[--rates 键=值,...] [--rounding none|fen|jiao|yuan] [--data-dir 目录]"),
         QStringLiteral("[--overtime-rule none|law] [--multipliers a,b,c] --output 文件.pdf"),
         QStringLiteral("同一工资表的工资条，每人一张，每张 A4 纸三张")},
        &writePayslips,
        true};
    return command;
}

} // namespace quorvel::cli
