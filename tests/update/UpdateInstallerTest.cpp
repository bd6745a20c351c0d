#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "../common/QStringPrinting.h"
#include "UpdateFixtures.h"
#include "update/UpdateInstaller.h"

using namespace quorvel;

namespace {

constexpr int waitMs = 15000;

QString t(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A run directory and a program folder with an installed version, and a server offering a new one.
class UpdateRefusals : public testing::Test
{
protected:
    UpdateRefusals()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("run"));
        QDir(m_dir.path()).mkdir(QStringLiteral("program"));
        m_target.runDir = m_dir.filePath(QStringLiteral("run"));
        m_target.executable = m_dir.filePath(QStringLiteral("program/quorvel"));
        m_target.processId = QCoreApplication::applicationPid();
        test::writeFile(runFile(QStringLiteral("kqbpz.ini")), "[peizhi]\r\n");
        test::writeFile(runFile(QStringLiteral("readme.txt")), "old readme");
        test::writeFile(m_target.executable, "old program", true);

        m_server.clearFiles();
        m_offer.newestVersion = QStringLiteral("1.2.0.0");
        m_offer.downloadFolderUrl = m_server.url() + QStringLiteral("/xiaz/");
        m_readme = m_server.putFile(QStringLiteral("readme.txt"), "new readme");
        m_program = m_server.putFile(QStringLiteral("quorvel"), "#!/bin/sh\necho new\n");
    }

    QString runFile(const QString &name) const { return QDir(m_target.runDir).filePath(name); }

    // Offers these files with these signatures; the message the update failed with.
    QString install(const QStringList &files, const QStringList &signatures)
    {
        m_offer.updateFiles = files;
        m_offer.signatures = signatures;
        UpdateInstaller installer(m_offer, m_signer.publicKey(), m_target);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QSignalSpy restarted(&installer, &UpdateInstaller::restartStarted);
        installer.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() || !restarted.isEmpty(); }, waitMs));
        EXPECT_TRUE(restarted.isEmpty());
        return failed.isEmpty() ? QString() : failed.first().first().toString();
    }

    // One server and one key for all cases: starting Python is the slow part.
    static void SetUpTestSuite()
    {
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
    test::UpdateServer &m_server = *s_server;
    const test::Signer &m_signer = *s_signer;
    QTemporaryDir m_dir;
    UpdateTarget m_target;
    UpdateOffer m_offer;
    QString m_readme;
    QString m_program;
};

struct Refusal
{
    const char *name;
    const char16_t *message;
    // Prepares the server and gives the files and signatures offered.
    std::function<std::pair<QStringList, QStringList>(UpdateRefusals &, test::UpdateServer &, const test::Signer &)>
        offer;
};

void PrintTo(const Refusal &r, std::ostream *out)
{
    *out << r.name;
}

const QString readme = QStringLiteral("readme.txt");
const QString program = QStringLiteral("quorvel");

// Valid in form, so that only the name is wrong.
QStringList formalSignatures(qsizetype count)
{
    return QStringList(count, QString::fromLatin1(QByteArray(64, '\0').toBase64()));
}

std::pair<QStringList, QStringList> unsafeName(const QString &name, test::UpdateServer &server,
                                               const test::Signer &signer)
{
    return {{name, program}, {formalSignatures(1).first(), signer.sign({server.filePath(program)}).first()}};
}

