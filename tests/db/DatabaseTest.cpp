/*
 * Tests the Database wrapper over SQLCipher. It covers opening plain and password-keyed files,
 * keeping the old connection when an open fails, the limit on open recordsets, cursor movement,
 * field types and text conversion, savepoints, reused statements, logging without secrets, and
 * opening with a kept key. The makeFile helper builds each fixture with the raw sqlite3 API,
 * keying it before the table is created. It then fills the table through Database, so the rows go
 * through the same bind path the tests check. Each test makes its files in its own QTemporaryDir,
 * which is removed when the test ends.
 */
#include <algorithm>
#include <atomic>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "TestSupport.h"
#include "common/Logging.h"
#include "common/QStringPrinting.h"
#include "db/BookKey.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"

using namespace quorvel;

namespace {

// A new database file holding table t(id INTEGER, name VARCHAR(20)) with the given names.
QString makeFile(const QTemporaryDir &dir, const QString &fileName, const QString &password,
                 const QStringList &names = {QStringLiteral("王小明")})
{
    // The file is created by sqlite3_open_v2 because of SQLITE_OPEN_CREATE; the caller's directory
    // decides where it lives.
    const QString path = dir.filePath(fileName);
    sqlite3 *raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // The key must be set before the first statement so it applies to the new file. An empty
    // password skips keying and leaves an ordinary SQLite file, which the plain-header check
    // relies on.
    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        EXPECT_EQ(sqlite3_key(raw, key.constData(), static_cast<int>(key.size())), SQLITE_OK);
    }
    // Creating the table writes the first page; with a key set, that page is already encrypted.
    EXPECT_EQ(sqlite3_exec(raw, "CREATE TABLE t (id INTEGER, name VARCHAR(20))", nullptr, nullptr, nullptr), SQLITE_OK);
    // The raw handle is closed before Database opens the same path, so only one connection writes
    // the rows.
    sqlite3_close(raw);

    // Rows get ids 1..n in the order of names, with bound values. The default list gives one row
    // (1, 王小明); passing {} leaves t empty.
    Database db;
    EXPECT_TRUE(db.openDatabase(path, password)) << db.lastError().toStdString();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i + 1, names[i]}));
    // db is destroyed on return, closing its connection before the caller opens the path again.
    return path;
}

// Returns the row count, or -1 when the query is refused, so a failed query is not mistaken for an
// empty table.
int countRows(Database &db, const QString &table)
{
    Recordset *rs = db.query(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table));
    if (!rs)
        return -1;
    // count(*) always yields exactly one row, so column 1 (columns count from 1) is read without
    // moving the cursor.
    const int count = static_cast<int>(rs->readField(1).integer);
    // Closing frees the recordset slot; tests that check openRecordsetCount rely on this helper
    // leaving none open.
    db.closeRecordset(rs);
    return count;
}

} // namespace

TEST(DatabaseTest, EngineIsSqlCipherNotTheSystemSqlite)
{
    // Header and library must be SQLCipher's own; the system's newer sqlite3 has no codec.
    EXPECT_STREQ(SQLITE_VERSION, sqlite3_libversion());

    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openDatabase(makeFile(dir, QStringLiteral("a.mdb"), QString()), QString()));
    Recordset *rs = db.query(QStringLiteral("PRAGMA cipher_version"));
    ASSERT_NE(rs, nullptr);
    EXPECT_FALSE(rs->isEof());
    EXPECT_FALSE(rs->readText(1).isEmpty());
}

TEST(DatabaseTest, PasswordEncryptsTheWholeFile)
{
    QTemporaryDir dir;
    // The length is given explicitly because the literal holds a NUL, which a plain C-string
    // constructor would stop at.
    const QByteArray plainHeader("SQLite format 3\0", 16);
    const QString password = QStringLiteral("Geheim-密码-42");

    const QByteArray encrypted = test::readAll(makeFile(dir, QStringLiteral("locked.mdb"), password));
    ASSERT_FALSE(encrypted.isEmpty());
    // Neither the plain header, the password, nor the stored name may appear anywhere in the keyed
    // file.
    EXPECT_FALSE(encrypted.startsWith(plainHeader));
    EXPECT_FALSE(encrypted.contains(password.toUtf8()));
    EXPECT_FALSE(encrypted.contains(QStringLiteral("王小明").toUtf8()));

    // This control makes the checks above meaningful: the same helper without a password does
    // produce the plain header.
    const QByteArray plain = test::readAll(makeFile(dir, QStringLiteral("open.mdb"), QString()));
    EXPECT_TRUE(plain.startsWith(plainHeader));
}

