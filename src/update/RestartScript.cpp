/*
 * Builds and writes the script that, once the program has exited, moves the staged update files
 * and the new executable into place and restarts the program. restartScript picks shellScript or
 * batchScript by kind. Both put every path through shellQuoted or batchQuoted, and both follow the
 * same order: wait for the process id to end, clear a stale .old, and move each target aside to
 * its kept name before moving the staged file onto it. The executable is placed last, then
 * started. writeRestartScript saves the bytes into a folder and launchRestartScript runs them
 * detached.
 */
#include "update/RestartScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>

#include "common/Gbk.h"

namespace quorvel::update {

namespace {

// Seconds the script waits for the program to end before it gives up.
constexpr int endWaitSeconds = 60;

// Single quotes stop sh from expanding anything inside them. Each inner quote closes the quoting,
// adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// A path for cmd.exe between double quotes: Windows paths hold no '"', '%' must be doubled,
// and a trailing backslash would escape the closing quote for the started program.
QString batchQuoted(const QString &path)
{
    QString quoted = path;
    quoted.replace(u'/', u'\\');
    quoted.replace(u'%', QStringLiteral("%%"));
    // A dot after a trailing backslash still names the same folder, so C:/App/ becomes "C:\App\."
    // instead of ending in \".
    if (quoted.endsWith(u'\\'))
        quoted += u'.';
    return u'"' + quoted + u'"';
}

// The script is given its own path so that success, the timeout and giveup can each delete it.
QByteArray shellScript(const RestartPlan &plan, const QString &scriptPath)
{
    // The wait loop polls every tenth of a second, so endWaitSeconds * 10 = 600 rounds make the
    // minute. After that the script removes the staging folder, the new executable and itself, and
    // exits without touching the installed files. The there helper also counts a dangling symlink
    // as present, which -e alone would miss.
    QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral(
            "# Written by Quorvel's update: puts the new files and program in place once this one has ended."),
        QStringLiteral("pid=%1").arg(plan.processId),
        QStringLiteral("exe=") + shellQuoted(plan.executable),
        QStringLiteral("new=") + shellQuoted(plan.newExecutable),
        QStringLiteral("old=") + shellQuoted(oldExecutablePath(plan.executable)),
        QStringLiteral("dir=") + shellQuoted(plan.runDir),
        QStringLiteral("stage=") + shellQuoted(plan.stagingDir),
        QStringLiteral("self=") + shellQuoted(scriptPath),
        QStringLiteral("n=0"),
        QStringLiteral("while kill -0 \"$pid\" 2>/dev/null; do"),
        QStringLiteral("    n=$((n + 1))"),
        QStringLiteral("    if [ \"$n\" -gt %1 ]; then rm -rf \"$stage\"; rm -f \"$new\" \"$self\"; exit 1; fi")
            .arg(endWaitSeconds * 10),
        QStringLiteral("    sleep 0.1"),
        QStringLiteral("done"),
        QStringLiteral("there() { [ -e \"$1\" ] || [ -L \"$1\" ]; }"),
        QStringLiteral("# Moves $1 to $2; what was at $2 is kept as $3, a name that does not exist yet."),
        QStringLiteral("place() {"),
        QStringLiteral("    if there \"$2\"; then mv -f \"$2\" \"$3\" || return 1; fi"),
        QStringLiteral("    mv -f \"$1\" \"$2\""),
        QStringLiteral("}"),
        QStringLiteral("# Undoes as much of place as was done."),
        QStringLiteral("unplace() {"),
        QStringLiteral("    if ! there \"$1\" && there \"$2\"; then mv -f \"$2\" \"$1\"; fi"),
        QStringLiteral("    if there \"$3\"; then mv -f \"$3\" \"$2\"; fi"),
        QStringLiteral("}"),
        QStringLiteral("# The old program again, without the update."),
        QStringLiteral("giveup() {"),
        QStringLiteral("    rm -rf \"$stage\""),
        QStringLiteral("    rm -f \"$new\""),
        QStringLiteral("    cd \"$dir\" || cd /"),
        QStringLiteral("    \"$exe\" --data-dir \"$dir\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("    rm -f \"$self\""),
        QStringLiteral("    exit 1"),
        QStringLiteral("}"),
        QStringLiteral("# Everything back as it was, the last placed file first."),
        QStringLiteral("restore() {"),
        QStringLiteral("    unplace \"$new\" \"$exe\" \"$old\""),
    };
    // restore undoes the executable first and then each file in reverse order of placing. unplace
    // moves the target back to its staged name only when that name is free, which shows place got
    // that far, and then returns the kept file to the target. restore ends in giveup, so a failed
    // update still restarts the old program.
    for (auto file = plan.files.rbegin(); file != plan.files.rend(); ++file) {
        lines.append(QStringLiteral("    unplace %1 %2 %3")
                         .arg(shellQuoted(file->staged), shellQuoted(file->target), shellQuoted(file->kept)));
    }
    lines += {
        QStringLiteral("    giveup"),
        QStringLiteral("}"),
        QStringLiteral("# An old program left by an earlier update must not be taken for this one's."),
        QStringLiteral("rm -f \"$old\""),
        QStringLiteral("if there \"$old\"; then giveup; fi"),
    };
    // A failing place calls restore, which exits, so nothing more is placed after a failure. The
    // executable is placed only after every file.
    for (const StagedFile &file : plan.files) {
        lines.append(QStringLiteral("place %1 %2 %3 || restore")
                         .arg(shellQuoted(file.staged), shellQuoted(file.target), shellQuoted(file.kept)));
    }
    // The program is started in the background, then the script waits one second. A child that is
    // still running, or one that has already exited with status 0 as wait reports, counts as
    // started, and the kept files and .old are dropped. Otherwise everything is restored and the
    // old program restarted.
    lines += {
        QStringLiteral("place \"$new\" \"$exe\" \"$old\" || restore"),
        QStringLiteral("cd \"$dir\" || cd /"),
        QStringLiteral("\"$exe\" --data-dir \"$dir\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("child=$!"),
        QStringLiteral("# The replaced files and the old program stay until the new one has started."),
        QStringLiteral("sleep 1"),
        QStringLiteral("if kill -0 \"$child\" 2>/dev/null || wait \"$child\"; then"),
        QStringLiteral("    rm -rf \"$stage\""),
        QStringLiteral("    rm -f \"$old\""),
        QStringLiteral("else"),
        QStringLiteral("    restore"),
        QStringLiteral("fi"),
        QStringLiteral("rm -f \"$self\""),
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// tasklist filters by the id, and find looks for the id between spaces, so id 12 does not match
// 1234. When find fails, the process has ended. Each round waits about a second through ping -n 2,
// so 60 rounds make the minute.
QByteArray batchScript(const RestartPlan &plan)
{
    const QString pid = QString::number(plan.processId);
    const QString exe = batchQuoted(plan.executable);
    const QString fresh = batchQuoted(plan.newExecutable);
    const QString old = batchQuoted(oldExecutablePath(plan.executable));
    const QString dir = batchQuoted(plan.runDir);
    const QString stage = batchQuoted(plan.stagingDir);
    QStringList lines = {
        QStringLiteral("@echo off"),
        QStringLiteral("rem Written by Quorvel's update: puts the new files and program in place once this one has "
                       "ended."),
        QStringLiteral("setlocal"),
        QStringLiteral("set n=0"),
        QStringLiteral(":wait"),
        QStringLiteral("tasklist /fi \"PID eq %1\" /nh 2>nul | find \" %1 \" >nul").arg(pid),
        QStringLiteral("if errorlevel 1 goto ended"),
        QStringLiteral("set /a n+=1"),
        QStringLiteral("if %n% geq %1 goto giveup").arg(endWaitSeconds),
        QStringLiteral("ping -n 2 127.0.0.1 >nul"),
        QStringLiteral("goto wait"),
        QStringLiteral(":ended"),
        QStringLiteral("rem An old program left by an earlier update must not be taken for this one's."),
        QStringLiteral("if exist %1 del /f %1").arg(old),
        QStringLiteral("if exist %1 goto failed").arg(old),
    };
    // What was at a target is kept under a new name, so that its existence says it was moved.
    for (const StagedFile &file : plan.files) {
        // As in the shell version, an existing target first moves to its kept name, and any failed
        // move jumps to :undo.
        const QString target = batchQuoted(file.target);
        lines.append(QStringLiteral("if exist %1 move /y %1 %2 >nul || goto undo").arg(target, batchQuoted(file.kept)));
        lines.append(QStringLiteral("move /y %1 %2 >nul || goto undo").arg(batchQuoted(file.staged), target));
    }
    // After starting the new program, this script waits about two seconds through ping and then
    // removes the staging folder and the old executable, without checking the new program's state.
    lines += {
        QStringLiteral("if exist %1 move /y %1 %2 >nul || goto undo").arg(exe, old),
        QStringLiteral("move /y %1 %2 >nul || goto undo").arg(fresh, exe),
        QStringLiteral("start \"\" /d %1 %2 --data-dir %1").arg(dir, exe),
        QStringLiteral("rem The replaced files and the old program stay until the new one has started."),
        QStringLiteral("ping -n 3 127.0.0.1 >nul"),
        QStringLiteral("rmdir /s /q %1").arg(stage),
        QStringLiteral("del %1").arg(old),
        QStringLiteral("goto end"),
        QStringLiteral(":undo"),
        QStringLiteral("if not exist %1 if exist %2 move /y %2 %1 >nul").arg(fresh, exe),
        QStringLiteral("if exist %1 move /y %1 %2 >nul").arg(old, exe),
    };
    // :undo reverses the executable and then the files in reverse order, with the same
    // free-staged-name test as the shell unplace. It then falls through to :failed, which removes
    // the staging folder, deletes the new executable quietly in case it was already moved, and
    // starts the old program.
    for (auto file = plan.files.rbegin(); file != plan.files.rend(); ++file) {
        const QString staged = batchQuoted(file->staged);
        const QString target = batchQuoted(file->target);
        const QString kept = batchQuoted(file->kept);
        lines.append(QStringLiteral("if not exist %1 if exist %2 move /y %2 %1 >nul").arg(staged, target));
        lines.append(QStringLiteral("if exist %1 move /y %1 %2 >nul").arg(kept, target));
    }
    lines += {
        QStringLiteral(":failed"),
        QStringLiteral("rmdir /s /q %1").arg(stage),
        QStringLiteral("del %1 2>nul").arg(fresh),
        QStringLiteral("start \"\" /d %1 %2 --data-dir %1").arg(dir, exe),
        QStringLiteral("goto end"),
        QStringLiteral(":giveup"),
        QStringLiteral("rmdir /s /q %1").arg(stage),
        QStringLiteral("del %1").arg(fresh),
        QStringLiteral(":end"),
        QStringLiteral("(goto) 2>nul & del \"%~f0\""),
    };
    // The last line deletes the running script itself. The (goto) first leaves the batch context,
    // so cmd.exe does not read on from the deleted file.
    return gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

ScriptKind nativeScriptKind()
{
#ifdef Q_OS_WIN
    return ScriptKind::Batch;
#else
    return ScriptKind::Shell;
#endif
}

QString scriptFileName(ScriptKind kind)
{
    return kind == ScriptKind::Batch ? QStringLiteral("update.bat") : QStringLiteral("update.sh");
}

QString oldExecutablePath(const QString &executable)
{
    return executable + QStringLiteral(".old");
}

QByteArray restartScript(const RestartPlan &plan, const QString &scriptPath, ScriptKind kind)
{
    return kind == ScriptKind::Batch ? batchScript(plan) : shellScript(plan, scriptPath);
}

// The path is fixed before writing because the shell script embeds it in order to delete itself.
// QSaveFile writes a temporary file and renames it on commit, so a failed write leaves no partial
// script at the path. A script whose owner permissions cannot be set is removed, and "" is
// returned.
QString writeRestartScript(const RestartPlan &plan, const QString &folder)
{
    const ScriptKind kind = nativeScriptKind();
    QString path = QDir(folder).filePath(scriptFileName(kind));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray bytes = restartScript(plan, path, kind);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return {};
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

// Once detached, the script outlives this process, which is the process it waits for.
bool launchRestartScript(const QString &scriptPath, const QString &runDir)
{
    if (nativeScriptKind() == ScriptKind::Batch)
        return QProcess::startDetached(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), scriptPath}, runDir);
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath}, runDir);
}

} // namespace quorvel::update
