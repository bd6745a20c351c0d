#pragma once

#include <QLoggingCategory>
#include <QString>

namespace quorvel {

// One category per layer. Debug messages are off unless the program runs with --verbose;
// warnings go to the log file as well.
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcGrid)
Q_DECLARE_LOGGING_CATEGORY(lcSheets)
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)
Q_DECLARE_LOGGING_CATEGORY(lcRecords)
Q_DECLARE_LOGGING_CATEGORY(lcWages)
Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace logging {

// The log file is renamed to "<name>.1" (replacing the one before) once it grows past this.
inline constexpr qint64 maxFileBytes = qint64{256} * 1024;

// Debug messages of the program's categories on (also to standard error) or off.
void setVerbose(bool verbose);
// Hides the program's own messages from standard error (a command-line run prints its own one
// line); the log file, if any, still gets them.
void setQuiet(bool quiet);

// From now on every warning, critical and fatal message is also appended to this file, one
// line each. A file that cannot be written is left alone; logging never stops the program.
void startLogFile(const QString &path);
void stopLogFile();

} // namespace logging
} // namespace quorvel