TEST(DatabaseTest, FailedOpenKeepsThePreviousConnection)
{
    QTemporaryDir dir;
    const QString good =
        makeFile(dir, QStringLiteral("good.mdb"), QStringLiteral("pw"), {QStringLiteral("a"), QStringLiteral("b")});
    const QString locked = makeFile(dir, QStringLiteral("locked.mdb"), QStringLiteral("right"));
    const QString plain = makeFile(dir, QStringLiteral("plain.mdb"), QString());

    // The noise is deterministic, so the final check can compare the file byte for byte and show
    // that the failed open wrote nothing to it.
    const QString randomBytes = dir.filePath(QStringLiteral("random.mdb"));
    QByteArray noise;
    for (int i = 0; i < 8192; ++i)
        noise.append(static_cast<char>((i * 7919 + 13) % 251));
    ASSERT_TRUE(test::writeAll(randomBytes, noise));

    const QString truncated = dir.filePath(QStringLiteral("truncated.mdb"));
    // A keyed file cut to 500 bytes is expected to report NotABook, not WrongKey, even with the
    // right password.
    ASSERT_TRUE(test::writeAll(truncated, test::readAll(locked).left(500)));

    const QString access = dir.filePath(QStringLiteral("access.mdb"));
    // The length is explicit because the literal starts with NUL bytes; zero padding brings the
    // file to 4096 bytes.
    QByteArray jet("\x00\x01\x00\x00Standard Jet DB", 19);
    jet.append(QByteArray(4096 - jet.size(), '\0'));
    ASSERT_TRUE(test::writeAll(access, jet));

    // fault names each case for SCOPED_TRACE, and failure is the reason lastOpenFailure must
    // report.
    const struct
    {
        const char *fault;
        QString path;
        QString password;
        OpenFailure failure;
    } cases[] = {
        {"wrong password", locked, QStringLiteral("wrong"), OpenFailure::WrongKey},
        {"no password for a locked file", locked, QString(), OpenFailure::WrongKey},
        {"a password for a plain file", plain, QStringLiteral("pw"), OpenFailure::WrongKey},
        {"missing file", dir.filePath(QStringLiteral("missing.mdb")), QString(), OpenFailure::Missing},
        {"empty path", QString(), QString(), OpenFailure::Missing},
        // Noise in whole pages cannot be told from a book with another password.
        {"random bytes", randomBytes, QString(), OpenFailure::WrongKey},
        {"truncated", truncated, QStringLiteral("right"), OpenFailure::NotABook},
        {"access file", access, QString(), OpenFailure::NotABook},
    };

    Database db;
    ASSERT_TRUE(db.openDatabase(good, QStringLiteral("pw")));
    // This recordset is opened before any failed open and read only afterwards, to show the kept
    // connection's cursors survive.
    Recordset *held = db.query(QStringLiteral("SELECT name FROM t ORDER BY id"));
    ASSERT_NE(held, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        // Each refused open must leave the path and the rows of good.mdb reachable on the same
        // object.
        EXPECT_FALSE(db.openDatabase(c.path, c.password));
        EXPECT_EQ(db.lastOpenFailure(), c.failure);
        EXPECT_EQ(db.path(), good);
        EXPECT_EQ(countRows(db, QStringLiteral("t")), 2);
    }
    // A recordset of the kept connection is still usable.
    EXPECT_EQ(held->readText(1), QStringLiteral("a"));
    held->moveNext();
    EXPECT_EQ(held->readText(1), QStringLiteral("b"));

    // A failed open of a missing path must not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.mdb"))));
    EXPECT_EQ(test::readAll(randomBytes), noise);
}

