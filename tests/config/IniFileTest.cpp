/*
 * Exercises IniFile against files as other programs leave them: GBK text, any line ending, odd or
 * huge lines, and a pipe or a folder under the file's name. Reads fall back to the given default
 * and never create the file. Section and key names match regardless of case and of blanks around
 * them. A write changes only its own line, or appends a key or a section, and keeps every other
 * byte. When a write is refused or cannot finish, the file and folder stay exactly as they were,
 * as the read-only, size-limit and bad-input cases show.
 */
#include <csignal>
#include <new>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/QStringPrinting.h"
#include "config/IniFile.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace quorvel;

namespace {

class IniFileTest : public testing::Test
{
protected:
    // Each call to ini() builds a fresh IniFile on the same path, so every read sees the bytes on
    // disk rather than anything held by an earlier object.
    QString iniPath() const { return QDir(dir.path()).filePath(QStringLiteral("kqbpz.ini")); }
    IniFile ini() const { return IniFile(iniPath()); }
    QByteArray bytes() const { return test::readAll(iniPath()); }
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed write.
    void writeBytes(const QByteArray &content) const { ASSERT_TRUE(test::writeAll(iniPath(), content)); }

    QTemporaryDir dir;
};

// As another program writes it: GBK, CRLF, blanks around names and values, a comment.
const QByteArray gbkFixture = QByteArrayLiteral("; \xC5\xE4\xD6\xC3\r\n" // ; 配置
                                                "[PeiZhi]\r\n"
                                                "dangqianbiao = \xB3\xB5\xBC\xE4\xD2\xBB \r\n" // 车间一
                                                "  Pifu=7\r\n"
                                                "jiabanGS=\r\n"
                                                "\r\n"
                                                "[ jiemian ]\r\n"
                                                "hbt=\xBC\xD9\r\n" // 假
                                                "unknown=keep me\r\n");

TEST_F(IniFileTest, ReadsAFileAnotherProgramWrote)
{
    writeBytes(gbkFixture);
    // Section and key are found regardless of case, and the blanks around the value are dropped.
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("dangqianbiao")), u"车间一");
    // The line written as '  Pifu' with leading blanks still matches PIFU, and the 7 found there
    // wins over the default 3.
    EXPECT_EQ(ini().read(QStringLiteral("PEIZHI"), QStringLiteral("PIFU"), QStringLiteral("3")), u"7");
    // The header '[ jiemian ]' matches 'jiemian', so blanks inside the brackets are ignored.
    EXPECT_EQ(ini().read(QStringLiteral("jiemian"), QStringLiteral("HBT"), QStringLiteral("真")), u"假");
    // An empty value is a value, not a missing key.
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("jiabanGS"), QStringLiteral("0")), u"");
    // A key absent from a section that exists gives the default.
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("jianshu"), QStringLiteral("0")), u"0");
    // A section absent from the file gives the default, even though a key of that name exists in
    // another section.
    EXPECT_EQ(ini().read(QStringLiteral("kmima"), QStringLiteral("pifu"), QStringLiteral("none")), u"none");
    // A key outside its section is not found.
    EXPECT_EQ(ini().read(QStringLiteral("jiemian"), QStringLiteral("pifu"), QStringLiteral("3")), u"3");
}

TEST_F(IniFileTest, MissingFileReadsAsDefaultsAndIsNotCreated)
{
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("3")), u"3");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

#ifdef Q_OS_UNIX
// A named pipe under the name is never opened: a read gives the default at once instead of
// waiting for a writer, and a write is refused and leaves the pipe in place.
TEST_F(IniFileTest, ANamedPipeReadsAsDefaultsAndIsNotReplaced)
{
    // mode 0600 gives the pipe to the owner only; mkfifo returns 0 on success.
    ASSERT_EQ(mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    // This read would hang if the pipe were opened, because no writer ever comes.
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("zhenban"), QStringLiteral("0")),
              QStringLiteral("0"));
    EXPECT_FALSE(ini().write(QStringLiteral("peizhi"), QStringLiteral("zhenban"), QStringLiteral("10")));
    // The path is no regular file and is still there, so the write neither replaced the pipe with
    // a file nor removed it.
    EXPECT_FALSE(QFileInfo(iniPath()).isFile());
    EXPECT_TRUE(QFileInfo(iniPath()).exists());
}
#endif

TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine)
{
    writeBytes(gbkFixture);
    // The key matches without regard to case, but the line keeps its '  Pifu' spelling and indent;
    // only the value changes.
    ASSERT_TRUE(ini().write(QStringLiteral("PEIZHI"), QStringLiteral("pifu"), QStringLiteral("12")));
    QByteArray expected = gbkFixture;
    expected.replace("  Pifu=7\r\n", "  Pifu=12\r\n");
    EXPECT_EQ(bytes(), expected);

    // A new key goes after the section's last key, before the blank line.
    ASSERT_TRUE(ini().write(QStringLiteral("peizhi"), QStringLiteral("zhenban"), QStringLiteral("8.5")));
    // The blank line before '[ jiemian ]' stays where it was, still separating the two sections.
    expected.replace("jiabanGS=\r\n", "jiabanGS=\r\nzhenban=8.5\r\n");
    EXPECT_EQ(bytes(), expected);

    // A new section goes at the end.
    ASSERT_TRUE(ini().write(QStringLiteral("kmima"), QStringLiteral("ygkqsj"), QString()));
    // Appended lines use CRLF like the rest of this file, and an empty value is still written as
    // 'key='.
    expected += "[kmima]\r\nygkqsj=\r\n";
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(ini().read(QStringLiteral("kmima"), QStringLiteral("ygkqsj"), QStringLiteral("x")), u"");
}

TEST_F(IniFileTest, ChineseValueIsStoredAsGbk)
{
    ASSERT_TRUE(ini().write(QStringLiteral("jiemian"), QStringLiteral("hbt"), QStringLiteral("真")));
    // With no file present, write creates one that holds just the section and the key, with CRLF
    // endings and the value in GBK bytes.
    EXPECT_EQ(bytes(), QByteArrayLiteral("[jiemian]\r\nhbt=\xD5\xE6\r\n"));
    EXPECT_EQ(ini().read(QStringLiteral("jiemian"), QStringLiteral("hbt")), u"真");
}

