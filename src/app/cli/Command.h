#pragma once

#include <iosfwd>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "common/Secret.h"

class QCommandLineParser;

namespace quorvel::cli {

// The exit status of every refusal and failure; 0 is success only.
inline constexpr int failed = 2;

// Where a command's lines go in the usage text.
enum class CommandGroup {
    Reading,     // CSV on standard output, the book opened read-only
    WritingFile, // a file written through a temporary file
    Writing,     // the book written, all or nothing
};

// One option of a command; a switch has no value name.
struct Option
{
    QString name;
    QString valueName;
};

// What a command's handler is given: the parsed options and the two streams. The options
// every command takes (--db, --password-stdin, --verbose) are parsed and checked already.
struct Invocation
{
    const QCommandLineParser &parser;
    std::ostream &out;
    std::ostream &err;
    bool showProgress = false;
    // --db, as given.
    QString book;
    // The first line of standard input with --password-stdin, else empty.
    Secret password;
    // The command's own argument after its options (calendar-import's FILE.json), else empty.
    QString argument;

    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    // The option's value when it is given.
    std::optional<QString> optionalValue(const QString &option) const;
};

// A command of `quorvel COMMAND ...`: its name, its options beyond those of every command, its
// lines in the usage text, and what it does.
struct Command
{
    QString name;
    CommandGroup group = CommandGroup::Reading;
    QList<Option> options;
    // The usage text's lines for the command: the first follows the name, the others are
    // indented under it.
    QStringList usage;
    int (*handler)(Invocation &) = nullptr;
    // The command paints (a PDF): it needs a GUI application for its fonts.
    bool paints = false;
    // The name of the one argument the command takes besides its options ("FILE.json"); empty
    // when it takes none.
    QString argumentName = {};
    // The argument may be left out (the handler decides when it is needed).
    bool argumentOptional = false;
};

} // namespace quorvel::cli
