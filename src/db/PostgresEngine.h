#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "common/Secret.h"
#include "db/Engine.h"

// A book on a PostgreSQL server, reached through libpq: its sheets are tables in one schema of
// a database, with the program's own tables beside them.
namespace quorvel::engine {

// Where a server book lives: postgresql://[user@]host[:port]/database[?sslmode=…&sslrootcert=…&schema=…].
struct ServerLocation
{
    QString connection; // what libpq is given: the location without the program's own parameters
    QString host;       // empty for the local socket
    int port = 5432;
    QString database;
    QString user;
    QString schema = QStringLiteral("quorvel");
    // The host is this machine (loopback or the local socket).
    bool local = false;
    // The server's certificate is checked against a chosen authority (sslmode=verify-full).
    bool verified = false;

    // "host:port/database (schema)", for messages and the log: never a password.
    QString display() const;
};

// The text names a server book rather than a file.
bool isServerLocation(const QString &text);

// The location read, or the reason it cannot be used: not a postgresql:// address, a password
// written into it, a schema name that is no plain name, or a plain connection to another host
// (only verify-full with a certificate authority goes off this machine).
std::optional<ServerLocation> parseServerLocation(const QString &text, QString &reason);

enum class ServerOpen {
    Opened,
    WrongPassword, // the server refused the login
    Unreachable,   // no server answered, or the connection broke
    NoBook,        // the database or the book's schema is not there
    Failed,        // anything else (the reason says)
};

struct ServerOpenResult
{
    std::unique_ptr<Connection> connection;
    ServerOpen outcome = ServerOpen::Failed;
    QString reason; // the server's or libpq's words, for the log
};

// Connects with TCP keepalives and a user timeout, so that a server that goes away is noticed
// within about half a minute; then sets the book's schema as the search path. An empty password
// leaves libpq's own ways (PGPASSWORD, ~/.pgpass, a client certificate). With requireSchema the
// schema must exist (a book); without, only the database must (server-init makes the schema).
ServerOpenResult openServer(const ServerLocation &location, const Secret &password, bool requireSchema = true);

// The words of a lost connection, for windows and the command line.
inline constexpr char16_t connectionLostText[] = u"与服务器的连接已断开";

} // namespace quorvel::engine
