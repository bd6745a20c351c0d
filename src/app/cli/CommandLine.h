#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>

#include <QString>
#include <QStringList>

// `quorvel COMMAND ...`: the commands that work on a book without a window, one file each in this
// folder, behind the table in CommandLine.cpp: they read a book (CSV on standard output), write
// a file (payslips) or write records or copies of the book.
namespace quorvel::cli {

// True when the run is one of the commands rather than the window: the argument after the
// program's name is a word (a command, or a mistyped one) other than a table file, or --help.
bool isCommand(const QStringList &arguments);
// True for the command that paints (payslips into a PDF): it runs in a GUI application.
bool paints(const QString &command);

// The table file (a name ending in ".kqb") that the window is to open once the book is open,
// as the file manager passes it; nothing when none is given. Values of the window's options
// (--data-dir DIR, --new-sheet NAME) are not file names.
std::optional<QString> tableFileArgument(const QStringList &arguments);

// What the commands and options are, for --help and a mistyped command.
QString usage();

// Runs the command named by arguments[1] (arguments[0] is the program). Writes UTF-8 CSV to out
// and a one-line message to err on failure; with --password-stdin reads the password from the
// first line of standard input, past no buffer. 0 only on success with every byte of out
// written (flushed here); 2 on a bad option, a database that cannot be opened, a refusal or
// output that did not arrive. With showProgress (err is a terminal that someone watches),
// records reports its progress on err.
int run(const QStringList &arguments, std::ostream &out, std::ostream &err, bool showProgress = false);

// The longest password line read from standard input.
inline constexpr std::size_t maxPasswordLineBytes = 4096;

// One CSV record (RFC 4180): fields with a comma, a quote or a line break are quoted, quotes
// doubled; ends with CRLF.
QString csvLine(const QStringList &fields);

} // namespace quorvel::cli
