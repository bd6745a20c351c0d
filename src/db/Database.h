#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "common/Secret.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel {

// The encryption settings of a book: the current ones, or those of books made by this
// program's versions built on SQLCipher 3 (which new versions move to the current ones).
enum class CipherFormat { Current, Version3 };

class Database;
class Dialect;

// Why a book did not open. The window and the command line say each in the same words
// (openFailureMessage); the engine's own words go to the log.
enum class OpenFailure {
    None,
    Missing,  // no file at the path
    NotABook, // empty, no regular file, or no book at all (a foreign or damaged file)
    WrongKey, // a book that the password does not open
    Busy,     // another program held the book's lock for the whole busy timeout
    Other,    // the system refused the file (permissions, an I/O error)
};

// "考勤数据库正被其他程序使用，请稍后再试", "密码错误", "不是考勤数据库", "找不到考勤数据库：<path>",
// or "打开考勤数据库失败" for the system's refusals.
QString openFailureMessage(OpenFailure failure, const QString &path);

// How long a connection waits for another connection's lock, when opening and before each
// statement, before it gives up.
inline constexpr int defaultBusyTimeoutMs = 5000;

// A field of a result row, in its column's own type.
struct FieldValue
{
    enum class Type { Null, Text, Integer, Single, Double };

    Type type = Type::Null;
    QString text;
    qint64 integer = 0;
    double number = 0.0;

    // As the grid shows it: text as stored, whole numbers in digits, doubles "%.13g",
    // single-precision columns "%.6g", NULL as "".
    QString toText() const;
    // Numbers as they are, text read as a number, NULL as 0.
    double toNumber() const;
    bool isNull() const { return type == Type::Null; }
};

// A cursor over the rows of one query result, owned by its connection.
class Recordset
{
public:
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    bool isBof() const;
    // Also true after a read error: check failed() before taking the rows read as all of them.
    bool isEof() const;
    // The engine could not read on (a damaged page, an I/O error): the rows seen so far are not
    // the whole result.
    bool failed() const { return m_failed; }
    void moveFirst();
    void moveLast();
    void moveNext();

    int columnCount() const;
    // Position 1 is the first column of the result.
    FieldValue readField(int position) const;
    // The field as the grid shows it, without building a FieldValue.
    QString readText(int position) const;
    // readText's text as UTF-8, appended to out. A text field is copied as the engine holds it
    // unless QString would repair it, numbers are formatted as ASCII: no QString per field.
    void appendText(int position, std::string &out) const;
    // readText's text appended to a QString: numbers without a QString of their own.
    void appendText(int position, QString &out) const;

private:
    friend class Database;
    Recordset(Database *owner, sqlite3_stmt *statement);
    int step(); // the engine's result; eof unless a row came
    void finalize();

    Database *m_owner;
    sqlite3_stmt *m_statement;
    std::vector<int> m_columnTypes; // FieldValue::Type per column from its declared type, -1 if undeclared
    bool m_bof = true;
    bool m_eof = true;
    bool m_hasRows = false;
    bool m_onFirstRow = false; // the cursor has not moved since the first row came
    bool m_failed = false;
    // After moveLast the last row's values are kept here, since the statement has run past it.
    std::vector<FieldValue> m_lastRow;
    bool m_onLastRow = false;
};

// The single connection to an attendance database file (SQLCipher). A password is the file's
// key; an empty password means a plain file. Values always travel as bound parameters.
class Database
{
public:
    static constexpr int maxOpenRecordsets = 30;

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    enum class OpenMode { ReadWrite, ReadOnly };

