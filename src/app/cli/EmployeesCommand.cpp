/*
 * Prints or saves the employee roster. After the output choice is checked, the book is opened
 * read-only and its roster is read. The roster is then written as CSV to standard output, as an
 * xlsx file, or as a CSV file. --all and today's date are passed to whichever writer is used.
 */
#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "common/Clock.h"
#include "common/Csv.h"
#include "common/SafeFile.h"
#include "db/Database.h"
#include "roster/RosterFiles.h"

namespace quorvel::cli {
namespace {

// A flag: its empty value text means it takes no argument.
const Option all{QStringLiteral("all"), QString()};

int employees(Invocation &run)
{
    QString message;
    const std::optional<TableOutput> output = tableOutput(run, message);
    if (!output)
        return fail(run.err, message);
    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(database, run.book));
    const auto roster = roster::readRoster(database);
    if (!roster)
        return fail(run.err, QStringLiteral("无法读取员工名册"));
    const bool everyone = run.isSet(all.name);
    // Without --output, the CSV goes to standard output with no byte order mark.
    if (!output->file) {
        writeText(run.out, roster::rosterCsv(*roster, everyone, clock::today()));
        return 0;
    }
    QString reason;
    if (output->xlsx) {
        if (!roster::writeRosterXlsx(*roster, everyone, clock::today(), *output->file, reason))
            return fail(run.err, reason);
        return 0;
    }
    // A file for a spreadsheet starts with the byte order mark, so that it reads the texts as UTF-8.
    const QByteArray bytes = QByteArray(csv::utf8Bom) + roster::rosterCsv(*roster, everyone, clock::today()).toUtf8();
    // The whole file is written in one call. A failure is reported with the file's name.
    if (!safefile::writeAtomically(*output->file, bytes, &reason))
        return exportFailed(run.err, *output->file, reason);
    return 0;
}

} // namespace

const Command &employeesCommand()
{
    static const Command command{
        QStringLiteral("employees"),
        CommandGroup::Reading,
        {all, options::format, options::output},
        {QStringLiteral("--db 文件 [--all] [--format csv|xlsx] [--output 文件]"),
         QStringLiteral("员工名册（CSV）：工号,姓名,班组,入职日期,离职日期,考勤卡号,曾用名,备注；"
                        "--all 也列出已离职的员工")},
        &employees};
    return command;
}

} // namespace quorvel::cli
