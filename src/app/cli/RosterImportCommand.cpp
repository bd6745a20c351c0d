/*
 * Carries out roster-import. Before opening the book it reads the fallback rates from kqbpz.ini
 * and the CSV or xlsx table named by the positional argument. It then previews the table against
 * the book's current roster and imports that preview with today's date. Reading the table and the
 * ini file first means neither problem opens the book for writing.
 */
#include <QFileInfo>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "app/cli/RosterCommandSupport.h"
#include "common/Clock.h"
#include "db/Database.h"
#include "roster/RosterFiles.h"

namespace quorvel::cli {
namespace {

int rosterImport(Invocation &run)
{
    QString message;
    const auto fallback = rosteroptions::windowRates(run, message);
    if (!fallback)
        return fail(run.err, message);
    const auto table = roster::readTableFile(run.argument, message);
    if (!table)
        return fail(run.err, message);
    Database database;
    if (const auto refused = rosteroptions::openBook(run, database))
        return *refused;
    const auto roster = roster::readRoster(database);
    if (!roster)
        return fail(run.err, QStringLiteral("无法读取员工名册"));
    // The preview compares the table rows with the roster as read just now. importRoster receives
    // it together with the fallback rates.
    const roster::ImportPreview preview = roster::previewTable(*table, *roster);
    return rosteroptions::finish(run, roster::importRoster(database, preview, *fallback, clock::today()));
}

} // namespace

const Command &rosterImportCommand()
{
    static const Command command{
        QStringLiteral("roster-import"),
        CommandGroup::Writing,
        {options::dataDir},
        {QStringLiteral("--db 文件 [--data-dir 目录] 名册.csv|名册.xlsx"),
         QStringLiteral("导入员工名册：按列标题（工号、姓名、班组、入职日期、离职日期、考勤卡号、曾用名、备注、"),
         QStringLiteral("正班单价…、起始日期）读取；有一行有问题就一行也不导入")},
        &rosterImport,
        false,
        QStringLiteral("名册.csv|名册.xlsx")};
    return command;
}

} // namespace quorvel::cli