    // Connects to an existing file. On success any previous connection is closed first; on
    // failure (missing file, wrong password, damaged or foreign file) the previous connection
    // stays as it was and nothing is left half-open. A read-only connection never writes to the
    // file; its statements that would change it fail.
    [[nodiscard]] bool openDatabase(const QString &path, const Secret &password, OpenMode mode = OpenMode::ReadWrite);
    [[nodiscard]] bool openDatabase(const QString &path, const QString &password, OpenMode mode = OpenMode::ReadWrite)
    {
        return openDatabase(path, Secret(password), mode);
    }
    // Closes the connection and every recordset; harmless when nothing is open. Recordset
    // pointers that callers still hold are dangling afterwards.
    void closeDatabase();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }
    // How the open file is encrypted; an earlier version's books open in their old format.
    CipherFormat cipherFormat() const { return m_format; }
    // What another connection to the same book opens with (openDatabase takes it as a password)
    // without deriving the key again; empty for a plain file or when nothing is open.
    const Secret &connectionKey() const { return m_connectionKey; }
    // The last open failed because the file is empty or no regular file: no book at all.
    bool lastOpenFoundNoDatabase() const { return m_noDatabase; }
    // Why the last open failed; None after a successful one.
    OpenFailure lastOpenFailure() const { return m_openFailure; }
    // Counts the successful opens of this object: a connection made later is another one, even
    // to the same file.
    quint64 openSerial() const { return m_openSerial; }
    // The file at path() is no longer the one this connection reads (another program renamed a
    // new book over it, or removed it): statements begun outside a transaction fail from then on.
    bool bookReplaced() const;

    // The result positioned on its first row; nullptr when the text is empty, nothing is open,
    // the statement fails or maxOpenRecordsets are open already. The caller closes it.
    [[nodiscard]] Recordset *query(const QString &sql, const QVariantList &values = {});
    // Frees the recordset; nullptr is ignored.
    void closeRecordset(Recordset *recordset);
    int openRecordsetCount() const { return static_cast<int>(m_recordsets.size()); }

    // True when the statement ran; a statement that matches no row is no error. The text is
    // one statement (query too).
    [[nodiscard]] bool execute(const QString &sql, const QVariantList &values = {});
    // The engine's message for the last failure, for tests and diagnostics; never shown.
    const QString &lastError() const { return m_lastError; }
    // Why the last statement failed, in the words the user is shown, when the book or the disk is
    // the reason: "考勤数据库正被其他程序使用，请稍后再试", "考勤数据库是只读的，不能修改",
    // "考勤数据库已损坏…", "磁盘已满" …; "" otherwise (a refused value is the command's to explain).
    QString lastFailureReason() const;
    // Counts the failures of this object: a command compares it before and after to tell whether
    // the reason is its own.
    quint64 failureCount() const { return m_failureCount; }
    qint64 lastInsertId() const;
    int changes() const;
    // Rows this connection has inserted, changed or deleted since it was opened (also those of
    // statements rolled back later): when it has not moved, this connection changed nothing.
    qint64 totalChanges() const;

    // Transactions and savepoints, for batches that must be wholly done or not at all. begin
    // finds no transaction open; one left open by a failed command is rolled back (and logged)
    // first, so that nothing of it is committed with the next batch.
    [[nodiscard]] bool begin();
    [[nodiscard]] bool commit();
    // Harmless when no transaction is open.
    bool rollback();
    [[nodiscard]] bool savepoint(const QString &name);
    [[nodiscard]] bool release(const QString &name);
    // Undoes the work since the savepoint, which stays open: release it afterwards.
    [[nodiscard]] bool rollbackTo(const QString &name);
    // A transaction is open. After a failure inside one, false means the engine rolled it back
    // itself (disk full, I/O error): nothing of it is left.
    bool inTransaction() const;

    // While the flag is set, statements stop with an error (the engine's "interrupted"), as a
    // failed read; nullptr stops watching. The flag must outlive the watch.
    void watchStopFlag(const std::atomic<bool> *stop);

    // How long opening and a statement wait for another connection's lock before they fail
    // (defaultBusyTimeoutMs unless set).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeoutMs; }

    // The SQL that differs between the engines behind a book (see Dialect).
    const Dialect &dialect() const;
    // The table of a sheet, written into SQL: every statement names a sheet's table through
    // this, since a book on a server keeps its sheets under table names of its own.
    QString sheetTable(const QString &sheetName) const;
    // Whether the book has a table of this name (a sheet's, or one of the program's own);
    // nothing when the engine could not tell.
    std::optional<bool> hasTable(const QString &name);

    sqlite3 *handle() const { return m_db; }

private:
    friend class Recordset;
    bool prepare(const QString &sql, const QVariantList &values, sqlite3_stmt **statement);
    // Keeps the engine's message for lastError and logs it with the statement (never a value);
    // the reason is the engine's last result unless one of the codes below is given.
    static constexpr int reasonFromEngine = 0, noBookOpen = -1, bookReplacedCode = -2, notTheEngines = -3;
    void fail(const QString &message, const QString &sql, int reason = reasonFromEngine);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_lastError;
    int m_lastReason = notTheEngines;
    quint64 m_failureCount = 0;
    CipherFormat m_format = CipherFormat::Current;
    Secret m_connectionKey;
    bool m_noDatabase = false;
    OpenFailure m_openFailure = OpenFailure::None;
    quint64 m_openSerial = 0;
    // A Transaction's batch is under way: a statement that finds the transaction gone fails
    // instead of running on its own.
    bool m_batchOpen = false;
    friend class Transaction;
    // Before a statement: false (with lastError) when it must not run.
    bool mayRun(const QString &sql);
    int m_busyTimeoutMs = defaultBusyTimeoutMs;
    std::vector<std::unique_ptr<Recordset>> m_recordsets;
    // Statements that execute ran, kept prepared, the most recently used last: a batch that
    // runs one statement per employee parses it once.
    static constexpr size_t keptStatementCount = 16;
    std::vector<std::pair<QString, sqlite3_stmt *>> m_keptStatements;
    void finalizeKeptStatements();
};

// Writes a name into SQL text as a quoted identifier ("a""b").
QString quoteIdentifier(const QString &name);

// What the open of a keyed connection found.
struct KeyedOpen
{
    CipherFormat format = CipherFormat::Current;
    // The file is empty or no regular file, so it cannot be a book (only a file being created
    // with SQLITE_OPEN_CREATE may be empty).
    bool noDatabase = false;
    OpenFailure failure = OpenFailure::None;
    QString error; // the engine's message on failure
    // What further connections to the book are keyed with: the key derived from the password,
    // or the password when the book keeps an earlier version's settings.
    Secret connectionKey;
};

// Opens a file as a connection of its own (sqlite3_open_v2 flags), keys it with the password's
// UTF-8 bytes (empty = plain file) and reads its schema at once, so that a wrong key or a
// foreign file fails here. A file that the current settings cannot read is tried with an
// earlier version's settings before it counts as failed. The read waits up to busyTimeoutMs for
// another connection's lock. A read-only open that meets the journal of a writer that died
// mid-transaction opens the file read-write once, which rolls the half-done transaction back,
// and then reads. nullptr on any failure. The caller closes it.
sqlite3 *openKeyedConnection(const QString &path, QByteArrayView key, int openFlags, KeyedOpen *found = nullptr,
                             int busyTimeoutMs = defaultBusyTimeoutMs);

} // namespace quorvel
