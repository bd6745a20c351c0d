#pragma once

#include <QString>

namespace quorvel::test {

// A throw-away PostgreSQL cluster for the tests of one binary: made with initdb in a temporary
// folder and started on a free port of 127.0.0.1 the first time a test asks for it, stopped and
// removed when the binary ends, also when it crashes or is killed (a watchdog process outlives
// it for that). As root the server runs as nobody, since it refuses to run as root. fsync is off:
// nothing here needs to survive a power cut.
class PgCluster
{
public:
    // The cluster of this binary, started on first use; nullptr when it cannot be started, with
    // the reason in startError().
    static PgCluster *shared();
    static QString startError();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // The superuser made by initdb; it logs in without a password from 127.0.0.1.
    QString user() const { return QStringLiteral("quorvel"); }
    QString database() const { return QStringLiteral("quorvel"); }
    // A schema name of its own for each call: one book per test.
    QString freshSchema();
    // The location of a book in that schema: postgresql://user@127.0.0.1:port/db?schema=NAME.
    QString location(const QString &schema) const;
    // The folder of the cluster (data, log, sockets); for tests that look at the server's log.
    QString folder() const { return m_folder; }
    // Runs SQL as the superuser through psql; false with psql's words on failure.
    bool psql(const QString &sql, QString *output = nullptr) const;

    // Stops the server at once (as a crash would), and starts it again on the same port.
    bool kill();
    bool restart();

private:
    PgCluster() = default;
    bool start(QString &error);
    bool serverCommand(const QStringList &arguments, QString &error) const;

    QString m_folder;
    QString m_binaries;
    int m_port = 0;
    int m_schemas = 0;
    bool m_asNobody = false;
};

} // namespace quorvel::test
