#include "app/cli/CommandLine.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include <QCommandLineParser>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "common/Csv.h"
#include "common/Logging.h"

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

namespace {

// In the order of the usage text.
const QList<const Command *> &commandTable()
{
    static const QList<const Command *> table{
        &sheetsCommand(),   &recordsCommand(), &wagesCommand(),    &payslipsCommand(),       &addEmployeeCommand(),
        &addHoursCommand(), &backupCommand(),  &calendarCommand(), &calendarImportCommand(), &bookSettingsCommand(),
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
        return QStringLiteral("commands (CSV on standard output; the database is opened read-only):");
    case CommandGroup::WritingFile:
        return QStringLiteral(
            "commands that write a file (through a temporary file; nothing is left of a failed one):");
    case CommandGroup::Writing:
        return QStringLiteral(
            "commands that write (the message on standard error; nothing is written unless all of it is):");
    }
    return {};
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
        "usage: quorvel [--data-dir DIR] [--password-stdin] [--new-sheet NAME] [--exit-after-startup] [--verbose]\n"
        "               [--read-only] [FILE.kqb]\n"
        "       quorvel COMMAND --db FILE [options] [--password-stdin] [--verbose]\n");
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
        "--password-stdin reads the database password from the first line of standard input.\n"
        "Exit code 0 on success, 2 on a bad option, a database that cannot be opened, or a refusal.\n"
        "records prints each row as it is read: on a read error the output is incomplete and the exit status is 2.\n");
    return text;
}

QString csvLine(const QStringList &fields)
{
    return csv::line(fields);
}

int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err, bool showProgress)
{
    const QString name = arguments.value(1);
    if (isHelp(name)) {
        writeText(out, usage());
        return 0;
    }
    const Command *command = findCommand(name);
    if (!command) {
        writeText(err, QStringLiteral("quorvel: unknown command \"%1\"\n\n").arg(name) + usage());
        return failed;
    }

    QCommandLineParser parser;
    for (const Option &option : QList<Option>{db, passwordStdin, verbose} + command->options)
        parser.addOption(QCommandLineOption(option.name, QString(), option.valueName));
    if (!parser.parse(arguments))
        return fail(err, parser.errorText());
    // The command's own one-line message says what failed; the engine's words only with --verbose.
    logging::setVerbose(parser.isSet(verbose.name));
    logging::setQuiet(!parser.isSet(verbose.name));
    const qsizetype expected = command->argumentName.isEmpty() ? 1 : 2;
    if (parser.positionalArguments().size() > expected)
        return fail(err,
                    QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().value(expected)));
    if (parser.positionalArguments().size() < expected)
        return fail(err, QStringLiteral("%1 is required").arg(command->argumentName));
    if (!parser.isSet(db.name))
        return fail(err, QStringLiteral("--db FILE is required"));

    Invocation invocation{
        parser, in, out, err, showProgress, parser.value(db.name), QString(), parser.positionalArguments().value(1)};
    if (parser.isSet(passwordStdin.name)) {
        const std::optional<QString> line = readPasswordLine(in);
        if (!line)
            return fail(err, QStringLiteral("the password line is longer than %1 bytes").arg(maxPasswordLineBytes));
        invocation.password = *line;
    }
    return command->handler(invocation);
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
