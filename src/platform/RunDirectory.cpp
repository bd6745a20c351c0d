/*
 * Decides where the program keeps its data and offers small wrappers over the application's path
 * and process id. findRunDirectory tries four sources in order: a --data-dir argument, the
 * QUORVEL_DATA_DIR environment variable, the user's data folder for an installed program, and
 * lastly the executable's folder. It returns the cleaned absolute path together with the source
 * that won.
 */
#include "platform/RunDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvel::platform {

QString executableDir()
{
    return QCoreApplication::applicationDirPath();
}

QString executablePath()
{
    return QCoreApplication::applicationFilePath();
}

qint64 processId()
{
    return QCoreApplication::applicationPid();
}

namespace {

QString dataDirArgument(const QStringList &arguments)
{
    static const QString option = QStringLiteral("--data-dir");
    static const QString optionWithValue = QStringLiteral("--data-dir=");
    // The scan runs left to right and the first match wins. For example, ["--data-dir", "/a",
    // "--data-dir=/b"] gives "/a". A bare "--data-dir" as the last argument has no value and is
    // skipped. "--data-dir=" with nothing after it returns an empty string, which findRunDirectory
    // treats as no argument at all.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (argument.startsWith(optionWithValue))
            return argument.mid(optionWithValue.size());
    }
    return {};
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

bool isInstalledProgram(const QString &executableFolder)
{
    const QString folder = absoluteClean(executableFolder);
    // Root can write anywhere: the place tells that the package manager keeps this program.
    const QString usr = QStringLiteral("/usr");
    // The prefix includes the slash, so "/usr" and folders below it match but "/usrlocal" does
    // not.
    if (folder == usr || folder.startsWith(usr + QLatin1Char('/')))
        return true;
    if (folder == absoluteClean(QStringLiteral(QUORVEL_INSTALL_BINDIR)))
        return true;
    // Any other folder counts as installed when the current user cannot write to it.
    return !QFileInfo(folder).isWritable();
}

bool isInstalledProgram()
{
    return isInstalledProgram(executableDir());
}

QString userDataFolder()
{
    QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return absoluteClean(pathIn(dataHome, QStringLiteral("Quorvel")));
}

RunDirectory findRunDirectory(const QStringList &arguments, const QString &executableFolder)
{
    const QString fromArguments = dataDirArgument(arguments);
    if (!fromArguments.isEmpty())
        return {absoluteClean(fromArguments), RunDirectorySource::Argument};
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return {absoluteClean(fromEnvironment), RunDirectorySource::Environment};
    // An installed program's folder is not the user's to write: the books go to the user's own.
    if (isInstalledProgram(executableFolder))
        return {userDataFolder(), RunDirectorySource::UserDataFolder};
    return {absoluteClean(executableFolder), RunDirectorySource::ExecutableFolder};
}

RunDirectory findRunDirectory(const QStringList &arguments)
{
    return findRunDirectory(arguments, executableDir());
}

QString runDirectory(const QStringList &arguments)
{
    return findRunDirectory(arguments).path;
}

QString pathIn(const QString &folder, const QString &fileName)
{
    return QDir::cleanPath(QDir(folder).filePath(fileName));
}

} // namespace quorvel::platform
