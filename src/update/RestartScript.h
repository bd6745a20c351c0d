#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

// The script that puts an update in place after the program has ended and starts it.
namespace quorvel::update {

// One file of the update: moved from the staging folder to its target, while the file that was
// at the target waits in the staging folder until the new program has started.
struct StagedFile
{
    QString staged;
    QString target;
    QString kept; // a name in the staging folder that does not exist yet
};

struct RestartPlan
{
    qint64 processId = 0;          // the running program: the script waits until it has ended
    QString executable;            // the program's executable, replaced
    QString newExecutable;         // the new one, beside it; renamed over it
    QString runDir;                // the restarted program's working directory and --data-dir
    QString stagingDir;            // holds the staged and the kept files; removed at the end
    std::vector<StagedFile> files; // placed in this order, before the program
};

enum class ScriptKind {
    Shell, // update.sh, for sh
    Batch, // update.bat, for cmd.exe: GBK text with CRLF line ends
};

ScriptKind nativeScriptKind();
QString scriptFileName(ScriptKind kind);

// The old executable is kept under this name until the new one has started.
QString oldExecutablePath(const QString &executable);

// The script's bytes. It waits for the process to end (by its id, for at most a minute), places
// every file and then the new executable (the old one kept as ".old"), starts it, and once the new
// program has started deletes the kept files and the staging folder. When a file cannot be
// placed, or the new program does not start, everything is put back as it was and the old
// program is started again. The script deletes itself. Every path is quoted.
QByteArray restartScript(const RestartPlan &plan, const QString &scriptPath, ScriptKind kind);

// Writes the native script into the folder; its path, or "" when it could not be written.
[[nodiscard]] QString writeRestartScript(const RestartPlan &plan, const QString &folder);

// Starts the script detached from this process, in the run directory.
[[nodiscard]] bool launchRestartScript(const QString &scriptPath, const QString &runDir);

} // namespace quorvel::update
