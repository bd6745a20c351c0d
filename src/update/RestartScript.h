#pragma once

#include <QByteArray>
#include <QString>

// The script that puts a new executable in place after the program has ended and starts it.
namespace quorvel::update {

struct RestartPlan
{
    qint64 processId = 0;  // the running program: the script waits until it has ended
    QString executable;    // the program's executable, replaced
    QString newExecutable; // the new one, beside it; renamed over it
    QString runDir;        // the restarted program's working directory and --data-dir
};

enum class ScriptKind {
    Shell, // update.sh, for sh
    Batch, // update.bat, for cmd.exe: GBK text with CRLF line ends
};

ScriptKind nativeScriptKind();
QString scriptFileName(ScriptKind kind);

// The old executable is kept under this name until the new one has started.
QString oldExecutablePath(const QString &executable);

// The script's bytes. It waits for the process to end (by its id, for at most a minute), renames
// the executable to ".old" and the new one over it, starts it, deletes ".old" once the new
// program has started (or puts the old one back and starts that when it could not start),
// and deletes itself. Every path is quoted.
QByteArray restartScript(const RestartPlan &plan, const QString &scriptPath, ScriptKind kind);

// Writes the native script into the folder; its path, or "" when it could not be written.
QString writeRestartScript(const RestartPlan &plan, const QString &folder);

// Starts the script detached from this process, in the run directory.
bool launchRestartScript(const QString &scriptPath, const QString &runDir);

} // namespace quorvel::update