TEST(DatabaseTest, SuccessfulOpenReplacesTheConnection)
{
    QTemporaryDir dir;
    const QString first = makeFile(dir, QStringLiteral("first.mdb"), QString(), {QStringLiteral("a")});
    const QString second = makeFile(dir, QStringLiteral("second.mdb"), QStringLiteral("pw"),
                                    {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Database db;
    ASSERT_TRUE(db.openDatabase(first, QString()));
    // The recordset is left open on purpose; the successful open below must drop it, so the count
    // afterwards is 0.
    ASSERT_NE(db.query(QStringLiteral("SELECT * FROM t")), nullptr);
    ASSERT_TRUE(db.openDatabase(second, QStringLiteral("pw")));
    EXPECT_EQ(db.openRecordsetCount(), 0);
    EXPECT_EQ(countRows(db, QStringLiteral("t")), 3);

    // After close, both query and execute are refused. The second closeDatabase on a closed object
    // must not fail.
    db.closeDatabase();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.query(QStringLiteral("SELECT * FROM t")), nullptr);
    EXPECT_FALSE(db.execute(QStringLiteral("DELETE FROM t")));
    db.closeDatabase();
}

TEST(DatabaseTest, ThirtyFirstRecordsetIsRefused)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openDatabase(makeFile(dir, QStringLiteral("a.mdb"), QString()), QString()));
    const QString sql = QStringLiteral("SELECT * FROM t");
    std::vector<Recordset *> open;
    // Fills every slot up to maxOpenRecordsets; none of these may be refused.
    for (int i = 0; i < Database::maxOpenRecordsets; ++i)
        open.push_back(db.query(sql));
    EXPECT_EQ(std::count(open.begin(), open.end(), nullptr), 0);
    EXPECT_EQ(db.query(sql), nullptr);

    // Freeing one slot admits exactly one more recordset, after which the next request is refused
    // again.
    db.closeRecordset(open.back());
    EXPECT_NE(db.query(sql), nullptr);
    EXPECT_EQ(db.query(sql), nullptr);

    // closeDatabase releases all recordsets still held, so the pointers in open are not closed one
    // by one.
    db.closeDatabase();
    EXPECT_EQ(db.openRecordsetCount(), 0);
}

TEST(DatabaseTest, QueryFailuresGiveNoRecordset)
{
    QTemporaryDir dir;
    Database db;
    // Before any open, a query is refused.
    EXPECT_EQ(db.query(QStringLiteral("SELECT 1")), nullptr);
    ASSERT_TRUE(db.openDatabase(makeFile(dir, QStringLiteral("a.mdb"), QString()), QString()));
    // The cases are empty text, blanks, a missing table, a missing column, a misspelled keyword,
    // and two statements in one string. Each must give null with lastError set. The row check
    // below shows the DROP in the last one never ran.
    for (const QString &sql : {QString(), QStringLiteral("   "), QStringLiteral("SELECT * FROM missing"),
                               QStringLiteral("SELECT nothing FROM t"), QStringLiteral("SELEKT * FROM t"),
                               QStringLiteral("SELECT 1; DROP TABLE t")}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(db.query(sql), nullptr);
        EXPECT_FALSE(db.lastError().isEmpty());
    }
    EXPECT_EQ(db.openRecordsetCount(), 0);
    EXPECT_EQ(countRows(db, QStringLiteral("t")), 1);
    // A statement that matches nothing is no failure.
    EXPECT_TRUE(db.execute(QStringLiteral("DELETE FROM t WHERE id = ?"), {99}));
    EXPECT_EQ(db.changes(), 0);
    EXPECT_FALSE(db.execute(QStringLiteral("DELETE FROM t WHERE id = ?"), {}));
}