const Refusal refusals[] = {
    {"Unsigned", update::failedUnsigned,
     [](auto &, auto &, auto &) {
         return std::pair{QStringList{readme, program}, QStringList{}};
     }},
    {"OneSignatureForTwoFiles", update::failedUnsigned,
     [](auto &, auto &server, auto &signer) {
         return std::pair{QStringList{readme, program}, signer.sign({server.filePath(readme)})};
     }},
    {"SignedByAnotherKey", update::failedSignature,
     [](auto &, auto &server, auto &) {
         const test::Signer stranger;
         return std::pair{QStringList{readme, program},
                          stranger.sign({server.filePath(readme), server.filePath(program)})};
     }},
    {"SignatureOfAnotherFile", update::failedSignature,
     [](auto &, auto &server, auto &signer) {
         const QStringList signatures = signer.sign({server.filePath(readme), server.filePath(program)});
         return std::pair{QStringList{readme, program}, QStringList{signatures[1], signatures[0]}};
     }},
    {"TamperedAfterSigning", update::failedSignature,
     [](auto &, auto &server, auto &signer) {
         const QStringList signatures = signer.sign({server.filePath(readme), server.filePath(program)});
         server.putFile(program, "#!/bin/sh\necho evil\n");
         return std::pair{QStringList{readme, program}, signatures};
     }},
    {"TruncatedDownload", update::failedDownload,
     [](auto &, auto &server, auto &signer) {
         server.announceLength(program, 5000);
         return std::pair{QStringList{readme, program},
                          signer.sign({server.filePath(readme), server.filePath(program)})};
     }},
    {"OversizedFile", update::failedTooLarge,
     [](auto &, auto &server, auto &signer) {
         server.announceLength(readme, qint64(300) * 1024 * 1024);
         return std::pair{QStringList{readme, program},
                          signer.sign({server.filePath(readme), server.filePath(program)})};
     }},
    {"ParentFolder", update::failedUnsafeName, [](auto &, auto &s, auto &k) { return unsafeName(t(u"../x"), s, k); }},
    {"ParentFolderWindows", update::failedUnsafeName,
     [](auto &, auto &s, auto &k) { return unsafeName(t(u"..\\x"), s, k); }},
    {"AbsolutePath", update::failedUnsafeName, [](auto &, auto &s, auto &k) { return unsafeName(t(u"/abs"), s, k); }},
    {"DriveLetter", update::failedUnsafeName, [](auto &, auto &s, auto &k) { return unsafeName(t(u"C:x"), s, k); }},
    {"LineBreakInName", update::failedUnsafeName,
     [](auto &, auto &s, auto &k) { return unsafeName(t(u"a\nb"), s, k); }},
    {"EmptyName", update::failedUnsafeName, [](auto &, auto &s, auto &k) { return unsafeName(QString(), s, k); }},
    {"ArchiveEntryOutside", update::failedUnsafeName,
     [](auto &, auto &server, auto &signer) {
         const QString zip = server.filePath(QStringLiteral("a.zip"));
         test::writeZip(zip, {{"fine.txt", "fine"}, {"../evil.txt", "evil"}});
         return std::pair{QStringList{QStringLiteral("a.zip"), program}, signer.sign({zip, server.filePath(program)})};
     }},
    {"ArchiveEntryInFolder", update::failedUnsafeName,
     [](auto &, auto &server, auto &signer) {
         const QString zip = server.filePath(QStringLiteral("a.zip"));
         test::writeZip(zip, {{"sub/evil.txt", "evil"}});
         return std::pair{QStringList{QStringLiteral("a.zip"), program}, signer.sign({zip, server.filePath(program)})};
     }},
    {"ArchiveBomb", update::failedArchiveTooLarge,
     [](auto &, auto &server, auto &signer) {
         const QString zip = server.filePath(QStringLiteral("a.zip"));
         test::writeZip(zip, {{"zeros", QByteArray(10 << 20, '\0')}});
         return std::pair{QStringList{QStringLiteral("a.zip"), program}, signer.sign({zip, server.filePath(program)})};
     }},
    {"ArchiveWithTooManyEntries", update::failedArchiveTooMany,
     [](auto &, auto &server, auto &signer) {
         const QString zip = server.filePath(QStringLiteral("a.zip"));
         std::vector<std::pair<QByteArray, QByteArray>> entries;
         for (int i = 0; i <= 10000; ++i)
             entries.emplace_back("e" + QByteArray::number(i), QByteArray());
         test::writeZip(zip, entries);
         return std::pair{QStringList{QStringLiteral("a.zip"), program}, signer.sign({zip, server.filePath(program)})};
     }},
    {"LastArchiveWithoutProgram", update::failedNoExecutable,
     [](auto &, auto &server, auto &signer) {
         const QString zip = server.filePath(QStringLiteral("b.zip"));
         test::writeZip(zip, {{"readme.txt", "new readme"}});
         return std::pair{QStringList{QStringLiteral("b.zip")}, signer.sign({zip})};
     }},
};

class UpdateRefusalTable : public UpdateRefusals, public testing::WithParamInterface<Refusal>
{
};

TEST_P(UpdateRefusalTable, LeavesEverythingAsItWas)
{
    ASSERT_TRUE(m_server.running());
    ASSERT_EQ(m_signer.publicKey().size(), 32);
    const auto runBefore = test::snapshot(m_target.runDir);
    const auto programBefore = test::snapshot(QFileInfo(m_target.executable).path());
    const auto [files, signatures] = GetParam().offer(*this, m_server, m_signer);

    EXPECT_EQ(install(files, signatures), t(GetParam().message));

    EXPECT_EQ(test::snapshot(m_target.runDir), runBefore);
    EXPECT_EQ(test::snapshot(QFileInfo(m_target.executable).path()), programBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateRefusalTable, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &info) { return info.param.name; });

TEST_F(UpdateRefusals, AFailedPlacementPutsBackWhatWasPlaced)
{
    ASSERT_TRUE(m_server.running());
    // The readme is placed first; the program's folder is gone, so the new program cannot follow.
    m_target.executable = m_dir.filePath(QStringLiteral("gone/quorvel"));
    const auto runBefore = test::snapshot(m_target.runDir);

    EXPECT_EQ(install({readme, program}, m_signer.sign({m_readme, m_program})), t(update::failedPlacing));
    EXPECT_EQ(test::snapshot(m_target.runDir), runBefore);
}

} // namespace