TEST_F(IniFileTest, KeepsLineEndsAsTheyAre)
{
    writeBytes("[a]\nx=1\ny=2");
    ASSERT_TRUE(ini().write(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("one")));
    ASSERT_TRUE(ini().write(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3")));
    // The changed x line keeps its LF. The unterminated 'y=2' gets a CRLF before z is appended, so
    // z starts on a line of its own and ends in CRLF.
    EXPECT_EQ(bytes(), "[a]\nx=one\ny=2\r\nz=3\r\n");
}

// Files written elsewhere end their lines in LF, CRLF or a bare CR, with or without a last line
// end; a key added or changed reads back, and no other key is lost or glued to another line.
TEST_F(IniFileTest, ReaderAndWriterAgreeOnEveryLineEnd)
{
    // Three endings, each with and without a final line end, give six files, each written afresh
    // by writeBytes.
    for (const QByteArray &ending : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        for (const bool lastLineEnded : {true, false}) {
            QByteArray content = "[a]" + ending + "x=1" + ending + "y=2";
            if (lastLineEnded)
                content += ending;
            writeBytes(content);
            // The name is the ending's bytes in hex plus 'ended' or 'open', so a failure tells
            // which of the six cases broke.
            const std::string name = ending.toHex().toStdString() + (lastLineEnded ? " ended" : " open");
            ASSERT_TRUE(ini().write(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3"))) << name;
            // Changing y, which was the unterminated last line before z was appended, must keep
            // the z line apart from it.
            ASSERT_TRUE(ini().write(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("two"))) << name;
            // A new section after content that may end in a bare CR checks that the appended
            // header starts a line the reader sees.
            ASSERT_TRUE(ini().write(QStringLiteral("b"), QStringLiteral("w"), QStringLiteral("4"))) << name;
            EXPECT_EQ(ini().read(QStringLiteral("a"), QStringLiteral("x")), u"1") << name;
            EXPECT_EQ(ini().read(QStringLiteral("a"), QStringLiteral("y")), u"two") << name;
            EXPECT_EQ(ini().read(QStringLiteral("a"), QStringLiteral("z")), u"3") << name;
            EXPECT_EQ(ini().read(QStringLiteral("b"), QStringLiteral("w")), u"4") << name;
        }
    }
}

#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
// A read costs about what the file holds: with room for 32 MiB more, reading a small file works.
TEST_F(IniFileTest, ReadingASmallFileNeedsLittleMemory)
{
    writeBytes(gbkFixture);
    // VmSize in /proc/self/status is the process's virtual size in kB; it is multiplied by 1024 to
    // get bytes for RLIMIT_AS.
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    rlim_t used = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    }
    ASSERT_GT(used, 0U);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit limited = saved;
    // The address space is capped at its current size plus 32 MiB. A read that allocated far
    // beyond the file's size would then fail with bad_alloc.
    limited.rlim_cur = used + 32 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    QString value;
    bool threw = false;
    try {
        value = ini().read(QStringLiteral("PeiZhi"), QStringLiteral("Pifu"));
    } catch (const std::bad_alloc &) {
        threw = true;
    }
    // The limit is restored before any check, so the rest of the test run is not held to it.
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_FALSE(threw);
    EXPECT_EQ(value, u"7");
}
#endif

TEST_F(IniFileTest, RefusesWhatWouldAddOrLoseLines)
{
    writeBytes(gbkFixture);
    struct Case
    {
        const char *name;
        QString section;
        QString key;
        QString value;
    };
    const QString ok = QStringLiteral("ok");
    // Each case would put a line break, a NUL, an extra '=' or ']', or an empty or blank name into
    // the file, and the next read would then see lines that were added or lost.
    const Case cases[] = {
        {"lineFeedInValue", ok, ok, QStringLiteral("1\npifu=0")},
        {"returnInValue", ok, ok, QStringLiteral("1\r")},
        {"nulInValue", ok, ok, QStringView(u"a\0b", 3).toString()},
        {"emptySection", QString(), ok, ok},
        {"blankKey", ok, QStringLiteral("  "), ok},
        {"bracketInSection", QStringLiteral("a]b"), ok, ok},
        {"equalsInKey", ok, QStringLiteral("a=b"), ok},
        {"lineBreakInKey", ok, QStringLiteral("a\nb"), ok},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(ini().write(c.section, c.key, c.value)) << c.name;
    // Every refused write left the file unchanged, byte for byte.
    EXPECT_EQ(bytes(), gbkFixture);
}

TEST_F(IniFileTest, ReadOnlyFolderLeavesTheFileIntact)
{
    writeBytes(gbkFixture);
    QFile::Permissions writable = QFile::permissions(dir.path());
    // With read and execute for the owner only, the folder can be listed and entered but nothing
    // in it can be created, renamed or removed.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // A privileged user writes into read-only folders; there is nothing to show then.
    QFile probe(QDir(dir.path()).filePath(QStringLiteral("probe")));
    // The probe shows whether this user, for example root, gets past the permission; its result is
    // used only once the permissions are back.
    const bool folderRefuses = !probe.open(QIODevice::WriteOnly);
    probe.remove();

    const bool written = ini().write(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("1"));
    // The permissions are put back before the test skips or checks, so that QTemporaryDir can
    // remove the folder at the end.
    QFile::setPermissions(dir.path(), writable);
    if (!folderRefuses)
        GTEST_SKIP() << "this user may write into read-only folders";
    // The file itself is still writable, yet the write must fail and leave its bytes unchanged.
    EXPECT_FALSE(written);
    EXPECT_EQ(bytes(), gbkFixture);
}

#ifdef Q_OS_UNIX
TEST_F(IniFileTest, WriteCutShortLeavesTheFileIntact)
{
    // A file size limit stops the new file half-way, for every user alike.
    writeBytes(gbkFixture);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring the signal
    // turns it into a failed write instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, to 64 KiB, which is below the 100 × 1024 characters of the
    // value written next.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool written = ini().write(QStringLiteral("peizhi"), QStringLiteral("dangqianku"), QString(100 * 1024, u'x'));
    // The limit and the signal handler are restored before the checks, so the test run's later
    // file writes are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(bytes(), gbkFixture);
    // Only the ini file remains, so the half-written file that hit the limit was not left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kqbpz.ini")});
}
#endif

TEST_F(IniFileTest, UnreadableFileIsNeverReplaced)
{
    // A folder where the file should be: reads as defaults, writes fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kqbpz.ini")));
    // A directory at the path reads as the defaults.
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("3")), u"3");
    EXPECT_FALSE(ini().write(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("1")));
    // The path is still a directory: the failed write neither removed it nor replaced it.
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
}

TEST_F(IniFileTest, OddFilesReadAsFarAsTheyCan)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        const char16_t *expectedPifu; // default "3"
    };
    // A line of 10 MiB checks that one very long line, wherever it stands, does not take the lines
    // after it with it.
    const QByteArray hugeLine(10 * 1024 * 1024, 'x');
    // noLineEnds, onlyOneLine, keysWithoutSection, unclosedSection and empty give the default 3,
    // because pifu stands under no well-formed [peizhi] header line. The other cases find 5, with
    // the invalid trailing byte read as U+FFFD.
    const Case cases[] = {
        {"hugeLineBefore", "[peizhi]\r\n" + hugeLine + "\r\npifu=5\r\n", u"5"},
        {"hugeKeyLine", "[peizhi]\r\n" + hugeLine + "=1\r\npifu=5", u"5"},
        {"hugeSectionLine", "[" + hugeLine + "\r\n[peizhi]\r\npifu=5", u"5"},
        {"invalidBytes", "[peizhi]\r\n\xFF\x81=\x80\xFF\r\npifu=5\xFF\r\n", u"5\uFFFD"},
        {"noLineEnds", "[peizhi]pifu=5", u"3"},
        {"onlyOneLine", "[peizhi]", u"3"},
        {"keysWithoutSection", "pifu=5\r\n", u"3"},
        {"utf8Bom", "\xEF\xBB\xBF[peizhi]\r\npifu=5\r\n", u"5"},
        {"nulBytes", QByteArrayLiteral("[peizhi]\r\n\0\0\r\npifu=5\r\n"), u"5"},
        {"unclosedSection", "[peizhi\r\npifu=5\r\n", u"3"},
        {"empty", "", u"3"},
    };
    for (const Case &c : cases) {
        writeBytes(c.content);
        EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("3")),
                  QString::fromUtf16(c.expectedPifu))
            << c.name;
        // Writing into such a file works and keeps what was there.
        ASSERT_TRUE(ini().write(QStringLiteral("peizhi"), QStringLiteral("jianshu"), QStringLiteral("2"))) << c.name;
        EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("jianshu")), u"2") << c.name;
        // The old content, up to its last two bytes, still leads the new file; those two bytes are
        // left free for how the final line ends.
        EXPECT_TRUE(bytes().startsWith(c.content.left(c.content.size() - 2))) << c.name;
    }
}