TEST(DatabaseTest, CursorMovesOverTheRows)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openDatabase(makeFile(dir, QStringLiteral("a.mdb"), QString(),
                                         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}),
                                QString()));

    // An empty result is at both BOF and EOF; moves do nothing, and reads give Null.
    Recordset *empty = db.query(QStringLiteral("SELECT id, name FROM t WHERE id > 5"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isBof());
    EXPECT_TRUE(empty->isEof());
    empty->moveFirst();
    empty->moveLast();
    empty->moveNext();
    EXPECT_TRUE(empty->isBof() && empty->isEof());
    EXPECT_TRUE(empty->readField(1).isNull());
    db.closeRecordset(empty);

    Recordset *rs = db.query(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    ASSERT_NE(rs, nullptr);
    // Reports "eof" instead of reading past the end, so each step can be checked as one string.
    const auto at = [rs] { return rs->isEof() ? QStringLiteral("eof") : rs->readText(2); };
    EXPECT_FALSE(rs->isBof());
    EXPECT_EQ(at(), QStringLiteral("one"));
    rs->moveNext();
    EXPECT_EQ(at(), QStringLiteral("two"));
    rs->moveLast();
    EXPECT_EQ(at(), QStringLiteral("three"));
    // moveLast lands on the row with id 3; a second moveLast stays there.
    EXPECT_EQ(rs->readField(1).integer, 3);
    rs->moveLast();
    EXPECT_EQ(at(), QStringLiteral("three"));
    // Stepping past the last row reaches EOF, where reads give Null; a further moveNext stays at
    // EOF.
    rs->moveNext();
    EXPECT_EQ(at(), QStringLiteral("eof"));
    EXPECT_TRUE(rs->readField(2).isNull());
    rs->moveNext();
    EXPECT_EQ(at(), QStringLiteral("eof"));
    // moveFirst works from EOF and from the middle, so the recordset can move backwards.
    rs->moveFirst();
    EXPECT_EQ(at(), QStringLiteral("one"));
    rs->moveNext();
    rs->moveFirst();
    EXPECT_EQ(at(), QStringLiteral("one"));
    // Three moveNext calls from "one" reach EOF, and moveLast still returns to "three".
    rs->moveNext();
    rs->moveNext();
    rs->moveNext();
    rs->moveLast();
    EXPECT_EQ(at(), QStringLiteral("three"));
    EXPECT_FALSE(rs->isBof());
    rs->moveFirst();
    EXPECT_EQ(at(), QStringLiteral("one"));
    // Columns count from 1: column 0 and column 3 (one past the two selected) both read Null.
    EXPECT_TRUE(rs->readField(0).isNull());
    EXPECT_TRUE(rs->readField(3).isNull());
    db.closeRecordset(rs);
}

TEST(DatabaseTest, FieldsReadInTheirColumnsTypes)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openDatabase(makeFile(dir, QStringLiteral("a.mdb"), QString()), QString()));
    // The declared column types pick the field type: INTEGER gives Integer, VARCHAR gives Text,
    // REAL gives Single and DOUBLE gives Double, as the cases below expect.
    ASSERT_TRUE(db.execute(QStringLiteral(
        "CREATE TABLE v (k INTEGER PRIMARY KEY AUTOINCREMENT, s VARCHAR(20), i INTEGER, r REAL, d DOUBLE)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO v (s, i, r, d) VALUES (?, ?, ?, ?)"),
                           {QStringLiteral("O'Brien \"甲\""), qlonglong(1) << 40, 0.1, 1.0 / 3}));
    ASSERT_TRUE(
        db.execute(QStringLiteral("INSERT INTO v (s, i, r, d) VALUES (?, ?, ?, ?)"), {QString(), true, 8, QVariant()}));
    ASSERT_TRUE(
        db.execute(QStringLiteral("INSERT INTO v (s, i, r, d) VALUES (?, ?, ?, ?)"), {QVariant(), 0, 1234567.0, 8.0}));
    // AUTOINCREMENT numbers the three rows 1, 2 and 3, so the last insert id is 3.
    EXPECT_EQ(db.lastInsertId(), 3);

    using T = FieldValue::Type;
    // Single text keeps six significant digits (1234567 gives "1.23457e+06"), and Double text
    // keeps thirteen (1/3 gives "0.3333333333333"). sum(d) skips the Null: 1/3 + 8 gives
    // "8.333333333333". sum(i) is 2^40 + 1 + 0 = 1099511627777.
    const struct
    {
        const char *what;
        QString sql;
        T type;
        QString text;
    } cases[] = {
        {"counter", QStringLiteral("SELECT k FROM v WHERE k = 1"), T::Integer, QStringLiteral("1")},
        {"text with quotes", QStringLiteral("SELECT s FROM v WHERE k = 1"), T::Text, QStringLiteral("O'Brien \"甲\"")},
        {"empty text", QStringLiteral("SELECT s FROM v WHERE k = 2"), T::Text, QString()},
        {"null text", QStringLiteral("SELECT s FROM v WHERE k = 3"), T::Null, QString()},
        {"big integer", QStringLiteral("SELECT i FROM v WHERE k = 1"), T::Integer, QStringLiteral("1099511627776")},
        {"bool", QStringLiteral("SELECT i FROM v WHERE k = 2"), T::Integer, QStringLiteral("1")},
        {"zero", QStringLiteral("SELECT i FROM v WHERE k = 3"), T::Integer, QStringLiteral("0")},
        {"real 0.1", QStringLiteral("SELECT r FROM v WHERE k = 1"), T::Single, QStringLiteral("0.1")},
        {"real whole", QStringLiteral("SELECT r FROM v WHERE k = 2"), T::Single, QStringLiteral("8")},
        {"real six digits", QStringLiteral("SELECT r FROM v WHERE k = 3"), T::Single, QStringLiteral("1.23457e+06")},
        {"double third", QStringLiteral("SELECT d FROM v WHERE k = 1"), T::Double, QStringLiteral("0.3333333333333")},
        {"double null", QStringLiteral("SELECT d FROM v WHERE k = 2"), T::Null, QString()},
        {"double whole", QStringLiteral("SELECT d FROM v WHERE k = 3"), T::Double, QStringLiteral("8")},
        {"sum of integers", QStringLiteral("SELECT sum(i) FROM v"), T::Integer, QStringLiteral("1099511627777")},
        {"sum of doubles", QStringLiteral("SELECT sum(d) FROM v"), T::Double, QStringLiteral("8.333333333333")},
        {"text expression", QStringLiteral("SELECT s || '!' FROM v WHERE k = 1"), T::Text,
         QStringLiteral("O'Brien \"甲\"!")},
        {"null expression", QStringLiteral("SELECT NULL"), T::Null, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Recordset *rs = db.query(c.sql);
        ASSERT_NE(rs, nullptr) << db.lastError().toStdString();
        // readField, readText and appendText must all agree on the same column.
        const FieldValue field = rs->readField(1);
        EXPECT_EQ(field.type, c.type);
        EXPECT_EQ(field.toText(), c.text);
        EXPECT_EQ(rs->readText(1), c.text);
        std::string bytes;
        rs->appendText(1, bytes);
        // Each query yields one row, so moveLast stays on it and the second read must match the
        // first.
        rs->moveLast();
        EXPECT_EQ(rs->readText(1), c.text);
        rs->appendText(1, bytes);
        // appendText appends rather than replaces, so after two calls the buffer holds the text
        // twice.
        EXPECT_EQ(bytes, (c.text + c.text).toStdString());
        db.closeRecordset(rs);
    }

    // A real column keeps the stored double: no single-precision rounding.
    Recordset *rs = db.query(QStringLiteral("SELECT r FROM v WHERE k = 1"));
    ASSERT_NE(rs, nullptr);
    // The number member holds the full stored double even though the Single text form is rounded
    // to six digits.
    EXPECT_EQ(rs->readField(1).number, 0.1);
    EXPECT_EQ(rs->readField(1).toNumber(), 0.1);
}

