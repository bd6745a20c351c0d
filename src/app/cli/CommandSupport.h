#pragma once

#include <fstream>
#include <iosfwd>
#include <optional>

#include <QString>
#include <QStringList>

#include "app/cli/Command.h"

namespace quorvel {
class Database;
struct CommandContext;
} // namespace quorvel

namespace quorvel::cli {

// Text as UTF-8 bytes.
void writeText(std::ostream &stream, const QString &text);
// "quorvel: MESSAGE" as one line on standard error; the status of a refusal.
int fail(std::ostream &err, const QString &message);

// Why the book did not open, in the window's words; the engine's go to the log.
QString cannotOpenMessage(const Database &book, const QString &path);

// The sheet is one of the book's sheets (not a table of the program's own).
bool sheetExists(Database &db, const QString &name);

// --sheet NAME is given; the message for its absence otherwise.
std::optional<QString> missingSheetOption(const Invocation &invocation);
// --year, --month and --day, where given, are whole numbers; the message otherwise.
std::optional<QString> periodOptionError(const Invocation &invocation);

// Where a table goes: CSV or a workbook (--format), on standard output or into --output.
struct TableOutput
{
    bool xlsx = false;
    std::optional<QString> file;
};
// --format and --output of a command that prints a table; the message when they do not go.
std::optional<TableOutput> tableOutput(const Invocation &invocation, QString &message);

// Opens --db for writing into the session, with --sheet as its sheet, and sends the session's
// messages to standard error; the status of the refusal otherwise, with its message written.
std::optional<int> openSheetForWriting(Invocation &run, CommandContext &session);

// The options and usage lines that several commands share.
namespace options {
inline const Option sheet{QStringLiteral("sheet"), QStringLiteral("NAME")};
inline const Option year{QStringLiteral("year"), QStringLiteral("Y")};
inline const Option month{QStringLiteral("month"), QStringLiteral("M")};
inline const Option day{QStringLiteral("day"), QStringLiteral("D")};
inline const Option name{QStringLiteral("name"), QStringLiteral("NAME")};
inline const Option date{QStringLiteral("date"), QStringLiteral("YYYY-MM-DD")};
inline const Option output{QStringLiteral("output"), QStringLiteral("FILE")};
inline const Option format{QStringLiteral("format"), QStringLiteral("csv|xlsx")};
inline const Option dataDir{QStringLiteral("data-dir"), QStringLiteral("DIR")};
// A record's values, as add-employee and add-hours take them.
inline const Option regular{QStringLiteral("regular"), QStringLiteral("H")};
inline const Option overtime{QStringLiteral("overtime"), QStringLiteral("H")};
inline const Option pieces{QStringLiteral("pieces"), QStringLiteral("N")};
inline const Option absence{QStringLiteral("absence"), QStringLiteral("D")};
inline const Option late{QStringLiteral("late"), QStringLiteral("M")};
} // namespace options

// The file of --output, written beside its place and renamed into place only when whole: a
// failure leaves what was there as it was, and no part of the output.
class OutputFile
{
public:
    explicit OutputFile(QString path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The stream into the temporary file; null, with the reason, when it cannot be made.
    std::ostream *open(QString &reason);
    // Closes the stream and renames the file into place.
    bool commit(QString &reason);

private:
    QString m_path;
    std::optional<QString> m_temporary;
    std::ofstream m_stream;
};

} // namespace quorvel::cli