TEST_F(IniFileTest, ValueIsCutAtTheLimitOnACharacterBoundary)
{
    // 5119 two-byte characters and one more than fits: 10,238 bytes, never half of the last one.
    const QString longValue = QString(5120, QChar(u'真'));
    // 5120 characters at two GBK bytes each come to more than IniFile::maxValueBytes.
    ASSERT_TRUE(ini().write(QStringLiteral("peizhi"), QStringLiteral("dangqianku"), longValue));
    // Reading back 5119 characters shows the whole last character was dropped rather than one of
    // its two bytes.
    EXPECT_EQ(ini().read(QStringLiteral("peizhi"), QStringLiteral("dangqianku")), QString(5119, QChar(u'真')));

    // An ASCII value 100 bytes over the limit reads back at exactly maxValueBytes characters, one
    // byte each.
    const QString asciiValue = QString(IniFile::maxValueBytes + 100, u'a');
    ASSERT_TRUE(ini().write(QStringLiteral("peizhi"), QStringLiteral("dangqianku"), u'b' + asciiValue));
    const QString read = ini().read(QStringLiteral("peizhi"), QStringLiteral("dangqianku"));
    EXPECT_EQ(read.size(), IniFile::maxValueBytes);
    // The leading 'b' is still there, so the cut keeps the start of the value and drops its end.
    EXPECT_TRUE(read.startsWith(u"ba"));
}

} // namespace