// Text that a foreign program stored: appendText gives exactly the bytes of readText in UTF-8,
// whether the stored bytes are valid UTF-8 (copied) or not (repaired as QString repairs them).
TEST(DatabaseTest, AppendedTextIsReadTextInUtf8)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openDatabase(makeFile(dir, QStringLiteral("a.mdb"), QString()), QString()));
    const struct
    {
        const char *what;
        const char *hex;
    } cases[] = {
        {"ascii", "4142"},
        {"chinese", "E794B2E4B999"},
        {"byte order mark first", "EFBBBF41"},
        {"nul inside", "410042"},
        {"noncharacter U+FFFE", "EFBFBE"},
        {"four bytes", "F09F9880"},
        {"last code point", "F48FBFBF"},
        {"lone continuation byte", "418042"},
        {"cut short", "41E794"},
        {"overlong slash", "C0AF"},
        {"overlong three bytes", "E08080"},
        {"surrogate", "EDA080"},
        {"past U+10FFFF", "F4908080"},
        {"lead byte F5", "F5808080"},
        {"latin-1 text", "E9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // CASTing a hex blob to TEXT stores the bytes unchecked, so malformed UTF-8 reaches the
        // recordset as-is.
        Recordset *rs = db.query(QStringLiteral("SELECT CAST(x'%1' AS TEXT)").arg(QLatin1String(c.hex)));
        ASSERT_NE(rs, nullptr) << db.lastError().toStdString();
        std::string bytes;
        rs->appendText(1, bytes);
        // The appended bytes must equal readText re-encoded, whatever readText made of the stored
        // bytes.
        EXPECT_EQ(bytes, rs->readText(1).toUtf8().toStdString());
        db.closeRecordset(rs);
    }
}

