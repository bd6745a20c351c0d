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
    if (quoted.endsWith(u'\\'))
        quoted += u'.';
    return u'"' + quoted + u'"';
}

QByteArray shellScript(const RestartPlan &plan, const QString &scriptPath)
{
    const QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Written by Quorvel's update: puts the new program in place once this one has ended."),
        QStringLiteral("pid=%1").arg(plan.processId),
        QStringLiteral("exe=") + shellQuoted(plan.executable),
        QStringLiteral("new=") + shellQuoted(plan.newExecutable),
        QStringLiteral("old=") + shellQuoted(oldExecutablePath(plan.executable)),
        QStringLiteral("dir=") + shellQuoted(plan.runDir),
        QStringLiteral("self=") + shellQuoted(scriptPath),
        QStringLiteral("n=0"),
        QStringLiteral("while kill -0 \"$pid\" 2>/dev/null; do"),
        QStringLiteral("    n=$((n + 1))"),
        QStringLiteral("    if [ \"$n\" -gt %1 ]; then rm -f \"$new\" \"$self\"; exit 1; fi").arg(endWaitSeconds * 10),
        QStringLiteral("    sleep 0.1"),
        QStringLiteral("done"),
        QStringLiteral("mv -f \"$exe\" \"$old\" || { rm -f \"$new\" \"$self\"; exit 1; }"),
        QStringLiteral("if ! mv -f \"$new\" \"$exe\"; then mv -f \"$old\" \"$exe\"; rm -f \"$self\"; exit 1; fi"),
        QStringLiteral("cd \"$dir\" || cd /"),
        QStringLiteral("\"$exe\" --data-dir \"$dir\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("child=$!"),
        QStringLiteral("# The old program stays until the new one has started."),
        QStringLiteral("sleep 1"),
        QStringLiteral("if kill -0 \"$child\" 2>/dev/null || wait \"$child\"; then"),
        QStringLiteral("    rm -f \"$old\""),
        QStringLiteral("else"),
        QStringLiteral("    mv -f \"$old\" \"$exe\""),
        QStringLiteral("    \"$exe\" --data-dir \"$dir\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("fi"),
        QStringLiteral("rm -f \"$self\""),
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QByteArray batchScript(const RestartPlan &plan)
{
    const QString pid = QString::number(plan.processId);
    const QString exe = batchQuoted(plan.executable);
    const QString fresh = batchQuoted(plan.newExecutable);
    const QString old = batchQuoted(oldExecutablePath(plan.executable));
    const QString dir = batchQuoted(plan.runDir);
    const QStringList lines = {
        QStringLiteral("@echo off"),
        QStringLiteral("rem Written by Quorvel's update: puts the new program in place once this one has ended."),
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
        QStringLiteral("move /y %1 %2 >nul || goto giveup").arg(exe, old),
        QStringLiteral("move /y %1 %2 >nul || (move /y %3 %2 >nul & goto giveup)").arg(fresh, exe, old),
        QStringLiteral("start \"\" /d %1 %2 --data-dir %1").arg(dir, exe),
        QStringLiteral("rem The old program stays until the new one has started."),
        QStringLiteral("ping -n 3 127.0.0.1 >nul"),
        QStringLiteral("del %1").arg(old),
        QStringLiteral("goto end"),
        QStringLiteral(":giveup"),
        QStringLiteral("del %1").arg(fresh),
        QStringLiteral(":end"),
        QStringLiteral("(goto) 2>nul & del \"%~f0\""),
    };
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
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool launchRestartScript(const QString &scriptPath, const QString &runDir)
{
    if (nativeScriptKind() == ScriptKind::Batch)
        return QProcess::startDetached(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), scriptPath}, runDir);
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath}, runDir);
}

} // namespace quorvel::update
