/*
 * Runs UpdateCheck against a real local HTTP server from the fixtures and checks, case by case,
 * whether it offers an update, which refusal text it emits, and whether it finished before or
 * after the check deadline. The parameterized table pairs a serve function, which writes the
 * answer file or changes how the server delivers it, with the expected outcome. check() builds the
 * settings, starts one check, waits for finished and keeps the first offerFound and refused
 * signals. The clock is frozen at testNow before each row so expiry comparisons are exact. Plain
 * tests cover an unreachable server, a missing key, package installs, the server's URLs and the
 * stored release.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "../common/QStringPrinting.h"
#include "UpdateFixtures.h"
#include "common/Clock.h"
#include "config/IniFile.h"
#include "update/UpdateCheck.h"

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

// Outer limit on waiting for finished, well above checkDeadline, so a slow row ends by the
// deadline under test and not by this wait.
constexpr int waitMs = 20000;
// Handed to UpdateCheck and also the timing boundary below: rows marked slow must take at least
// this long, all others less.
constexpr auto checkDeadline = 4s;
// The frozen now for clock::setNow; the expiry rows are written against it, 12:00:00Z that day
// being exactly now and 12:00:01Z one second later.
const QDateTime testNow(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC);

// Turns the char16_t refusal constants into QString so they compare with the text of the refused
// signal.
QString t(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The answer with one field replaced.
QByteArray withField(const QByteArray &answer, qsizetype index, const QByteArray &value)
{
    // Splits on '|' with update::splitFields, replaces one field and joins with '|' again, so
    // every other field keeps its bytes.
    QList<QByteArray> fields = update::splitFields(answer, '|');
    fields[index] = value;
    return fields.join('|');
}

// What one check produced: the first offer and the first refusal text, each empty when not
// emitted, and the time from start() until finished.
struct CheckResult
{
    std::optional<UpdateOffer> offer;
    QString refusal;
    std::chrono::milliseconds took{0};
};

// Runs one check against the server.
CheckResult check(const QString &server, const QByteArray &publicKey, qint64 installedRelease)
{
    UpdateSettings settings;
    settings.server = server;
    settings.publicKey = publicKey;
    settings.installedRelease = installedRelease;
    settings.deadlines.check = checkDeadline;
    // The check and its spies live on this stack frame, so everything they report must arrive
    // before the function returns.
    UpdateCheck check(settings);
    QSignalSpy offers(&check, &UpdateCheck::offerFound);
    QSignalSpy refusals(&check, &UpdateCheck::refused);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    QElapsedTimer clock;
    clock.start();
    check.start();
    // qWaitFor spins the event loop, which the network reply and the deadline timer need to
    // progress; on timeout the expectation fails but the result is still gathered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, waitMs));
    CheckResult result;
    // Taken right after finished, so a row cut by the deadline shows at least checkDeadline here.
    result.took = std::chrono::milliseconds(clock.elapsed());
    // Only the first emitted offer or refusal is kept; the argument is unpacked from the spy's
    // first recorded call.
    if (!offers.isEmpty())
        result.offer = offers.first().first().value<UpdateOffer>();
    if (!refusals.isEmpty())
        result.refusal = refusals.first().first().toString();
    return result;
}

// Declared early because AnswerCase's serve function takes the fixture by reference before the
// class is defined.
class UpdateAnswers;

// One table row: the test name, whether an offer is expected, the expected refusal, and a function
// that prepares the shared server for the row.
struct AnswerCase
{
    const char *name;
    bool offered;
    const char16_t *refusal; // nullptr: none, the check ends quietly
    std::function<void(UpdateAnswers &)> serve;
    bool slow = false; // runs into the deadline
};

// Lets gtest show a row by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const AnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

// A server with a program to offer, and this program at release `installed`.
class UpdateAnswers : public testing::TestWithParam<AnswerCase>
{
public:
    // Release passed to the check as installed; rows derive theirs from it, e.g. newer() is
    // installed + 1, the same-release row uses installed, the replay row installed - 1.
    const qint64 installed = update::builtRelease() + 5;

    // A signed answer for the server's program; the release is remembered for the comparison.
    QByteArray answer(const test::Release &r)
    {
        // Remembered so the test compares the offer with what was actually signed; the last call
        // before the check wins.
        m_release = r;
        // The manifest is made over the file served under xiaz, so its size and hash match what
        // the server delivers.
        return s_signer->answer(s_signer->manifest(r, {server().filePath(QStringLiteral("quorvel"))}));
    }
    // One release above installed with flag "1"; the notes hold a literal backslash and n, which
    // NotesChangedInTheSignedManifest looks for in the manifest.
    test::Release newer() const
    {
        test::Release r;
        r.release = installed + 1;
        r.notes = QStringLiteral("修复了工资计算\\n启动更快");
        r.flag = QStringLiteral("1");
        return r;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, since the server is a suite-wide
    // static.
    test::UpdateServer &server() { return *s_server; }

protected:
    // One server and one key for the whole table: starting Python is the slow part.
    static void SetUpTestSuite()
    {
        // Created once per suite and shared by every row, which is why SetUp must clear the files
        // and serving marks left by the previous row.
        s_server = std::make_unique<test::UpdateServer>();
        s_signer = std::make_unique<test::Signer>();
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_signer.reset();
    }
    void SetUp() override
    {
        // The clock is fixed before serve runs, and the program file is put back after clearing so
        // answer() can hash it.
        clock::setNow(testNow);
        server().clearFiles();
        server().putFile(QStringLiteral("quorvel"), "#!/bin/sh\necho new\n");
    }
    // An empty QDateTime hands the clock back to real time for tests outside this fixture.
    void TearDown() override { clock::setNow({}); }

    static inline std::unique_ptr<test::UpdateServer> s_server;
    static inline std::unique_ptr<test::Signer> s_signer;
    test::Release m_release;
};

const AnswerCase answers[] = {
    {"NewerRelease", true, nullptr, [](UpdateAnswers &a) { a.server().setAnswer(a.answer(a.newer())); }},
    {"SameReleaseIsNoUpdate", false, nullptr,
     [](UpdateAnswers &a) {
         // Same release as installed: the row expects neither an offer nor a refusal, the check
         // just ends.
         test::Release r = a.newer();
         r.release = a.installed;
         a.server().setAnswer(a.answer(r));
     }},
    {"OlderReleaseReplayed", false, update::failedNotNewer,
     [](UpdateAnswers &a) {
         // One release below installed must be refused as not newer rather than passed over
         // quietly.
         test::Release r = a.newer();
         r.release = a.installed - 1;
         a.server().setAnswer(a.answer(r));
     }},
    {"ExpiresNow", false, update::failedExpired,
     [](UpdateAnswers &a) {
         test::Release r = a.newer();
         // An expiry equal to testNow is refused, so the expiry instant itself already counts as
         // expired.
         r.expires = QStringLiteral("2030-06-01T12:00:00Z");
         a.server().setAnswer(a.answer(r));
     }},
    {"ExpiresASecondLater", true, nullptr,
     [](UpdateAnswers &a) {
         test::Release r = a.newer();
         // One second after testNow is still valid and offered.
         r.expires = QStringLiteral("2030-06-01T12:00:01Z");
         a.server().setAnswer(a.answer(r));
     }},
    {"NotesChangedInTheSignedManifest", false, update::failedManifestSignature,
     [](UpdateAnswers &a) {
         // Decodes the base64 manifest from field 5, swaps its literal backslash-n for "!", and
         // writes it back with the notes field 2 also changed; the row expects the signature
         // refusal.
         const QByteArray answer = a.answer(a.newer());
         QByteArray manifest = QByteArray::fromBase64(update::splitFields(answer, '|')[5]);
         manifest.replace("\\n", "!");
         a.server().setAnswer(withField(withField(answer, 2, "!"), 5, manifest.toBase64()));
     }},
    {"FlagChangedInTheAnswer", false, update::failedAnswerMismatch,
     [](UpdateAnswers &a) {
         // Signs flag "0" but puts "1" in the answer's flag field 3, so the signed manifest stays
         // intact while the answer disagrees with it.
         test::Release r = a.newer();
         r.flag = QStringLiteral("0");
         a.server().setAnswer(withField(a.answer(r), 3, "1"));
     }},
    {"FileAddedInTheAnswer", false, update::failedAnswerMismatch,
     [](UpdateAnswers &a) { a.server().setAnswer(withField(a.answer(a.newer()), 1, "evil,quorvel")); }},
    {"SignedByAnotherKey", false, update::failedManifestSignature,
     [](UpdateAnswers &a) {
         // A fresh key pair the check does not know; the check still gets the shared signer's
         // public key.
         const test::Signer stranger;
         a.server().setAnswer(
             stranger.answer(stranger.manifest(a.newer(), {a.server().filePath(QStringLiteral("quorvel"))})));
     }},
    {"AnswerWithoutManifest", false, update::failedUnsigned,
     [](UpdateAnswers &a) { a.server().setAnswer("1.2.0|quorvel|notes|1"); }},
    {"EmptyAnswer", false, nullptr, [](UpdateAnswers &a) { a.server().setAnswer(""); }},
    {"NoAnswerOnTheServer", false, nullptr, [](UpdateAnswers &a) { a.server().removeAnswer(); }},
    {"OnlyAVersion", false, nullptr, [](UpdateAnswers &a) { a.server().setAnswer("1.2.0"); }},
    {"RedirectOnTheSameServer", true, nullptr,
     [](UpdateAnswers &a) {
         // The answer file is emptied, so an offer can only come from moved.asp reached through
         // the redirect on the same host and port.
         a.server().putFile(QStringLiteral("moved.asp"), a.answer(a.newer()));
         a.server().setAnswer("");
         a.server().redirect(test::UpdateServer::answerPath, a.server().url() + QStringLiteral("/xiaz/moved.asp"));
     }},
    {"RedirectToAnotherHost", false, update::failedRedirect,
     [](UpdateAnswers &a) {
         a.server().putFile(QStringLiteral("moved.asp"), a.answer(a.newer()));
         a.server().setAnswer("");
         QString elsewhere = a.server().url() + QStringLiteral("/xiaz/moved.asp");
         a.server().redirect(test::UpdateServer::answerPath,
                             elsewhere.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")));
     }},
    {"AnswerOfExactly64KiB", true, nullptr,
     [](UpdateAnswers &a) {
         // The answer ends at its first zero byte; what follows still counts towards the limit.
         QByteArray body = a.answer(a.newer()) + '\0';
         // Body plus its zero byte is padded with x's to exactly update::maxAnswerBytes; e.g. a
         // 900-byte body and its zero get 64635 x's to reach 65536.
         a.server().setAnswer(body + QByteArray(update::maxAnswerBytes - body.size(), 'x'));
     }},
    {"AnswerOneByteLonger", false, update::failedAnswerTooLong,
     [](UpdateAnswers &a) {
         QByteArray body = a.answer(a.newer()) + '\0';
         // The same padding with one more x, one byte over the limit.
         a.server().setAnswer(body + QByteArray(update::maxAnswerBytes + 1 - body.size(), 'x'));
     }},
    {"EndlessAnswer", false, update::failedAnswerTooLong,
     [](UpdateAnswers &a) {
         // The file itself is empty; the endless mark makes the server keep sending, so the length
         // limit stops it before the deadline.
         a.server().setAnswer("");
         a.server().serveEndlessly(test::UpdateServer::answerPath);
     }},
    {"SlowAnswer", false, update::failedCheckDeadline,
     [](UpdateAnswers &a) {
         // At one byte every 0.2 s only about 20 bytes arrive within the 4 s deadline, so the
         // signed answer cannot complete.
         a.server().setAnswer(a.answer(a.newer()));
         a.server().serveSlowly(test::UpdateServer::answerPath);
     },
     true},
};

TEST_P(UpdateAnswers, OfferFollowsTheSignedManifest)
{
    // A server that failed to start has port 0; asserting first gives one clear failure instead of
    // network errors.
    ASSERT_TRUE(server().running());
    const AnswerCase &c = GetParam();
    // The row prepares the server before the check starts.
    c.serve(*this);

    const CheckResult result = check(server().url(), s_signer->publicKey(), installed);

    // A null refusal in the row means an empty refusal string, the quiet end.
    EXPECT_EQ(result.refusal, c.refusal ? t(c.refusal) : QString());
    // ASSERT so the offer's fields below are read only when an offer exists.
    ASSERT_EQ(result.offer.has_value(), c.offered);
    // Cut by the deadline only when the server is slow; an endless answer is cut by its length.
    if (c.slow)
        EXPECT_GE(result.took, checkDeadline);
    else
        EXPECT_LT(result.took, checkDeadline);
    if (!result.offer)
        return;
    // Compared with m_release, the release last signed through answer().
    EXPECT_EQ(result.offer->newestVersion, m_release.version);
    EXPECT_EQ(result.offer->updateFiles, QStringList{QStringLiteral("quorvel")});
    EXPECT_EQ(result.offer->updateNotes, m_release.notes);
    EXPECT_EQ(result.offer->autoStart, m_release.flag);
    // The download folder is the server's xiaz folder.
    EXPECT_EQ(result.offer->downloadFolderUrl, server().url() + QStringLiteral("/xiaz/"));
    EXPECT_EQ(result.offer->windowCaption, QStringLiteral("Quorvel--自动更新"));
}

// Names each instantiated test after its row; names must be unique and usable as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Table, UpdateAnswers, testing::ValuesIn(answers),
                         [](const testing::TestParamInfo<AnswerCase> &info) { return info.param.name; });

TEST(UpdateCheck, NoServerShowsNothing)
{
    // Nothing is expected to listen on port 1, so the connection fails; the 32-byte key keeps the
    // check enabled and the failure must still end quietly.
    const CheckResult result = check(QStringLiteral("http://127.0.0.1:1"), QByteArray(32, '\x01'), 1);
    EXPECT_FALSE(result.offer.has_value());
    EXPECT_TRUE(result.refusal.isEmpty());
}

TEST(UpdateCheck, IsOffWithoutAKey)
{
    // No public key is set, so the settings are disabled.
    UpdateSettings settings;
    settings.server = QStringLiteral("http://127.0.0.1:1");
    EXPECT_FALSE(settings.enabled());

    UpdateCheck check(settings);
    QSignalSpy offers(&check, &UpdateCheck::offerFound);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    // finished is counted right after start() with no event loop run, so a disabled check must
    // finish within start().
    check.start();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(offers.isEmpty());
}

// The package manager updates an installed program; the program never replaces its own files.
TEST(UpdateCheck, IsOffForAnInstalledProgram)
{
    UpdateSettings settings;
    settings.server = QStringLiteral("http://127.0.0.1:1");
    // The same 32-byte key enables the settings until installedByPackage is set.
    settings.publicKey = QByteArray(32, '\x01');
    EXPECT_TRUE(settings.enabled());
    settings.installedByPackage = true;
    EXPECT_FALSE(settings.enabled());

    UpdateCheck check(settings);
    QSignalSpy offers(&check, &UpdateCheck::offerFound);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(offers.isEmpty());

    // The tests run where they were built: not installed.
    QTemporaryDir dir;
    // Settings built from an ini in an empty temporary folder report the test binary as not
    // installed by a package.
    EXPECT_FALSE(update::buildSettings(IniFile(dir.filePath(QStringLiteral("kqbpz.ini")))).installedByPackage);
}

TEST(UpdateSettings, UrlsOnTheServer)
{
    UpdateSettings settings;
    settings.server = QStringLiteral("http://127.0.0.1:8080/");
    // The trailing slash of the server address is not doubled in either URL.
    EXPECT_EQ(settings.versionInfoUrl().toString(), QStringLiteral("http://127.0.0.1:8080/gxxt/Dgxsj.asp?id=1003"));
    EXPECT_EQ(settings.downloadFolderUrl(), QStringLiteral("http://127.0.0.1:8080/xiaz/"));
}

TEST(UpdateSettings, InstalledReleaseIsTheStoredOneButNeverBelowTheBuiltOne)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("kqbpz.ini")));
    // With no stored value the built release is reported.
    EXPECT_EQ(update::installedRelease(ini), update::builtRelease());
    // A stored value above the built release is used both directly and by buildSettings.
    ASSERT_TRUE(update::recordRelease(ini, update::builtRelease() + 3));
    EXPECT_EQ(update::installedRelease(ini), update::builtRelease() + 3);
    EXPECT_EQ(update::buildSettings(ini).installedRelease, update::builtRelease() + 3);
    // Zero, a negative number, text and an empty value are each replaced by the built release.
    for (const char *stored : {"0", "-5", "abc", ""}) {
        // Writes the stored release under section peizhi, key fabuhao, the value read by
        // installedRelease.
        ASSERT_TRUE(ini.write(QStringLiteral("peizhi"), QStringLiteral("fabuhao"), QString::fromLatin1(stored)));
        EXPECT_EQ(update::installedRelease(ini), update::builtRelease()) << stored;
    }
}

} // namespace
