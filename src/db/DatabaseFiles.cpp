#include "db/DatabaseFiles.h"

#include <filesystem>
#include <system_error>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <sqlcipher/sqlite3.h>

#include "common/Logging.h"
#include "common/SafeFile.h"
#include "db/Database.h"
#include "db/SheetSchema.h"

namespace quorvel::dbfiles {

namespace {

// Closes the connection when it goes out of scope.
struct Connection
{
    sqlite3 *db = nullptr;
    explicit Connection(sqlite3 *handle) : db(handle) {}
    ~Connection() { close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    bool close()
    {
        const bool closed = !db || sqlite3_close(db) == SQLITE_OK;
        db = nullptr;
        return closed;
    }
};

// Logs what failed with the engine's words; values are bound and never part of the text.
bool failed(sqlite3 *db, const QString &what)
{
    qCWarning(lcDb).noquote() << (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory")) << "-"
                              << what;
    return false;
}

// Opens the file with the password, logging why it could not be opened.
sqlite3 *openLogged(const QString &path, QByteArrayView key, int flags, KeyedOpen *found = nullptr)
{
    KeyedOpen local;
    KeyedOpen &result = found ? *found : local;
    sqlite3 *db = openKeyedConnection(path, key, flags, &result);
    if (!db)
        qCWarning(lcDb).noquote() << "cannot open" << QDir::toNativeSeparators(path) << "-" << result.error;
    return db;
}

bool run(sqlite3 *db, const QString &sql, const QVariantList &values = {})
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK ||
        !statement)
        return failed(db, sql);
    bool bound = sqlite3_bind_parameter_count(statement) == values.size();
    for (int i = 0; bound && i < values.size(); ++i) {
        const QByteArray value = values.at(i).toString().toUtf8();
        bound = sqlite3_bind_text(statement, i + 1, value.constData(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int rc = SQLITE_ERROR;
    if (bound) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
    }
    const bool done = bound && rc == SQLITE_DONE;
    if (!done)
        failed(db, sql);
    sqlite3_finalize(statement);
    return done;
}

// A new empty file beside the target, with a name of its own; removed again unless kept.
class TemporaryBeside
{
public:
    explicit TemporaryBeside(const QString &target)
        : m_file(QFileInfo(target).absoluteDir().filePath(QFileInfo(target).fileName() + QStringLiteral(".XXXXXX.tmp")))
    {
        // Opened only to reserve the name: the engine opens the file itself, and a second
        // descriptor closed later would drop the engine's locks.
        m_file.setAutoRemove(false);
        if (m_file.open()) {
            m_path = m_file.fileName();
            m_file.close();
        } else {
            m_error = m_file.errorString();
            qCWarning(lcDb).noquote() << "cannot make a temporary file beside" << QDir::toNativeSeparators(target)
                                      << "-" << m_error;
        }
    }
    ~TemporaryBeside()
    {
        if (!m_kept && !m_path.isEmpty()) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }
    TemporaryBeside(const TemporaryBeside &) = delete;
    TemporaryBeside &operator=(const TemporaryBeside &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    // Why the file could not be made, in the system's words.
    const QString &error() const { return m_error; }
    void keep() { m_kept = true; }

private:
    QTemporaryFile m_file;
    QString m_path;
    QString m_error;
    bool m_kept = false;
};

// Puts the finished file in place of the target in one step: the target is either the old file
// or the new one, never a mixture. The folder is synced, so the new name survives a power cut.
bool renameOver(const QString &source, const QString &target, QString *reason = nullptr)
{
    std::error_code error;
    std::filesystem::rename(QFileInfo(source).filesystemAbsoluteFilePath(),
                            QFileInfo(target).filesystemAbsoluteFilePath(), error);
    if (error) {
        if (reason)
            *reason = QString::fromStdString(error.message());
        qCWarning(lcDb).noquote() << "cannot rename" << QDir::toNativeSeparators(source) << "-"
                                  << QString::fromStdString(error.message());
        return false;
    }
    safefile::syncFolderOf(target);
    return true;
}

// Holds a book's exclusive lock while it lives: no other connection, in this process or
// another, can read or write the book. Taken with the key, the connection reads the book first
// (which puts back what a writer that died mid-transaction left) and keeps the lock in the
// engine's exclusive locking mode, outside any transaction, so that it can export the book.
// A book that the key does not open may be locked without being read.
class ExclusiveLock
{
public:
    ExclusiveLock() = default;
    ~ExclusiveLock() { release(); }
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

    bool acquire(const QString &path, QByteArrayView key, int timeoutMs, bool unreadableAllowed, bool *busy,
                 QString *error)
    {
        const auto fail = [&](const QString &reason, bool isBusy) {
            if (busy)
                *busy = isBusy;
            if (error)
                *error = reason;
            qCWarning(lcDb).noquote() << "cannot lock" << QDir::toNativeSeparators(path) << "-" << reason;
            release();
            return false;
        };
        KeyedOpen found;
        m_db = openKeyedConnection(path, key, SQLITE_OPEN_READWRITE, &found, timeoutMs);
        if (!m_db) {
            if (!unreadableAllowed ||
                (found.failure != OpenFailure::WrongKey && found.failure != OpenFailure::NotABook))
                return fail(found.error, found.failure == OpenFailure::Busy);
            return acquireUnread(path, timeoutMs, fail);
        }
        m_format = found.format;
        m_connectionKey = std::move(found.connectionKey);
        if (!run(m_db, QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE")))
            return fail(QString::fromUtf8(sqlite3_errmsg(m_db)), false);
        // The engine's busy handler waits for the others; in exclusive locking mode the lock
        // stays after the (empty) transaction ends.
        if (!run(m_db, QStringLiteral("BEGIN EXCLUSIVE"))) {
            const int code = sqlite3_errcode(m_db);
            return fail(QString::fromUtf8(sqlite3_errmsg(m_db)), code == SQLITE_BUSY || code == SQLITE_LOCKED);
        }
        if (!run(m_db, QStringLiteral("COMMIT")))
            return fail(QString::fromUtf8(sqlite3_errmsg(m_db)), false);
        return true;
    }

    // The connection that holds the lock with the key; null when the book was locked unread.
    sqlite3 *db() const { return m_keyless ? nullptr : m_db; }
    CipherFormat format() const { return m_format; }
    const Secret &connectionKey() const { return m_connectionKey; }

    void release()
    {
        if (m_file && m_file->pMethods)
            m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
        m_file = nullptr;
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
        m_keyless = false;
    }

private:
    // The engine's own locks on the file, taken through its file object: no page is read, so
    // neither a key nor a sound file is needed.
    template <typename Fail> bool acquireUnread(const QString &path, int timeoutMs, const Fail &fail)
    {
        m_keyless = true;
        if (sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errmsg(m_db)), false);
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
            !m_file->pMethods)
            return fail(QStringLiteral("the file cannot be locked"), false);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            int rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED);
            if (rc == SQLITE_OK)
                rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_EXCLUSIVE);
            if (rc == SQLITE_OK)
                return true;
            m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
            if (rc != SQLITE_BUSY)
                return fail(QString::fromUtf8(sqlite3_errstr(rc)), false);
            if (waited.elapsed() >= timeoutMs)
                return fail(QStringLiteral("database is locked"), true);
            QThread::msleep(20);
        }
    }