TEST(DatabaseTest, RollingBackToASavepointUndoesOneStatementOnly)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("a.mdb"), QStringLiteral("pw"), {});
    Database db;
    ASSERT_TRUE(db.openDatabase(path, QStringLiteral("pw")));
    // The name holds a space and double quotes, so savepoint, rollbackTo and release must quote it
    // to work.
    const QString name = QStringLiteral("one \"step\"");
    // Each insert gets its own savepoint. Rolling back to a savepoint keeps it on the stack, so
    // release is needed on both paths.
    const auto insertIn = [&](int id, bool undo) {
        ASSERT_TRUE(db.savepoint(name));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO t VALUES (?, 'x')"), {id}));
        if (undo) {
            ASSERT_TRUE(db.rollbackTo(name));
        }
        ASSERT_TRUE(db.release(name));
    };
    // The outer transaction holds all three savepoints and is committed once.
    ASSERT_TRUE(db.begin());
    insertIn(1, false);
    insertIn(2, true);
    insertIn(3, false);
    ASSERT_TRUE(db.commit());

    // A second connection sees only what was committed: id 2 was undone, leaving 1 and 3.
    Database reopened;
    ASSERT_TRUE(reopened.openDatabase(path, QStringLiteral("pw")));
    Recordset *rs = reopened.query(QStringLiteral("SELECT group_concat(id) FROM t"));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->readText(1), QStringLiteral("1,3"));

    // A whole transaction rolled back leaves both rows in place.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM t")));
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(countRows(db, QStringLiteral("t")), 2);
}

// Statements that execute ran stay prepared for the next run; they must neither hold the
// table nor outlive a change of it.
TEST(DatabaseTest, RepeatedStatementsFollowTheTableAndHoldNothing)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("a.mdb"), QStringLiteral("pw"), {});
    Database db;
    ASSERT_TRUE(db.openDatabase(path, QStringLiteral("pw")));
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?)");
    ASSERT_TRUE(db.execute(insert, {1, QStringLiteral("甲")}));
    // Statement reuse is checked next: the same SQL text runs again after a refused call.
    EXPECT_FALSE(db.execute(insert, {2})); // one value short: refused, and the statement stays usable
    ASSERT_TRUE(db.execute(insert, {2, QStringLiteral("乙")}));
    EXPECT_EQ(countRows(db, QStringLiteral("t")), 2);

    // Another connection can write at once: nothing is left running.
    Database other;
    ASSERT_TRUE(other.openDatabase(path, QStringLiteral("pw")));
    // The other connection is keyed with the same password and deletes a row at once.
    ASSERT_TRUE(other.execute(QStringLiteral("DELETE FROM t WHERE id = ?"), {1}));
    other.closeDatabase();

    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE t")));
    // With the table gone, the reused insert fails instead of running against the old layout.
    EXPECT_FALSE(db.execute(insert, {3, QStringLiteral("丙")}));
    // The statement is prepared again for the new table, not run as it was.
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE t (id INTEGER, name VARCHAR(20), extra INTEGER)")));
    // The new table has three columns, so a two-value insert fails with the engine's column-count
    // message. This shows the statement was prepared again.
    EXPECT_FALSE(db.execute(insert, {3, QStringLiteral("丙")}));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("3 columns"))) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE t")));
    // With the columns swapped, the positional values put 3 into name, which reads back as text
    // "3".
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE t (name VARCHAR(20), id INTEGER)")));
    ASSERT_TRUE(db.execute(insert, {3, QStringLiteral("丙")})) << db.lastError().toStdString();
    Recordset *rs = db.query(QStringLiteral("SELECT name FROM t"));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->readText(1), QStringLiteral("3"));
}

