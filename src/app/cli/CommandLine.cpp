#include "app/cli/CommandLine.h"

#include <optional>
#include <ostream>
#include <utility>

#include <QCommandLineParser>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "common/Csv.h"
#include "common/Logging.h"
#include "platform/StandardStreams.h"

namespace quorvel::cli {

// Each command's file defines its entry; a new command is one more line here.
const Command &sheetsCommand();
const Command &recordsCommand();
const Command &wagesCommand();
const Command &payslipsCommand();
const Command &addEmployeeCommand();
const Command &addHoursCommand();
const Command &backupCommand();
const Command &calendarCommand();
const Command &calendarImportCommand();
const Command &bookSettingsCommand();
const Command &employeesCommand();
const Command &employeeAddCommand();
const Command &employeeEditCommand();
const Command &employeeLeaveCommand();
const Command &employeeRenameCommand();
const Command &ratesCommand();
const Command &rosterImportCommand();

namespace {

// In the order of the usage text.
const QList<const Command *> &commandTable()
{
    static const QList<const Command *> table{
        &sheetsCommand(),         &recordsCommand(),       &wagesCommand(),          &payslipsCommand(),
        &addEmployeeCommand(),    &addHoursCommand(),      &backupCommand(),         &calendarCommand(),
        &calendarImportCommand(), &bookSettingsCommand(),  &employeesCommand(),      &employeeAddCommand(),
        &employeeEditCommand(),   &employeeLeaveCommand(), &employeeRenameCommand(), &ratesCommand(),
        &rosterImportCommand(),
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command *command : commandTable()) {
        if (command->name == name)
            return command;
    }
    return nullptr;
}

// What every command takes.
const Option db{QStringLiteral("db"), QStringLiteral("FILE")};
const Option passwordStdin{QStringLiteral("password-stdin"), QString()};
const Option verbose{QStringLiteral("verbose"), QString()};

bool isHelp(const QString &word)
{
    return word == QStringLiteral("--help") || word == QStringLiteral("-h") || word == QStringLiteral("help");
}

bool isTableFileName(const QString &argument)
{
    return !argument.startsWith(QLatin1Char('-')) && argument.endsWith(QStringLiteral(".kqb"), Qt::CaseInsensitive);
}

QString groupHeading(CommandGroup group)
{
    switch (group) {
    case CommandGroup::Reading:
        return QStringLiteral("读取的命令（CSV 输出到标准输出；只读打开考勤数据库）：");
    case CommandGroup::WritingFile:
        return QStringLiteral("写文件的命令（先写临时文件，失败时不留下半个文件）：");
    case CommandGroup::Writing:
        return QStringLiteral("写入的命令（消息输出到标准错误；要么全部写入，要么什么也不写）：");
    }
    return {};
}

// The option as typed, "--name" or "-n".
QString typedOption(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// What is wrong with the options, in the program's own words; nothing when the parser may take
// them. The parser's own messages are English.
std::optional<QString> optionProblem(const QStringList &arguments, const QList<Option> &known)
{
    const auto find = [&known](const QString &name) -> const Option * {
        for (const Option &option : known) {
            if (option.name == name)
                return &option;
        }
        return nullptr;
    };
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("--"))
            break; // what follows is no option
        if (!argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("-"))
            continue;
        const bool longForm = argument.startsWith(QStringLiteral("--"));
        const QString body = argument.mid(longForm ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        const Option *option = find(name);
        if (!option)
            return QStringLiteral("未知的选项：%1").arg(typedOption(name));
        const bool takesValue = !option->valueName.isEmpty();
        if (takesValue && equals < 0) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("选项 %1 缺少值（%2）").arg(typedOption(name), option->valueName);
            ++i;
        } else if (!takesValue && equals >= 0) {
            return QStringLiteral("选项 %1 不带值").arg(typedOption(name));
        }
    }
    return std::nullopt;
}

int dispatch(const QStringList &arguments, std::ostream &out, std::ostream &err, bool showProgress)
{
    const QString name = arguments.value(1);
    if (isHelp(name)) {
        writeText(out, usage());
        return 0;
    }
    const Command *command = findCommand(name);
    if (!command)
        return fail(err, QStringLiteral("未知的命令“%1”；quorvel --help 列出所有命令").arg(name));

    // The command's own one-line message says what failed; the engine's words only with --verbose.
    const bool verboseRun = arguments.contains(QStringLiteral("--verbose"));
    logging::setVerbose(verboseRun);
    logging::setQuiet(!verboseRun);
    const QList<Option> known = QList<Option>{db, passwordStdin, verbose} + command->options;
    if (const auto problem = optionProblem(arguments, known))
        return fail(err, *problem);
    QCommandLineParser parser;
    // "-sheet" is "--sheet", as the check above takes it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option &option : known)
        parser.addOption(QCommandLineOption(option.name, QString(), option.valueName));
    if (!parser.parse(arguments)) {
        qCWarning(lcApp).noquote() << parser.errorText();
        return fail(err, QStringLiteral("命令行有误：%1").arg(arguments.mid(1).join(QLatin1Char(' '))));
    }
    const qsizetype expected = command->argumentName.isEmpty() ? 1 : 2;
    if (parser.positionalArguments().size() > expected)
        return fail(err, QStringLiteral("多余的参数“%1”").arg(parser.positionalArguments().value(expected)));
    if (parser.positionalArguments().size() < expected && !command->argumentOptional)
        return fail(err, QStringLiteral("缺少 %1").arg(command->argumentName));
    if (!parser.isSet(db.name))
        return fail(err, QStringLiteral("缺少 --db 文件（考勤数据库）"));

    Invocation invocation{
        parser, out, err, showProgress, parser.value(db.name), {}, parser.positionalArguments().value(1)};
    if (parser.isSet(passwordStdin.name)) {
        platform::SecretLine line = platform::readSecretLine(platform::standardInputHandle, maxPasswordLineBytes);
        if (line.outcome == platform::SecretLine::Outcome::TooLong)
            return fail(err, QStringLiteral("密码行超过 %1 字节").arg(maxPasswordLineBytes));
        if (line.outcome != platform::SecretLine::Outcome::Read)
            return fail(err, QStringLiteral("无法从标准输入读取密码"));
        invocation.password = std::move(line.text);
    }
    return command->handler(invocation);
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
    const Command *found = findCommand(command);
    return found && found->paints;
}

QString usage()
{
    QString text = QStringLiteral(
        "用法：quorvel [--data-dir 目录] [--password-stdin] [--new-sheet 考勤表] [--exit-after-startup] [--verbose]\n"
        "              [--read-only] [文件.kqb]\n"
        "      quorvel 命令 --db 文件 [选项] [--password-stdin] [--verbose]\n");
    constexpr qsizetype nameWidth = 15;
    for (const CommandGroup group : {CommandGroup::Reading, CommandGroup::WritingFile, CommandGroup::Writing}) {
        text += QLatin1Char('\n') + groupHeading(group) + QLatin1Char('\n');
        for (const Command *command : commandTable()) {
            if (command->group != group)
                continue;
            for (qsizetype line = 0; line < command->usage.size(); ++line) {
                const QString lead = line == 0 ? command->name : QString();
                text += QStringLiteral("  ") + lead.leftJustified(nameWidth) + QLatin1Char(' ') + command->usage[line] +
                        QLatin1Char('\n');
            }
        }
    }
    text += QStringLiteral(
        "\n"
        "--password-stdin 从标准输入的第一行读取考勤数据库的密码；没有它时密码为空。\n"
        "--verbose 在标准错误上另外输出数据库引擎和系统的原话。\n"
        "退出码：成功为 0；选项有误、考勤数据库打不开、被拒绝或输出未能全部写入时为 2，并在标准错误上输出一行原因。\n"
        "records 读到一行就输出一行：读取出错时输出不完整，退出码为 2。\n");
    return text;
}

QString csvLine(const QStringList &fields)
{
    return csv::line(fields);
}

int run(const QStringList &arguments, std::ostream &out, std::ostream &err, bool showProgress)
{
    const int status = dispatch(arguments, out, err, showProgress);
    // Success only when every byte reached standard output (a full disk, a closed pipe).
    if (!out.flush() && status == 0)
        return fail(err, outputFailedMessage());
    return status;
}

} // namespace quorvel::cli