    sqlite3 *m_db = nullptr;
    sqlite3_file *m_file = nullptr;
    bool m_keyless = false;
    CipherFormat m_format = CipherFormat::Current;
    Secret m_connectionKey;
};

// A second name for the book's file (a copy where the file system has no such names): at every
// moment one of the names holds the whole book.
bool keepBeside(const QString &book, const QString &keepAs)
{
    std::error_code linkError;
    std::filesystem::create_hard_link(QFileInfo(book).filesystemAbsoluteFilePath(),
                                      QFileInfo(keepAs).filesystemAbsoluteFilePath(), linkError);
    return !linkError || safefile::copyOver(book, keepAs);
}

// In the order the tables were made; sqlite_sequence and the like belong to the engine, the
// change history and the closed months to the program.
const char *const sheetListSql = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                 "ESCAPE '\\' AND name NOT LIKE '\\_quorvel\\_%' ESCAPE '\\' ORDER BY rowid";

} // namespace

QString databaseBaseName(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QFileInfo(path).completeBaseName();
}

bool listSheets(const QString &path, const QString &password, QStringList &sheets)
{
    sheets.clear();
    QByteArray key = password.toUtf8();
    Connection connection(openLogged(path, key, SQLITE_OPEN_READONLY));
    key.fill('\0');
    if (!connection.db)
        return false;
    sqlite3_stmt *statement = nullptr;
    const char *sql = sheetListSql;
    if (sqlite3_prepare_v2(connection.db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return failed(connection.db, QString::fromUtf8(sql));
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        names.append(QString::fromUtf8(name, sqlite3_column_bytes(statement, 0)));
    }
    if (rc != SQLITE_DONE)
        failed(connection.db, QString::fromUtf8(sql));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return false;
    sheets = names;
    return true;
}

bool listSheets(Database &db, QStringList &sheets)
{
    sheets.clear();
    Recordset *rows = db.query(QString::fromUtf8(sheetListSql));
    if (!rows)
        return false;
    QStringList names;
    for (; !rows->isEof(); rows->moveNext())
        names.append(rows->readText(1));
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (whole)
        sheets = names;
    return whole;
}

bool createDatabaseWithSheet(const QString &path, const QString &sheetName, const QString &password)
{
    const QFileInfo target(path);
    if (path.isEmpty() || target.exists() || target.isSymLink() || !sheet::isValidName(sheetName))
        return false;
    TemporaryBeside temporary(path);
    if (!temporary.isValid())
        return false;
    {
        QByteArray key = password.toUtf8();
        Connection connection(openLogged(temporary.path(), key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        key.fill('\0');
        if (!connection.db)
            return false;
        if (!run(connection.db, QStringLiteral("PRAGMA journal_mode=DELETE")) ||
            !run(connection.db, sheet::createStatement(sheetName)))
            return false;
        for (const QString &statement : sheet::createIndexStatements(sheetName)) {
            if (!run(connection.db, statement))
                return false;
        }
        if (!connection.close())
            return false;
    }
    // QFile::rename refuses an existing target: a file made meanwhile by someone else stays.
    if (!QFile::rename(temporary.path(), path))
        return false;
    temporary.keep();
    safefile::syncFolderOf(path);
    return true;
}

namespace {

// Exports the open book into a new file beside it keyed with newKey in the current settings,
// with the book's user_version. False, with the engine's words logged, on any failure.
bool exportInto(sqlite3 *db, const QString &target, const QString &newPassword)
{
    // Path and key are bound: an empty key makes the copy a plain file.
    if (!run(db, QStringLiteral("ATTACH DATABASE ?1 AS newdb KEY ?2"),
             {QFileInfo(target).absoluteFilePath(), newPassword}))
        return false;
    sqlite3_stmt *statement = nullptr;
    qint64 userVersion = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA main.user_version", -1, &statement, nullptr) != SQLITE_OK)
        return failed(db, QStringLiteral("PRAGMA main.user_version"));
    if (sqlite3_step(statement) == SQLITE_ROW)
        userVersion = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    // The export copies schema and rows but not user_version; a pragma takes no parameter,
    // and the number is our own.
    return run(db, QStringLiteral("SELECT sqlcipher_export('newdb')")) &&
           run(db, QStringLiteral("PRAGMA newdb.user_version = %1").arg(userVersion)) &&
           run(db, QStringLiteral("DETACH DATABASE newdb"));
}

// The new file opens with the key in the current settings and its pages are sound.
bool opensSound(const QString &path, QByteArrayView key)
{
    KeyedOpen found;
    Connection check(openLogged(path, key, SQLITE_OPEN_READONLY, &found));
    if (!check.db || found.format != CipherFormat::Current)
        return false;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(check.db, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        return failed(check.db, QStringLiteral("PRAGMA quick_check"));
    const bool sound = sqlite3_step(statement) == SQLITE_ROW &&
                       QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    if (!sound)
        qCWarning(lcDb).noquote() << "the new file is not sound:" << QDir::toNativeSeparators(path);
    return sound && check.close();
}

// A name beside the book for its copy in the old format, dated, never an existing file's.
QString oldFormatCopyName(const QString &path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QStringLiteral("-旧格式-") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = info.dir().filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = info.dir().filePath(stem + QStringLiteral("-%1").arg(n) + suffix);
    return candidate;
}

} // namespace

bool setDatabasePassword(const QString &path, const QString &oldPassword, const QString &newPassword, bool *busy,
                         int busyTimeoutMs)
{
    if (busy)
        *busy = false;
    const QFileInfo original(path);
    if (path.isEmpty() || !original.isFile())
        return false;
    TemporaryBeside temporary(path);
    if (!temporary.isValid())
        return false;
    // Held from before the book is read until the new file is in place.
    ExclusiveLock lock;
    {
        QByteArray key = oldPassword.toUtf8();
        const bool locked = lock.acquire(path, key, busyTimeoutMs, false, busy, nullptr);
        key.fill('\0');
        if (!locked || !exportInto(lock.db(), temporary.path(), newPassword))
            return false;
    }
    // The copy must open with the new password before it may replace anything.
    QByteArray newKey = newPassword.toUtf8();
    const bool sound = opensSound(temporary.path(), newKey);
    newKey.fill('\0');
    if (!sound)
        return false;
    QFile::setPermissions(temporary.path(), original.permissions());
    if (!renameOver(temporary.path(), path))
        return false;
    temporary.keep();
    return true;
}

bool upgradeCipherFormat(const QString &path, const Secret &password, QString *keptCopy, bool *busy, int busyTimeoutMs)
{
    if (busy)
        *busy = false;
    const QFileInfo original(path);
    if (path.isEmpty() || !original.isFile())
        return false;
    TemporaryBeside temporary(path);
    if (!temporary.isValid())
        return false;
    ExclusiveLock lock;
    if (!lock.acquire(path, password.utf8(), busyTimeoutMs, false, busy, nullptr) ||
        lock.format() != CipherFormat::Version3)
        return false;
    {
        QString newPassword = password.toString();
        const bool exported = exportInto(lock.db(), temporary.path(), newPassword);
        wipe(newPassword);
        if (!exported)
            return false;
    }
    if (!opensSound(temporary.path(), password.utf8()))
        return false;
    // The book in its old format stays beside it under a dated name: a second name for the
    // same file first, so that at every moment one of the names holds the whole book.
    const QString kept = oldFormatCopyName(path);
    if (!keepBeside(path, kept))
        return false;
    QFile::setPermissions(temporary.path(), original.permissions());
    if (!renameOver(temporary.path(), path)) {
        QFile::remove(kept);
        return false;
    }
    temporary.keep();
    if (keptCopy)
        *keptCopy = kept;
    qCInfo(lcDb).noquote() << "moved" << QDir::toNativeSeparators(path)
                           << "to the current encryption settings; the old file is" << QDir::toNativeSeparators(kept);
    return true;
}

bool replaceBook(const QString &book, const Secret &key, const QString &newFile, const QString &keepAs, bool *busy,
                 QString *error, int busyTimeoutMs)
{
    if (busy)
        *busy = false;
    const QFileInfo original(book);
    if (!original.exists() && !original.isSymLink()) {
        if (!renameOver(newFile, book, error))
            return false;
        return true;
    }
    ExclusiveLock lock;
    if (!lock.acquire(book, key.utf8(), busyTimeoutMs, true, busy, error))
        return false;
    if (!keepAs.isEmpty() && !keepBeside(book, keepAs)) {
        if (error)
            *error = QStringLiteral("the book cannot be kept as %1").arg(QDir::toNativeSeparators(keepAs));
        return false;
    }
    // A book locked unread may have the journal of a writer that died mid-transaction: it
    // belongs to the old file and goes with it, never to the new one.
    const QString journal = book + QStringLiteral("-journal");
    if (!lock.db() && QFileInfo::exists(journal)) {
        const bool moved =
            keepAs.isEmpty() ? QFile::remove(journal) : QFile::rename(journal, keepAs + QStringLiteral("-journal"));
        if (!moved) {
            if (error)
                *error = QStringLiteral("the journal %1 cannot be moved").arg(QDir::toNativeSeparators(journal));
            if (!keepAs.isEmpty())
                QFile::remove(keepAs);
            return false;
        }
    }
    QFile::setPermissions(newFile, original.permissions());
    if (!renameOver(newFile, book, error)) {
        if (!keepAs.isEmpty())
            QFile::remove(keepAs);
        return false;
    }
    return true;
}

QString copyFailureText(CopyFailure failure)
{
    switch (failure) {
    case CopyFailure::BookUnreadable:
        return QStringLiteral("无法读取考勤数据库（找不到、正被其他程序使用或密码不对）");
    case CopyFailure::Damaged:
        return QStringLiteral("考勤数据库已损坏（完整性检查未通过）");
    case CopyFailure::NotWritten:
        return QStringLiteral("副本无法写入（磁盘已满、没有写入权限或文件夹不可用）");
    case CopyFailure::None:
        break;
    }
    return {};
}

bool copyVerified(const QString &book, const QString &target, const Secret &key, const QDateTime &stamp, QString *error,
                  CopyFailure *failure)
{
    CopyFailure why = CopyFailure::NotWritten;
    if (failure)
        *failure = CopyFailure::None;
    const auto fail = [error, failure, &why, &target](const QString &reason) {
        if (error)
            *error = reason;
        if (failure)
            *failure = why;
        qCWarning(lcDb).noquote() << "no backup in" << QDir::toNativeSeparators(target) << "-" << reason;
        return false;
    };
    why = CopyFailure::BookUnreadable;
    if (!QFileInfo(book).isFile())
        return fail(QStringLiteral("the book %1 is not there").arg(QDir::toNativeSeparators(book)));
    why = CopyFailure::NotWritten;
    TemporaryBeside temporary(target);
    if (!temporary.isValid())
        return fail(temporary.error());
    {
        // A read transaction on a connection of its own: no writer, in this process or another,
        // can commit while the bytes are read, so the copy is one state of the book. The bytes
        // are copied as they are, so the copy keeps the book's key.
        KeyedOpen found;
        Connection reader(openKeyedConnection(book, key.utf8(), SQLITE_OPEN_READONLY, &found));
        why = CopyFailure::BookUnreadable;
        if (!reader.db)
            return fail(found.error);
        sqlite3_busy_timeout(reader.db, 5000);
        if (!run(reader.db, QStringLiteral("BEGIN")) ||
            !run(reader.db, QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return fail(QString::fromUtf8(sqlite3_errmsg(reader.db)));
        why = CopyFailure::NotWritten;
        QString reason;
        // Closing the copy's descriptor of the book drops this process's locks on it (POSIX): the
        // copy is complete by then, and the read transaction ends right after.
        if (!safefile::copyInto(book, temporary.path(), &reason))
            return fail(reason);
        // Ending a read transaction changes nothing; a failure is logged and the copy stands.
        static_cast<void>(run(reader.db, QStringLiteral("COMMIT")));
    }
    {
        // The copy must open with the book's key and its pages be sound before it replaces anything.
        Database check;
        if (!check.openDatabase(temporary.path(), key, Database::OpenMode::ReadOnly))
            return fail(check.lastError());
        Recordset *verdict = check.query(QStringLiteral("PRAGMA quick_check"));
        const QString outcome = verdict && !verdict->isEof() ? verdict->readField(1).text : check.lastError();
        check.closeRecordset(verdict);
        if (outcome != QStringLiteral("ok")) {
            why = CopyFailure::Damaged;
            // The engine names every bad page; the first few say enough.
            const QStringList lines = outcome.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return fail(QStringLiteral("quick_check: ") + lines.mid(0, 3).join(QStringLiteral("; ")) +
                        (lines.size() > 3 ? QStringLiteral(" …") : QString()));
        }
    }
    why = CopyFailure::NotWritten;
    {
        QFile written(temporary.path());
        if (!written.open(QIODevice::ReadOnly))
            return fail(written.errorString());
        // Never a readable copy of a book with a password.
        if (!key.isEmpty() && written.read(16) == QByteArrayView("SQLite format 3\0", 16))
            return fail(QStringLiteral("the copy is not encrypted"));
        // The copy is dated by the program's clock, which ages the backups; the rename keeps the date.
        if (!written.setFileTime(stamp, QFileDevice::FileModificationTime))
            qCWarning(lcDb).noquote() << "cannot date" << QDir::toNativeSeparators(temporary.path()) << "-"
                                      << written.errorString();
    }
    QString reason;
    if (!renameOver(temporary.path(), target, &reason))
        return fail(reason);
    temporary.keep();
    return true;
}

} // namespace quorvel::dbfiles
