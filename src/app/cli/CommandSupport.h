#pragma once

#include <fstream>
#include <iosfwd>
#include <optional>

#include <QDate>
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
// "quorvel: MESSAGE" as one line on standard error (a message of several lines is joined into
// one), for what went well ("添加成功") and for notes.
void writeMessage(std::ostream &err, const QString &message);
// The same, for a refusal or a failure: its status.
int fail(std::ostream &err, const QString &message);
// The message when standard output could not take every byte.
QString outputFailedMessage();
// "导出失败：无法写入 FILE" as a refusal; the system's reason goes to the log (--verbose shows it).
int exportFailed(std::ostream &err, const QString &file, const QString &reason);

// Why the book did not open, in the window's words; the engine's go to the log.
QString cannotOpenMessage(const Database &book, const QString &path);

// The sheet is one of the book's sheets (not a table of the program's own).
bool sheetExists(Database &db, const QString &name);

// The message for a sheet the book does not have.
QString noSheetMessage(const QString &sheetName, const QString &book);

// --sheet NAME is given; the message for its absence otherwise.
std::optional<QString> missingSheetOption(const Invocation &invocation);
// --year, --month and --day, where given, are whole numbers of a year (1 to 9999), a month (1
// to 12) and a day (1 to 31); the message otherwise.
std::optional<QString> periodOptionError(const Invocation &invocation);
// --date YYYY-MM-DD: the day; nothing, with the message, when it is missing or no real day.
std::optional<QDate> dateOption(const Invocation &invocation, QString &message);
// Each of the record values given (--regular, --overtime, ...) is a number whose value is
// finite; the message naming the field otherwise.
std::optional<QString> valueOptionError(const Invocation &invocation, const QList<Option> &valueOptions);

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
inline const Option sheet{QStringLiteral("sheet"), QStringLiteral("考勤表")};
inline const Option year{QStringLiteral("year"), QStringLiteral("年")};
inline const Option month{QStringLiteral("month"), QStringLiteral("月")};
inline const Option day{QStringLiteral("day"), QStringLiteral("日")};
inline const Option name{QStringLiteral("name"), QStringLiteral("姓名")};
inline const Option date{QStringLiteral("date"), QStringLiteral("YYYY-MM-DD")};
inline const Option output{QStringLiteral("output"), QStringLiteral("文件")};
inline const Option format{QStringLiteral("format"), QStringLiteral("csv|xlsx")};
inline const Option dataDir{QStringLiteral("data-dir"), QStringLiteral("目录")};
// A record's values, as add-employee and add-hours take them, with the sheet's column each fills.
inline const Option regular{QStringLiteral("regular"), QStringLiteral("正班工时")};
inline const Option overtime{QStringLiteral("overtime"), QStringLiteral("加班工时")};
inline const Option pieces{QStringLiteral("pieces"), QStringLiteral("件数")};
inline const Option absence{QStringLiteral("absence"), QStringLiteral("旷工天数")};
inline const Option late{QStringLiteral("late"), QStringLiteral("迟到分钟")};
inline const Option leave{QStringLiteral("leave"), QStringLiteral("请假天数")};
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
