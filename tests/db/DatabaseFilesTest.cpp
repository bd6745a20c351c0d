/*
 * Tests dbfiles on real books in temporary folders: base names, listing sheets, creating a book
 * with one sheet and a password, setting, changing or removing a password, moving a
 * Version3-cipher book to the current format, and copyVerified backups. Most tests check the
 * folder afterwards through entries(). A failed call must leave no stray or temporary file, and
 * must leave an existing file's bytes unchanged. namesIn reopens a book through Database and reads
 * its rows as 'name/hours', so records can be compared across password changes.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"

using namespace quorvel;

namespace {

QStringList entries(const QTemporaryDir &dir)
{
    // Hidden and system entries are listed too and the names are sorted, so a leftover temporary
    // or journal file shows up in a comparison.
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList namesIn(const QString &path, const QString &password)
{
    Database db;
    // A book that will not open gives one '<cannot open>' entry, which tells a wrong password
    // apart from a book with no rows.
    if (!db.openDatabase(path, password))
        return {QStringLiteral("<cannot open>")};
    QStringList names;
    // Rows come in ID order; readText takes column numbers starting at 1.
    Recordset *rs = db.query(QStringLiteral("SELECT \"姓名\", \"正班工时\" FROM \"表\" ORDER BY ID"));
    for (; rs && !rs->isEof(); rs->moveNext())
        names.append(rs->readText(1) + QLatin1Char('/') + rs->readText(2));
    return names;
}

} // namespace

TEST(DatabaseFilesTest, BaseNameDropsFolderAndLastExtension)
{
    // Only the last extension goes: 'ygkqsj.mdb.bak' keeps '.mdb', and the dot in the folder name
    // 'data.d' does not count.
    const struct
    {
        QString path;
        QString base;
    } cases[] = {
        {QStringLiteral("/data/ygkqsj.mdb"), QStringLiteral("ygkqsj")},
        {QStringLiteral("考勤.2012.mdb"), QStringLiteral("考勤.2012")},
        {QStringLiteral("/data.d/noext"), QStringLiteral("noext")},
        {QStringLiteral("ygkqsj.mdb.bak"), QStringLiteral("ygkqsj.mdb")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dbfiles::databaseBaseName(c.path), c.base) << c.path.toStdString();
}

TEST(DatabaseFilesTest, ListsSheetsInTheOrderTheyWereMade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, QStringLiteral("乙"), QStringLiteral("pw")));
    {
        Database db;
        ASSERT_TRUE(db.openDatabase(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.execute(sheet::createStatement(QStringLiteral("甲"))));
        // 'A' comes last although it would sort before the Chinese names, which shows the list
        // follows creation order rather than sort order.
        ASSERT_TRUE(db.execute(sheet::createStatement(QStringLiteral("A"))));
        // Counting records makes the engine's sqlite_sequence table, which is no sheet.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO \"甲\" (\"姓名\") VALUES ('x')")));
        // A view is no sheet either and must be left out of the list.
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE VIEW v AS SELECT * FROM \"甲\"")));
    }
    // The list starts with a stale entry, to show that listSheets replaces the list rather than
    // appending to it.
    QStringList sheets{QStringLiteral("stale")};
    ASSERT_TRUE(dbfiles::listSheets(path, QStringLiteral("pw"), sheets));
    EXPECT_EQ(sheets, (QStringList{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("A")}));

    sheets = QStringList{QStringLiteral("stale")};
    // A wrong password fails and empties the list, so no stale names outlast a failure.
    EXPECT_FALSE(dbfiles::listSheets(path, QStringLiteral("wrong"), sheets));
    EXPECT_TRUE(sheets.isEmpty());
    sheets = QStringList{QStringLiteral("stale")};
    EXPECT_FALSE(dbfiles::listSheets(dir.filePath(QStringLiteral("missing.mdb")), QString(), sheets));
    EXPECT_TRUE(sheets.isEmpty());
    // Listing a missing book does not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.mdb"))));

    // An empty file is no book, with or without a password.
    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    ASSERT_TRUE(test::writeAll(empty, QByteArray()));
    sheets = QStringList{QStringLiteral("stale")};
    EXPECT_FALSE(dbfiles::listSheets(empty, QString(), sheets));
    EXPECT_TRUE(sheets.isEmpty());
    // The empty file was not written to.
    EXPECT_EQ(test::readAll(empty), QByteArray());
}

TEST(DatabaseFilesTest, NewDatabaseHoldsOneSheetUnderItsPassword)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(locked, QStringLiteral("表"), QStringLiteral("密码")));
    const QString plain = dir.filePath(QStringLiteral("plain.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(plain, QStringLiteral("表"), QString()));
    EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("locked.mdb"), QStringLiteral("plain.mdb")}));

    QStringList sheets;
    EXPECT_TRUE(dbfiles::listSheets(locked, QStringLiteral("密码"), sheets));
    EXPECT_EQ(sheets, QStringList{QStringLiteral("表")});
    EXPECT_FALSE(dbfiles::listSheets(locked, QString(), sheets));
    // A book with a password does not begin with the plaintext SQLite header, while the plain book
    // does.
    EXPECT_FALSE(test::readAll(locked).startsWith("SQLite format 3"));
    EXPECT_TRUE(test::readAll(plain).startsWith("SQLite format 3"));

    Database db;
    ASSERT_TRUE(db.openDatabase(locked, QStringLiteral("密码")));
    Recordset *rs = db.query(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_NE(rs, nullptr);
    // The book uses the delete journal mode, so no lasting -wal or -shm files sit beside it.
    EXPECT_EQ(rs->readText(1), QStringLiteral("delete"));
}

TEST(DatabaseFilesTest, FailedCreationLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.mdb"));
    ASSERT_TRUE(test::writeAll(existing, "not touched"));
    // Each case must fail and leave the folder as it was: an existing file, a line break in the
    // sheet name, a name SQLite reserves, an empty name, a missing folder or an empty path.
    const struct
    {
        const char *fault;
        QString path;
        QString sheet;
    } cases[] = {
        {"file exists", existing, QStringLiteral("表")},
        {"invalid sheet name", dir.filePath(QStringLiteral("a.mdb")), QStringLiteral("a\nb")},
        {"engine's name", dir.filePath(QStringLiteral("b.mdb")), QStringLiteral("sqlite_master")},
        {"empty sheet name", dir.filePath(QStringLiteral("c.mdb")), QString()},
        {"missing folder", dir.filePath(QStringLiteral("no/such/d.mdb")), QStringLiteral("表")},
        {"empty path", QString(), QStringLiteral("表")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_FALSE(dbfiles::createDatabaseWithSheet(c.path, c.sheet, QStringLiteral("pw")));
        // After each case only the file that was already there remains, so nothing partial is left
        // behind.
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("existing.mdb")});
    }
    EXPECT_EQ(test::readAll(existing), QByteArray("not touched"));
}

TEST(DatabaseFilesTest, PasswordChangesKeepTheRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ygkqsj.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, QStringLiteral("表"), QString()));
    {
        Database db;
        ASSERT_TRUE(db.openDatabase(path, QString()));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO \"表\" (\"姓名\", \"正班工时\") VALUES (?, ?)"),
                               {QStringLiteral("O'Brien"), 8.5}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO \"表\" (\"姓名\", \"正班工时\") VALUES (?, ?)"),
                               {QStringLiteral("王小明"), 1.0 / 3}));
        ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA user_version = 7")));
    }
    // The stored 1.0 / 3 reads back through readText as shown here, with 13 digits after the
    // point.
    const QStringList rows{QStringLiteral("O'Brien/8.5"), QStringLiteral("王小明/0.3333333333333")};

    const struct
    {
        const char *step;
        QString from;
        QString to;
    } steps[] = {
        {"set", QString(), QStringLiteral("first 'one'")},
        {"change", QStringLiteral("first 'one'"), QStringLiteral("第二")},
        {"remove", QStringLiteral("第二"), QString()},
    };
    // The steps chain together, each one's 'to' being the next one's 'from': from no password to
    // one with single quotes, to Chinese text, and back to none.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_TRUE(dbfiles::setDatabasePassword(path, s.from, s.to));
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("ygkqsj.mdb")});
        EXPECT_EQ(namesIn(path, s.to), rows);
        // The previous password no longer opens the book; for the 'set' step that is the empty
        // password.
        EXPECT_EQ(namesIn(path, s.from), QStringList{QStringLiteral("<cannot open>")});
        // The plaintext SQLite header is there exactly when the book ends up with no password.
        EXPECT_EQ(test::readAll(path).startsWith("SQLite format 3"), s.to.isEmpty());

        Database db;
        ASSERT_TRUE(db.openDatabase(path, s.to));
        Recordset *rs = db.query(QStringLiteral("PRAGMA user_version"));
        ASSERT_NE(rs, nullptr);
        // user_version 7 is kept through every step, so the book's header settings carry over.
        EXPECT_EQ(rs->readText(1), QStringLiteral("7"));
        QStringList sheets;
        EXPECT_TRUE(dbfiles::listSheets(path, s.to, sheets));
        EXPECT_EQ(sheets, QStringList{QStringLiteral("表")});
    }

    // The record numbers go on after the export.
    Database db;
    ASSERT_TRUE(db.openDatabase(path, QString()));
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM \"表\" WHERE ID = 2")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO \"表\" (\"姓名\") VALUES ('x')")));
    // ID 2 was the highest in use, yet the next insert after deleting it gets 3, so the
    // AUTOINCREMENT counter in sqlite_sequence came through the password changes.
    EXPECT_EQ(db.lastInsertId(), 3);
}

TEST(DatabaseFilesTest, FailedPasswordChangeLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ygkqsj.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, QStringLiteral("表"), QStringLiteral("right")));
    const QByteArray before = test::readAll(path);

    // A wrong password fails here; so does no password for a keyed book and a missing file, on the
    // next lines.
    EXPECT_FALSE(dbfiles::setDatabasePassword(path, QStringLiteral("wrong"), QStringLiteral("new")));
    EXPECT_FALSE(dbfiles::setDatabasePassword(path, QString(), QStringLiteral("new")));
    EXPECT_FALSE(
        dbfiles::setDatabasePassword(dir.filePath(QStringLiteral("missing.mdb")), QString(), QStringLiteral("new")));
    // The book's bytes and the folder's contents are exactly as they were.
    EXPECT_EQ(test::readAll(path), before);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("ygkqsj.mdb")});
}

// A book of an earlier version opens in its own settings, moves to the current ones with its
// records and user_version, and its old file stays beside it, still readable the old way.
TEST(DatabaseFilesTest, AnEarlierVersionsBookIsMovedToTheCurrentSettingsAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ygkqsj.mdb"));
    ASSERT_TRUE(test::makeOldFormatBook(path, QStringLiteral("旧密码"), QStringLiteral("表"), QStringLiteral("王五")));
    // With owner-only permissions on the book, the test can check that the upgraded book and the
    // kept file both carry them.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    Database db;
    EXPECT_FALSE(db.openDatabase(path, QStringLiteral("wrong")));
    ASSERT_TRUE(db.openDatabase(path, QStringLiteral("旧密码")));
    // The book opens in its own Version3 cipher format before any upgrade.
    EXPECT_EQ(db.cipherFormat(), CipherFormat::Version3);
    db.closeDatabase();

    QString kept;
    // kept receives the path of the old file, which is left beside the upgraded book.
    ASSERT_TRUE(dbfiles::upgradeCipherFormat(path, Secret(QStringLiteral("旧密码")), &kept));
    EXPECT_EQ(entries(dir), (QStringList{QFileInfo(kept).fileName(), QStringLiteral("ygkqsj.mdb")}));
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(QStringLiteral("ygkqsj-旧格式-")));
    // Both files share the owner-only permissions, and neither became readable by others.
    EXPECT_EQ(QFileInfo(path).permissions(), QFileInfo(kept).permissions());
    EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::ReadOther);

    ASSERT_TRUE(db.openDatabase(path, QStringLiteral("旧密码")));
    EXPECT_EQ(db.cipherFormat(), CipherFormat::Current);
    Recordset *rs = db.query(QStringLiteral("PRAGMA user_version"));
    ASSERT_NE(rs, nullptr);
    // user_version 7 carries over into the upgraded book.
    EXPECT_EQ(rs->readField(1).integer, 7);
    db.closeRecordset(rs);
    db.closeDatabase();
    EXPECT_EQ(namesIn(path, QStringLiteral("旧密码")), (QStringList{QStringLiteral("王五/8")}));

    // The kept file still opens read-only, in its Version3 format.
    ASSERT_TRUE(db.openDatabase(kept, QStringLiteral("旧密码"), Database::OpenMode::ReadOnly));
    EXPECT_EQ(db.cipherFormat(), CipherFormat::Version3);
    db.closeDatabase();

    // A current book, or a wrong password, is left alone.
    EXPECT_FALSE(dbfiles::upgradeCipherFormat(path, Secret(QStringLiteral("旧密码")), &kept));
    // A wrong password leaves even the Version3 file untouched, and no third file appears.
    EXPECT_FALSE(dbfiles::upgradeCipherFormat(kept, Secret(QStringLiteral("wrong")), &kept));
    EXPECT_EQ(entries(dir).size(), 2);
}

// An empty file, or a device, is no book: it does not "open" with any password, and nothing
// is written to it. A new book is still made from an empty temporary file.
TEST(DatabaseFilesTest, AnEmptyFileOrADeviceIsNoBook)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    ASSERT_TRUE(test::writeAll(empty, QByteArray()));
    // /dev/zero gives endless zero bytes. Both it and an empty file must be refused as no book,
    // with either password.
    for (const QString &path : {empty, QStringLiteral("/dev/zero")}) {
        for (const QString &password : {QString(), QStringLiteral("any")}) {
            Database db;
            EXPECT_FALSE(db.openDatabase(path, password)) << path.toStdString();
            // lastOpenFoundNoDatabase tells 'no book here' apart from other failures, such as a
            // missing file.
            EXPECT_TRUE(db.lastOpenFoundNoDatabase()) << path.toStdString();
        }
    }
    // Opening wrote nothing to the empty file.
    EXPECT_EQ(test::readAll(empty), QByteArray());

    Database db;
    EXPECT_FALSE(db.openDatabase(dir.filePath(QStringLiteral("missing.mdb")), QString()));
    EXPECT_FALSE(db.lastOpenFoundNoDatabase());
    const QString made = dir.filePath(QStringLiteral("new.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(made, QStringLiteral("表"), QStringLiteral("pw")));
    // The new book opens with its password.
    EXPECT_TRUE(db.openDatabase(made, QStringLiteral("pw")));
}

// A backup of every kind of book is its bytes with its key: it opens with the key the book's
// connection derived (or the password of an earlier version's book), holds the records, is no
// plaintext where the book has a password, has the book's permissions and the given date, and
// replaces an older backup without leaving a temporary file.
TEST(CopyVerified, EveryKindOfBookIsCopiedWithItsKey)
{
    const struct
    {
        const char *name;
        QString password;
        bool earlierVersion;
    } cases[] = {
        {"keyed", QStringLiteral("pw"), false},
        {"plain", QString(), false},
        {"earlierVersion", QStringLiteral("旧密码"), true},
    };
    const QDateTime stamp(QDate(2026, 3, 10), QTime(8, 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("ygkqsj.mdb"));
        // A book of the earlier version holds one record, 王五, while a new book holds none;
        // namesInCopy below expects exactly that.
        if (c.earlierVersion)
            ASSERT_TRUE(test::makeOldFormatBook(book, c.password, QStringLiteral("表"), QStringLiteral("王五")));
        else
            ASSERT_TRUE(dbfiles::createDatabaseWithSheet(book, QStringLiteral("表"), c.password));
        ASSERT_TRUE(QFile::setPermissions(book, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString target = dir.filePath(QStringLiteral("BFqd.bak"));
        ASSERT_TRUE(test::writeAll(target, "an older backup"));
        // The older backup is made readable by others, so the copy has to take the book's
        // permissions instead of keeping the old ones.
        ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOther));

        Database db;
        ASSERT_TRUE(db.openDatabase(book, c.password));
        QString error;
        // The key passed is the one db's connection derived, not the password, so the copy opens
        // with the key the book really uses.
        ASSERT_TRUE(dbfiles::copyVerified(book, target, db.connectionKey(), stamp, &error)) << error.toStdString();

        EXPECT_EQ(test::namesInCopy(target, c.password),
                  c.earlierVersion ? QStringList{QStringLiteral("王五")} : QStringList());
        // Only the plain book's copy starts with the SQLite header.
        EXPECT_EQ(test::readAll(target).startsWith("SQLite format 3"), c.password.isEmpty());
        EXPECT_EQ(QFile::permissions(target), QFile::permissions(book));
        // The backup's modification time is the given stamp, not the time of copying.
        EXPECT_EQ(QFileInfo(target).lastModified(), stamp);
        // Only the book and the backup are left: the older backup was replaced and no temporary
        // file stayed.
        EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("BFqd.bak"), QStringLiteral("ygkqsj.mdb")}));
    }
}

// A copy that cannot be made, or that does not check out, leaves the older backup as it was and
// nothing beside it, and says why.
TEST(CopyVerified, AFailedCopyLeavesTheOlderBackupAsItWas)
{
    const struct
    {
        const char *name;
        const char *book;   // in the workspace
        const char *target; // in the workspace
        const char *key;
        const char *reason; // part of the error
    } cases[] = {
        {"damagedBook", "damaged.mdb", "BFqd.bak", "pw", "quick_check"},
        {"wrongKey", "ygkqsj.mdb", "BFqd.bak", "wrong", "not a database"},
        {"missingBook", "missing.mdb", "BFqd.bak", "pw", "not there"},
        {"missingFolder", "ygkqsj.mdb", "no-such-folder/BFqd.bak", "pw", ""},
    };
    test::Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw")));
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("damaged.mdb"), QStringLiteral("表"), QStringLiteral("pw")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = ws.path(QString::fromUtf8(c.target));
        // In the missingFolder case there is no folder to hold an older backup, so none is written
        // and the check of its bytes is skipped.
        const bool older = QFileInfo(target).dir().exists();
        if (older) {
            ASSERT_TRUE(test::writeAll(target, "an older backup"));
        }
        // This snapshot of the folder's files is compared after the call, to show nothing was
        // added or removed.
        const QStringList before = QDir(ws.dir.path()).entryList(QDir::Files);

        QString error;
        EXPECT_FALSE(dbfiles::copyVerified(ws.path(QString::fromUtf8(c.book)), target, Secret(QString::fromUtf8(c.key)),
                                           QDateTime::currentDateTime(), &error));
        EXPECT_FALSE(error.isEmpty());
        // The error names the reason, such as quick_check for the damaged book. The missingFolder
        // reason is empty, so any non-empty error passes there.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        if (older) {
            EXPECT_EQ(test::readAll(target), QByteArray("an older backup"));
        }
        EXPECT_EQ(QDir(ws.dir.path()).entryList(QDir::Files), before);
    }
}
