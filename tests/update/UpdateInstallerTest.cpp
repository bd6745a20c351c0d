/*
 * Checks that UpdateInstaller refuses each bad offer with the expected message and leaves the run
 * directory and the program folder exactly as they were. Each test builds a fresh temporary run
 * folder and program folder with an ini, the user's data files and an old executable, refills the
 * shared server with a new readme and program, and fixes the clock. A table row then prepares the
 * server or the target and returns an offer, usually signed by the shared signer and then altered.
 * install() runs the installer until it fails or starts a restart, and folder snapshots taken
 * before are compared with those after.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "../common/QStringPrinting.h"
#include "UpdateFixtures.h"
#include "common/Clock.h"
#include "update/UpdateInstaller.h"

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

// Upper limit on waiting for the installer to fail or restart.
constexpr int waitMs = 20000;
// The Expired row's expiry, 11:59:59Z, is one second before this now.
const QDateTime testNow(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC);
// The two files served by default; the program's name matches the executable's file name in
// target.
const QString readme = QStringLiteral("readme.txt");
const QString program = QStringLiteral("quorvel");

QString t(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A run directory and a program folder with an installed release, and a server offering a newer one.
class UpdateRefusals : public testing::Test
{
public:
    // Also written into the ini as the stored release, so the installer sees the same number the
    // offers are built around.
    const qint64 installed = update::builtRelease() + 5;
    // Public so rows can change paths and deadlines before install() reads it.
    UpdateTarget target;

    test::UpdateServer &server() { return *s_server; }
    const test::Signer &signer() { return *s_signer; }

    // Default version and expiry, empty notes and flag "0"; the altered-manifest rows search for
    // "notes \n" and "flag 0\n", which come from these values.
    test::Release newer() const
    {
        test::Release r;
        r.release = installed + 1;
        return r;
    }
    // The offer of the answer the tool makes for these served files.
    UpdateOffer offer(const test::Release &r, const QStringList &names)
    {
        // The tool hashes the files as served now, so later putFile calls make the download differ
        // from the manifest.
        QStringList paths;
        for (const QString &name : names)
            paths.append(server().filePath(name));
        return offerOf(signer().manifest(r, paths));
    }
    // The default offer lists readme before program.
    UpdateOffer offer() { return offer(newer(), {readme, program}); }
    // The offer of the answer the tool makes for this manifest.
    UpdateOffer offerOf(const QByteArray &manifest, const test::Signer *by = nullptr)
    {
        // The answer must parse; on failure the test is marked failed and continues with an empty
        // offer.
        const auto parsed = update::parseAnswer((by ? *by : signer()).answer(manifest));
        EXPECT_TRUE(parsed.has_value());
        UpdateOffer o = parsed.value_or(UpdateOffer{});
        // Points the downloads at the shared server's xiaz folder.
        o.downloadFolderUrl = server().url() + QStringLiteral("/xiaz/");
        return o;
    }
    // The offer of a signed manifest of readme and program in which one text was replaced.
    UpdateOffer offerChanged(const QByteArray &from, const QByteArray &to)
    {
        // The text is replaced before the answer is signed, so the signature is valid over the
        // changed manifest; e.g. "file 10 " is readme's line, "new readme" being 10 bytes, and
        // 314572800 is 300 MiB.
        QByteArray manifest = signer().manifest(newer(), {server().filePath(readme), server().filePath(program)});
        EXPECT_TRUE(manifest.contains(from));
        return offerOf(manifest.replace(from, to));
    }
    // The offer with another file listed before the program.
    UpdateOffer offerWithFile(const QString &name)
    {
        // Manifest file line: size 1, the SHA-256 hex of "x", then the name.
        const QByteArray line =
            "file 1 " + QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex() + ' ' + name.toUtf8() + '\n';
        QByteArray manifest = signer().manifest(newer(), {server().filePath(readme), server().filePath(program)});
        // Inserted before the last file line, so the program stays listed last.
        return offerOf(manifest.insert(manifest.lastIndexOf("file "), line));
    }
    QString archive(const QString &name, const std::vector<std::pair<QByteArray, QByteArray>> &entries)
    {
        // The archive is written under xiaz, so it is served and can be listed in a manifest.
        EXPECT_TRUE(test::writeZip(server().filePath(name), entries));
        return name;
    }

protected:
    // gtest constructs the fixture anew for each test, so every row starts from the same run and
    // program folders.
    UpdateRefusals()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("run"));
        QDir(m_dir.path()).mkdir(QStringLiteral("program"));
        target.runDir = m_dir.filePath(QStringLiteral("run"));
        target.executable = m_dir.filePath(QStringLiteral("program/quorvel"));
        // The ini lives in the run directory, beside the user's data.
        target.configFile = runFile(QStringLiteral("kqbpz.ini"));
        // The test's own process id stands as the running program.
        target.processId = QCoreApplication::applicationPid();
        // The book is data.txt in the run directory (it need not exist yet).
        test::writeFile(target.configFile, "[peizhi]\r\nfabuhao=" + QByteArray::number(installed) + "\r\ndangqianku=" +
                                               runFile(QStringLiteral("data.txt")).toUtf8() + "\r\n");
        // The old readme differs from the served one, so any replacement shows in the snapshot.
        test::writeFile(runFile(readme), "old readme");
        // The user's data beside it, which no update may replace.
        test::writeFile(runFile(QStringLiteral("ygkqsj.mdb")), QByteArray("SQLite format 3\0", 16) + "book");
        // An arbitrary file of the user's with no program-like name.
        test::writeFile(runFile(QStringLiteral("notes.dat")), "the user's");
        // Starts with the SQLite header although named .txt, so it looks like a book by content.
        test::writeFile(runFile(QStringLiteral("book.txt")), QByteArray("SQLite format 3\0", 16) + "a book");
        // The old program is marked executable.
        test::writeFile(target.executable, "old program", true);

        // Drops files and serving marks left on the shared server by the previous row before
        // serving the defaults again.
        server().clearFiles();
        server().putFile(readme, "new readme");
        server().putFile(program, "#!/bin/sh\necho new\n");
        clock::setNow(testNow);
    }
    // Hands the clock back to real time after each test.
    ~UpdateRefusals() override { clock::setNow({}); }

    QString runFile(const QString &name) const { return QDir(target.runDir).filePath(name); }

    // The message the update failed with.
    QString install(const UpdateOffer &o)
    {
        // The installer always gets the shared signer's public key, whoever signed the offer.
        UpdateInstaller installer(o, signer().publicKey(), target);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QSignalSpy restarted(&installer, &UpdateInstaller::restartStarted);
        installer.start();
        // Waits for either outcome; the event loop must run for downloads and timers.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() || !restarted.isEmpty(); }, waitMs));
        // A restart means the update went through, which no row expects.
        EXPECT_TRUE(restarted.isEmpty());
        // Empty when neither signal arrived in time.
        return failed.isEmpty() ? QString() : failed.first().first().toString();
    }

    // One server and one key for all cases: starting Python is the slow part.
    static void SetUpTestSuite()
    {
        // Shared across all rows, like the check tests, because starting the server and the key
        // tool is slow.
        s_server = std::make_unique<test::UpdateServer>();
        s_signer = std::make_unique<test::Signer>();
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_signer.reset();
    }

    static inline std::unique_ptr<test::UpdateServer> s_server;
    static inline std::unique_ptr<test::Signer> s_signer;
    // Per-test folder holding run and program; removed when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// One row: the test name, the expected failure message, and how to prepare the offer.
struct Refusal
{
    const char *name;
    const char16_t *message;
    // Prepares the server (and the target) and gives the offer.
    std::function<UpdateOffer(UpdateRefusals &)> offer;
};

void PrintTo(const Refusal &r, std::ostream *out)
{
    *out << r.name;
}

const Refusal refusals[] = {
    // The manifest.
    {"OlderReleaseReplayed", update::failedNotNewer,
     [](UpdateRefusals &u) {
         test::Release r = u.newer();
         r.release = u.installed - 1;
         return u.offer(r, {readme, program});
     }},
    {"SameRelease", update::failedNotNewer,
     [](UpdateRefusals &u) {
         // Unlike the check, where the same release ends quietly, the installer refuses it as not
         // newer.
         test::Release r = u.newer();
         r.release = u.installed;
         return u.offer(r, {readme, program});
     }},
    {"Expired", update::failedExpired,
     [](UpdateRefusals &u) {
         test::Release r = u.newer();
         r.expires = QStringLiteral("2030-06-01T11:59:59Z");
         return u.offer(r, {readme, program});
     }},
    {"NotesChangedAfterSigning", update::failedManifestSignature,
     [](UpdateRefusals &u) {
         // Both the signed manifest and the matching offer field are changed, so only the
         // signature can catch it.
         UpdateOffer o = u.offer();
         o.manifest.replace("notes \n", "notes evil\n");
         o.updateNotes = QStringLiteral("evil");
         return o;
     }},
    {"FlagChangedAfterSigning", update::failedManifestSignature,
     [](UpdateRefusals &u) {
         // The flag is changed in the manifest and in autoStart alike.
         UpdateOffer o = u.offer();
         o.manifest.replace("flag 0\n", "flag 1\n");
         o.autoStart = QStringLiteral("1");
         return o;
     }},
    {"FileDroppedAfterSigning", update::failedManifestSignature,
     [](UpdateRefusals &u) {
         // Keeps the text before the first file line and from the last one on, dropping the readme
         // line and keeping the program.
         UpdateOffer o = u.offer();
         o.manifest = o.manifest.left(o.manifest.indexOf("file ")) + o.manifest.mid(o.manifest.lastIndexOf("file "));
         o.updateFiles = QStringList{program};
         return o;
     }},
    {"FlagChangedInTheAnswer", update::failedAnswerMismatch,
     [](UpdateRefusals &u) {
         // The manifest stays intact, but the offer's flag no longer matches it.
         UpdateOffer o = u.offer();
         o.autoStart = QStringLiteral("1");
         return o;
     }},
    {"SignedByAnotherKey", update::failedManifestSignature,
     [](UpdateRefusals &u) {
         // Signed by an unknown key pair; the installer checks with the shared signer's key.
         const test::Signer stranger;
         return u.offerOf(stranger.manifest(u.newer(), {u.server().filePath(readme), u.server().filePath(program)}),
                          &stranger);
     }},
    {"Unsigned", update::failedUnsigned,
     [](UpdateRefusals &u) {
         UpdateOffer o = u.offer();
         // A valid manifest with its signature removed.
         o.signature.clear();
         return o;
     }},
    {"TooLargeInTheManifest", update::failedTooLarge,
     [](UpdateRefusals &u) { return u.offerChanged("file 10 ", "file 314572800 "); }},
    {"ParentFolder", update::failedUnsafeName,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("../x")); }},
    {"ParentFolderWindows", update::failedUnsafeName,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("..\\x")); }},
    {"AbsolutePath", update::failedUnsafeName,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("/abs")); }},
    {"DriveLetter", update::failedUnsafeName, [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("C:x")); }},
    {"EmptyName", update::failedUnsafeName, [](UpdateRefusals &u) { return u.offerWithFile(QString()); }},
    // What lies in the run directory and is not the program's.
    {"ReplacesTheBook", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("ygkqsj.mdb")); }},
    {"MakesABook", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("other.MDB")); }},
    {"ReplacesTheSettings", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("KQBPZ.ini")); }},
    {"ReplacesABackup", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("BFqd-1a2b3c.bak")); }},
    {"ReplacesTheLog", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("quorvel.log")); }},
    {"ReplacesAUsersFile", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("notes.dat")); }},
    {"ReplacesABookWithAProgramName", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("book.txt")); }},
    {"ReplacesTheBookNamedInTheSettings", update::failedNotProgramFile,
     [](UpdateRefusals &u) { return u.offerWithFile(QStringLiteral("data.txt")); }},
    {"ArchiveEntryReplacesTheBook", update::failedNotProgramFile,
     [](UpdateRefusals &u) {
         // An archive entry with the name of the user's data file.
         return u.offer(u.newer(), {u.archive(QStringLiteral("a.zip"), {{"ygkqsj.mdb", "empty"}}), program});
     }},
    {"ArchiveEntryReplacesTheSettings", update::failedNotProgramFile,
     [](UpdateRefusals &u) {
         // An archive entry with the ini's name.
         return u.offer(u.newer(), {u.archive(QStringLiteral("a.zip"), {{"kqbpz.ini", "[peizhi]"}}), program});
     }},
    // The downloads.
    {"FileChangedAfterSigning", update::failedChecksum,
     [](UpdateRefusals &u) {
         // Signed first, then replaced by a file of the same length, so only the checksum differs.
         const UpdateOffer o = u.offer();
         u.server().putFile(program, "#!/bin/sh\necho bad\n");
         return o;
     }},
    {"FileLongerThanSigned", update::failedSize,
     [](UpdateRefusals &u) {
         // Replaced after signing by a longer file.
         const UpdateOffer o = u.offer();
         u.server().putFile(program, "#!/bin/sh\necho new; echo evil\n");
         return o;
     }},
    {"FileShorterThanSigned", update::failedSize,
     [](UpdateRefusals &u) {
         // Replaced after signing by a shorter file.
         const UpdateOffer o = u.offer();
         u.server().putFile(program, "#!/bin/sh\n");
         return o;
     }},
    {"AnnouncedLengthDiffers", update::failedSize,
     [](UpdateRefusals &u) {
         // The server announces 300 MiB for the 10-byte readme.
         u.server().announceLength(QStringLiteral("xiaz/") + readme, qint64(300) * 1024 * 1024);
         return u.offer();
     }},
    {"ConnectionClosedEarly", update::failedSize,
     [](UpdateRefusals &u) {
         // The 10-byte file is sent under an announced length of 20, so the connection closes
         // early.
         const UpdateOffer o = u.offer();
         u.server().putFile(program, "#!/bin/sh\n");
         u.server().announceLength(QStringLiteral("xiaz/") + program, 20);
         return o;
     }},
    {"RedirectToAnotherHost", update::failedRedirect,
     [](UpdateRefusals &u) {
         const UpdateOffer o = u.offer();
         u.server().putFile(QStringLiteral("copy"), test::readFile(u.server().filePath(program)));
         u.server().redirect(QStringLiteral("xiaz/") + program,
                             QString(u.server().url() + QStringLiteral("/xiaz/copy"))
                                 .replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")));
         return o;
     }},
    {"SlowDownload", update::failedDeadline,
     [](UpdateRefusals &u) {
         // With the deadline base at 1 s and one byte every 0.2 s, about 5 bytes arrive, short of
         // the 19-byte program.
         u.target.deadlines.downloadBase = 1s;
         u.server().serveSlowly(QStringLiteral("xiaz/") + program);
         return u.offer();
     }},
    // The archives.
    {"ArchiveBomb", update::failedArchiveTooLarge,
     [](UpdateRefusals &u) {
         // 10 << 20 is 10 MiB of zeros, which deflate to a small archive.
         return u.offer(u.newer(),
                        {u.archive(QStringLiteral("a.zip"), {{"zeros", QByteArray(10 << 20, '\0')}}), program});
     }},
    {"ArchiveWithTooManyEntries", update::failedArchiveTooMany,
     [](UpdateRefusals &u) {
         // The loop runs from 0 to 10000 inclusive, so the archive has 10001 empty entries.
         std::vector<std::pair<QByteArray, QByteArray>> entries;
         for (int i = 0; i <= 10000; ++i)
             entries.emplace_back("e" + QByteArray::number(i), QByteArray());
         return u.offer(u.newer(), {u.archive(QStringLiteral("a.zip"), entries), program});
     }},
    {"ArchiveEntryOutside", update::failedUnsafeName,
     [](UpdateRefusals &u) {
         // The outside entry follows a harmless one; nothing from the first may remain after the
         // refusal.
         return u.offer(u.newer(),
                        {u.archive(QStringLiteral("a.zip"), {{"fine.txt", "fine"}, {"../evil.txt", "evil"}}), program});
     }},
    {"ArchiveEntryInFolder", update::failedUnsafeName,
     [](UpdateRefusals &u) {
         // An entry inside a subfolder is refused as an unsafe name.
         return u.offer(u.newer(), {u.archive(QStringLiteral("a.zip"), {{"sub/evil.txt", "evil"}}), program});
     }},
    {"LastArchiveWithoutProgram", update::failedNoExecutable,
     [](UpdateRefusals &u) {
         // The archive is the last and only file listed and holds no program.
         return u.offer(u.newer(), {u.archive(QStringLiteral("b.zip"), {{"readme.txt", "new readme"}})});
     }},
    // Putting the new program beside the old one and recording the release.
    {"ProgramFolderGone", update::failedPlacing,
     [](UpdateRefusals &u) {
         // The executable is moved to a folder that does not exist, so the new program cannot be
         // placed beside it.
         u.target.executable = QDir(u.target.runDir).filePath(QStringLiteral("../gone/quorvel"));
         return u.offer();
     }},
    {"ReleaseCannotBeRecorded", update::failedRecording,
     [](UpdateRefusals &u) {
         // The ini is in a missing subfolder, so the release cannot be written; the folders must
         // still end up unchanged.
         u.target.configFile = QDir(u.target.runDir).filePath(QStringLiteral("gone/kqbpz.ini"));
         return u.offer();
     }},
};

// Adds the table's parameter to the UpdateRefusals fixture.
class UpdateRefusalTable : public UpdateRefusals, public testing::WithParamInterface<Refusal>
{
};

TEST_P(UpdateRefusalTable, LeavesEverythingAsItWas)
{
    // A server without a port or a key that is not 32 bytes would fail every row for the wrong
    // reason.
    ASSERT_TRUE(server().running());
    ASSERT_EQ(signer().publicKey().size(), 32);
    const QString runDir = target.runDir;
    // The program folder is taken before the row runs, so a row that moves target.executable is
    // still checked against the original folder.
    const QString programDir = QFileInfo(target.executable).path();
    // Snapshots are taken before the row prepares the offer; rows change only the server, which is
    // outside both folders, or target's fields.
    const auto runBefore = test::snapshot(runDir);
    const auto programBefore = test::snapshot(programDir);
    const UpdateOffer o = GetParam().offer(*this);

    // The exact message is compared, so a refusal for the wrong reason fails the row.
    EXPECT_EQ(install(o), t(GetParam().message));

    EXPECT_EQ(test::snapshot(runDir), runBefore);
    EXPECT_EQ(test::snapshot(programDir), programBefore);
}

// Names each test after its row.
INSTANTIATE_TEST_SUITE_P(Table, UpdateRefusalTable, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &info) { return info.param.name; });

} // namespace
