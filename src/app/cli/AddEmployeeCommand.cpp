/*
 * Defines the add-employee command-line command. addEmployee checks the sheet, date, name and
 * value options before anything is opened, then opens the sheet for writing in a CommandContext.
 * It hands the six values to records::addEmployee as text, with unset ones given as 0.
 * addEmployeeCommand builds the command once and returns the same static object on every call.
 */
#include "app/cli/Command.h"
#include "app/cli/CommandContext.h"
#include "app/cli/CommandSupport.h"
#include "records/AddEmployee.h"

namespace quorvel::cli {
namespace {

// This one list feeds both the command's option list and valueOptionError, so every value named in
// the help text is also checked.
const QList<Option> valueOptions{options::regular, options::overtime, options::pieces,
                                 options::absence, options::late,     options::leave};

int addEmployee(Invocation &run)
{
    if (const auto message = missingSheetOption(run))
        return fail(run.err, *message);
    QString message;
    const std::optional<QDate> day = dateOption(run, message);
    if (!day)
        return fail(run.err, message);
    if (run.value(options::name.name).isEmpty())
        return fail(run.err, QStringLiteral("请输入员工姓名（--name 姓名）"));
    if (const auto problem = valueOptionError(run, valueOptions))
        return fail(run.err, *problem);
    CommandContext session;
    if (const auto refused = openSheetForWriting(run, session))
        return *refused;
    // An unset option becomes the text 0, so records::addEmployee always receives six strings;
    // values that were set pass through as typed, after valueOptionError has accepted them.
    const auto typed = [&run](const Option &option) {
        return run.isSet(option.name) ? run.value(option.name) : QStringLiteral("0");
    };
    const records::RecordValues values{typed(options::regular), typed(options::overtime), typed(options::pieces),
                                       typed(options::absence), typed(options::late),     typed(options::leave)};
    // The date goes in as three decimal strings; month 3 and day 5 become "3" and "5", with no
    // leading zero.
    if (!records::addEmployee(session.ctx, run.value(options::name.name), QString::number(day->year()),
                              QString::number(day->month()), QString::number(day->day()), values))
        return failed;
    // The window shows the new record; here the same word as 添加工时 says that it is in the book.
    writeMessage(run.err, QStringLiteral("添加成功"));
    return 0;
}

} // namespace

const Command &addEmployeeCommand()
{
    static const Command command{
        QStringLiteral("add-employee"),
        CommandGroup::Writing,
        QList<Option>{options::sheet, options::date, options::name} + valueOptions,
        {QStringLiteral("--db 文件 --sheet 考勤表 --date YYYY-MM-DD --name 姓名 [--regular 工时] [--overtime 工时]"),
         QStringLiteral("[--pieces 件数] [--absence 天数] [--late 分钟] [--leave 天数]"),
         QStringLiteral("新员工的第一条考勤记录，与“添加员工考勤”相同；未给出的值为 0")},
        &addEmployee};
    return command;
}

} // namespace quorvel::cli