// A fault report carries the engine's words, never a password or a bound value.
TEST(DatabaseLog, FailuresAreLoggedWithTheEnginesMessageAndNoSecret)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("quorvel.log"));
    const QString password = QStringLiteral("Geheim-42");
    const QString path = makeFile(dir, QStringLiteral("a.mdb"), password);
    // Logging starts only after makeFile, so the log holds just the faults provoked below.
    logging::startLogFile(logPath);

    Database db;
    // A wrong password must log the "cannot open" line and the engine's "is not a database" text.
    EXPECT_FALSE(db.openDatabase(path, QStringLiteral("wrong-secret")));
    ASSERT_TRUE(db.openDatabase(path, password));
    // The failing SQL text is logged (checked below), but the bound value, here a marker and the
    // password, must not be.
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO nosuch VALUES (?1)"), {QStringLiteral("bound-value-7")}));
    EXPECT_EQ(db.query(QStringLiteral("SELECT nosuchcolumn FROM t WHERE name = ?1"), {password}), nullptr);
    // Changing the password with a wrong old one fails; neither the wrong password nor the new one
    // may reach the log.
    EXPECT_FALSE(dbfiles::setDatabasePassword(path, QStringLiteral("wrong-secret"), QStringLiteral("new-secret")));
    // The log is stopped before the file is read, so the reader sees the finished file.
    logging::stopLogFile();

    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("quorvel.db: cannot open"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("is not a database"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("no such table: nosuch - INSERT INTO nosuch VALUES (?1)")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("no such column: nosuchcolumn"))) << log.toStdString();
    // Every secret used in this test is searched for, including the one only ever bound as a
    // value.
    for (const QString &secret :
         {password, QStringLiteral("wrong-secret"), QStringLiteral("new-secret"), QStringLiteral("bound-value-7")})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

// The key is derived once: a further connection to the book opens with what the first one
// keeps, which is not the password, and a long statement stops when asked to.
TEST(DatabaseTest, AFurtherConnectionOpensWithTheKeptKeyAndStopsWhenAsked)
{
    QTemporaryDir dir;
    const QString password = QStringLiteral("Geheim-密码-42");
    const QString path = makeFile(dir, QStringLiteral("k.mdb"), password, {QStringLiteral("a")});
    Database first;
    ASSERT_TRUE(first.openDatabase(path, password));
    // The kept key must have the raw-key form and must not contain the password's bytes.
    const Secret key = first.connectionKey();
    EXPECT_TRUE(bookkey::isRawKey(key.utf8()));
    EXPECT_FALSE(key.utf8().toByteArray().contains(password.toUtf8()));

    Database second;
    // The second connection opens read-only with the kept Secret instead of the password.
    ASSERT_TRUE(second.openDatabase(path, key, Database::OpenMode::ReadOnly));
    // The flag is already set, so the long recursive count should be stopped. The query may be
    // refused outright or return a failed recordset.
    std::atomic<bool> stop{true};
    second.watchStopFlag(&stop);
    const QString counting = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 50000000) SELECT count(*) FROM n");
    Recordset *stopped = second.query(counting);
    EXPECT_TRUE(stopped == nullptr || stopped->failed());
    second.closeRecordset(stopped);
    // Clearing the flag lets the next statement on the same connection run normally.
    stop = false;
    Recordset *read = second.query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->failed());
    second.closeRecordset(read);

    // A wrong password still opens nothing; a plain book keeps no key.
    Database wrong;
    // A wrong password still opens nothing here.
    EXPECT_FALSE(wrong.openDatabase(path, QStringLiteral("wrong")));
    Database plain;
    ASSERT_TRUE(plain.openDatabase(makeFile(dir, QStringLiteral("p.mdb"), QString()), QString()));
    // A book opened without a password keeps an empty connection key.
    EXPECT_TRUE(plain.connectionKey().isEmpty());
}
