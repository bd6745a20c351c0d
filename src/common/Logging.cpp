#include "common/Logging.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace quorvel {

Q_LOGGING_CATEGORY(lcFiles, "quorvel.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConfig, "quorvel.config", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDb, "quorvel.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGrid, "quorvel.grid", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSheets, "quorvel.sheets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCalendar, "quorvel.calendar", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecords, "quorvel.records", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWages, "quorvel.wages", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWorkbench, "quorvel.workbench", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "quorvel.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "quorvel.app", QtInfoMsg)

namespace logging {
namespace {

struct LogState
{
    QMutex mutex;
    QFile file;
    bool quiet = false;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState &logState()
{
    static LogState state;
    return state;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

bool isOwnCategory(const QMessageLogContext &context)
{
    return context.category && qstrncmp(context.category, "quorvel.", 8) == 0;
}

// Keeps the current file and one before it.
void rotateIfFull(QFile &file)
{
    if (file.size() < maxFileBytes)
        return;
    const QString path = file.fileName();
    const QString older = path + QStringLiteral(".1");
    file.close();
    QFile::remove(older);
    QFile::rename(path, older);
    file.setFileName(path);
    file.open(QIODevice::Append | QIODevice::Text);
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &state = logState();
    QtMessageHandler previous = nullptr;
    bool toStandardError = true;
    {
        QMutexLocker lock(&state.mutex);
        previous = state.previous;
        toStandardError = !(state.quiet && isOwnCategory(context));
        if (type != QtDebugMsg && type != QtInfoMsg && state.file.isOpen()) {
            rotateIfFull(state.file);
            const QString line =
                QStringLiteral("%1 %2 %3: %4\n")
                    .arg(QDateTime::currentDateTime().toString(Qt::ISODate), QString::fromLatin1(levelName(type)),
                         QString::fromUtf8(context.category ? context.category : "default"), message);
            state.file.write(line.toUtf8());
            state.file.flush();
        }
    }
    if (toStandardError && previous)
        previous(type, context, message);
}

void install(LogState &state)
{
    if (state.installed)
        return;
    state.previous = qInstallMessageHandler(handleMessage);
    state.installed = true;
}

} // namespace

void setVerbose(bool verbose)
{
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("quorvel.*.debug=true")
                                             : QStringLiteral("quorvel.*.debug=false"));
}

void setQuiet(bool quiet)
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    state.quiet = quiet;
    install(state);
}

void startLogFile(const QString &path)
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    state.file.close();
    state.file.setFileName(path);
    state.file.open(QIODevice::Append | QIODevice::Text);
    install(state);
}

void stopLogFile()
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    state.file.close();
}

} // namespace logging
} // namespace quorvel
