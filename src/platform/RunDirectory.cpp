#include "platform/RunDirectory.h"

#include <QCoreApplication>
#include <QDir>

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

QString runDirectory(const QStringList &arguments)
{
    const QString fromArguments = dataDirArgument(arguments);
    if (!fromArguments.isEmpty())
        return absoluteClean(fromArguments);
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return absoluteClean(fromEnvironment);
    return absoluteClean(executableDir());
}

QString pathIn(const QString &folder, const QString &fileName)
{
    return QDir::cleanPath(QDir(folder).filePath(fileName));
}

} // namespace quorvel::platform
