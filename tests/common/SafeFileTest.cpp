#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/QStringPrinting.h"
#include "common/SafeFile.h"

using namespace quorvel;

namespace {

class SafeFile : public testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
};

TEST_F(SafeFile, WriteReplacesTheWholeFileAndLeavesNothingBeside)
{
    const QString target = path(QStringLiteral("a.ini"));
    ASSERT_TRUE(safefile::writeAtomically(target, "first version, longer"));
    ASSERT_TRUE(safefile::writeAtomically(target, "second"));
    EXPECT_EQ(test::readAll(target), "second");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.ini")});

    EXPECT_FALSE(safefile::writeAtomically(path(QStringLiteral("missing/a.ini")), "x"));
}

TEST_F(SafeFile, CopyOverReplacesTheTarget)
{
    const QString source = path(QStringLiteral("source.mdb"));
    const QString target = path(QStringLiteral("BFsd.bak"));
    QByteArray big(3 * 1024 * 1024 + 17, 'x');
    big[0] = 'S';
    ASSERT_TRUE(test::writeAll(source, big));
    ASSERT_TRUE(test::writeAll(target, "old backup"));

    // A private book (0600) over an ordinary old backup (0644): the copy is as private as the book.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(source, ownerOnly));

    ASSERT_TRUE(safefile::copyOver(source, target));
    EXPECT_EQ(test::readAll(target), big);
    EXPECT_EQ(test::readAll(source), big);
    EXPECT_EQ(entries().size(), 2);
    EXPECT_EQ(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
}

TEST_F(SafeFile, FailedCopyLeavesTheTargetAsItWas)
{
    const QString source = path(QStringLiteral("source.mdb"));
    const QString target = path(QStringLiteral("target.mdb"));
    ASSERT_TRUE(test::writeAll(source, "source"));
    ASSERT_TRUE(test::writeAll(target, "target"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    // The same file under other names: itself, through "..", through a link.
    const QString viaDots = path(QStringLiteral("sub/../target.mdb"));
    const QString viaLink = path(QStringLiteral("link.mdb"));
    ASSERT_TRUE(QFile::link(target, viaLink));
    for (const QString &other : {target, viaDots, viaLink}) {
        EXPECT_TRUE(safefile::sameFile(target, other)) << other.toStdString();
        EXPECT_FALSE(safefile::copyOver(other, target)) << other.toStdString();
        EXPECT_FALSE(safefile::copyOver(target, other)) << other.toStdString();
    }
    EXPECT_FALSE(safefile::copyOver(path(QStringLiteral("missing.mdb")), target));
    EXPECT_FALSE(safefile::copyOver(source, path(QStringLiteral("missing/target.mdb"))));
    EXPECT_EQ(test::readAll(target), "target");

    EXPECT_FALSE(safefile::sameFile(source, target));
    EXPECT_FALSE(safefile::sameFile(source, path(QStringLiteral("missing.mdb"))));
}

} // namespace

// What interrupted saves left is removed once it is old enough; a user's files, and another
// running copy's fresh temporaries, stay.
TEST_F(SafeFile, LeftoversOfInterruptedSavesAreRemoved)
{
    const QStringList leftovers{
        QStringLiteral("ygkqsj.mdb.Ab12Cd.tmp"), QStringLiteral("ygkqsj.mdb.Ab12Cd.tmp-journal"),
        QStringLiteral("车间.mdb.x9Y8z7.tmp"),   QStringLiteral("kqbpz.ini.QwErTy"),
        QStringLiteral("BFqd.bak.a1b2c3"),       QStringLiteral("ygkqsj.mdb.zzZZ99"),
        QStringLiteral("BFmt.bak.Ab12Cd.tmp")};
    const QStringList kept{QStringLiteral("ygkqsj.mdb"),       QStringLiteral("kqbpz.ini"),
                           QStringLiteral("BFqd.bak"),         QStringLiteral("ygkqsj.mdb.backup.copy"),
                           QStringLiteral("notes.txt.Ab12Cd"), QStringLiteral("ygkqsj.mdb.Ab12Cd.tmp.old"),
                           QStringLiteral("quorvel.log"),      QStringLiteral("BFqd.bak.Ab12Cd.tmp.old")};
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &name : leftovers + kept) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(test::writeAll(path(QStringLiteral("kqbpz.ini.Fresh1")), "being written"));

    EXPECT_EQ(safefile::removeLeftovers(dir.path(), 600), leftovers.size());
    QStringList expected = kept;
    expected << QStringLiteral("kqbpz.ini.Fresh1");
    expected.sort();
    EXPECT_EQ(entries(), expected);
}
