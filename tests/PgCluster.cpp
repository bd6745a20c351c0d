#include "PgCluster.h"

#include <cstdlib>
#include <memory>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace quorvel::test {

namespace {

constexpr int nobodyId = 65534;

// The server's programs: QUORVEL_PG_BINDIR, else the newest of Debian's folders.
QString serverBinaries()
{
    const QString given = qEnvironmentVariable("QUORVEL_PG_BINDIR");
    if (!given.isEmpty())
        return given;
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &version : found) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString g_startError;
PgCluster *g_cluster = nullptr;
QString g_stopCommand; // run at exit: stops the server and removes its folder

void stopAtExit()
{
    if (!g_stopCommand.isEmpty()) [[maybe_unused]]
        const int ignored = std::system(g_stopCommand.toLocal8Bit().constData());
}

} // namespace

PgCluster *PgCluster::shared()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto cluster = std::unique_ptr<PgCluster>(new PgCluster);
        if (cluster->start(g_startError))
            g_cluster = cluster.release();
    }
    return g_cluster;
}

QString PgCluster::startError()
{
    return g_startError;
}

bool PgCluster::serverCommand(const QStringList &arguments, QString &error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (m_asNobody) {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(nobodyId),
                                  QStringLiteral("--regid=%1").arg(nobodyId), QStringLiteral("--clear-groups")} +
                          arguments);
    } else {
        process.start(arguments.first(), arguments.mid(1));
    }
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = arguments.first() + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

bool PgCluster::start(QString &error)
{
    m_binaries = serverBinaries();
    if (m_binaries.isEmpty()) {
        error = QStringLiteral("no PostgreSQL server programs (initdb) under /usr/lib/postgresql");
        return false;
    }
    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/quorvel-pg-XXXXXX"));
    if (!made.isValid()) {
        error = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    made.setAutoRemove(false);
    m_folder = made.path();
    m_asNobody = ::geteuid() == 0;
    if (m_asNobody && ::chown(QFile::encodeName(m_folder).constData(), nobodyId, nobodyId) != 0) {
        error = QStringLiteral("cannot give the cluster's folder to nobody");
        return false;
    }
    const QString data = m_folder + QStringLiteral("/data");
    const QString ctl = m_binaries + QStringLiteral("/pg_ctl");
    const QString runAs =
        m_asNobody ? QStringLiteral("setpriv --reuid=%1 --regid=%1 --clear-groups ").arg(nobodyId) : QString();
    // Whatever ends this binary, the server goes with it: at a normal exit the handler below,
    // after a crash or a kill the watchdog, which waits for this process to be gone.
    g_stopCommand = QStringLiteral("%1%2 -D %3 -m immediate stop >/dev/null 2>&1; rm -rf %4")
                        .arg(runAs, shellQuoted(ctl), shellQuoted(data), shellQuoted(m_folder));
    std::atexit(stopAtExit);
    const QString watchdog = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; [ -d %2 ] && { %3; }")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(shellQuoted(m_folder), g_stopCommand);
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), watchdog});

    if (!serverCommand({m_binaries + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-A"),
                        QStringLiteral("trust"), QStringLiteral("-U"), user(), QStringLiteral("-E"),
                        QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
                       error))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        if (restart())
            break;
        m_port = 0;
    }
    if (m_port == 0) {
        error = QStringLiteral("the server did not start; its log: ") + m_folder + QStringLiteral("/log");
        return false;
    }
    return psql(QStringLiteral("CREATE DATABASE ") + database(), &error);
}

bool PgCluster::restart()
{
    QString error;
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                           "-c max_connections=60")
                                .arg(m_port)
                                .arg(m_folder);
    return serverCommand({m_binaries + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                          m_folder + QStringLiteral("/data"), QStringLiteral("-l"), m_folder + QStringLiteral("/log"),
                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                          options, QStringLiteral("start")},
                         error);
}

bool PgCluster::kill()
{
    QString error;
    return serverCommand({m_binaries + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                          m_folder + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("immediate"),
                          QStringLiteral("stop")},
                         error);
}

QString PgCluster::freshSchema()
{
    return QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_schemas);
}

QString PgCluster::location(const QString &schema) const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4?schema=%5").arg(user(), host()).arg(m_port).arg(database(), schema);
}

bool PgCluster::psql(const QString &sql, QString *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const bool inDatabase = !sql.startsWith(QStringLiteral("CREATE DATABASE"));
    process.start(QStringLiteral("psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host(),
                   QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), user(), QStringLiteral("-d"),
                   inDatabase ? database() : QStringLiteral("postgres"), QStringLiteral("-c"), sql});
    const bool finished = process.waitForFinished(60000);
    const QString text = QString::fromUtf8(process.readAll()).trimmed();
    if (output)
        *output = text;
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace quorvel::test
