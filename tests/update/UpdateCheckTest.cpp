#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "../common/QStringPrinting.h"
#include "UpdateFixtures.h"
#include "common/Gbk.h"
#include "update/UpdateCheck.h"

using namespace quorvel;

namespace {

constexpr int waitMs = 15000;

struct Expected
{
    QString version;
    QStringList files;
    QString notes;
    QString autoStart;
    QStringList signatures;
};

struct AnswerCase
{
    const char *name;
    QByteArray body;
    std::optional<Expected> offer; // nothing: no window
    bool served = true;            // false: the server has no answer (404)
};

void PrintTo(const AnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

QString t(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A GBK character whose second byte is "|" (0x7C).
const QByteArray gbkWithBar("\x81\x7C");

const AnswerCase answers[] = {
    {"SameVersion", "1.1.0.0|quorvel|notes|0", std::nullopt},
    {"OlderVersionIsAnUpdate", "1.0.0.0|quorvel", Expected{t(u"1.0.0.0"), {t(u"quorvel")}, {}, {}, {}}},
    {"SameVersionWithASpaceIsAnUpdate", "1.1.0.0 |quorvel", Expected{t(u"1.1.0.0 "), {t(u"quorvel")}, {}, {}, {}}},
    {"OnlyAVersion", "1.2.0.0", std::nullopt},
    {"OnlyAVersionAndABar", "1.2.0.0|", std::nullopt},
    {"EmptyFileField", "1.2.0.0||notes|1", std::nullopt},
    {"EmptyBody", "", std::nullopt},
    {"NoAnswerOnTheServer", "1.2.0.0|quorvel", std::nullopt, false},
    {"ZeroByteEndsTheAnswer", QByteArray("1.2.0.0|quorvel\0|junk|1", 23),
     Expected{t(u"1.2.0.0"), {t(u"quorvel")}, {}, {}, {}}},
    {"AllFields", "1.2.0.0|a.zip,quorvel|\xB5\xDA\xD2\xBB\xD0\xD0\\n\xB5\xDA\xB6\xFE\xD0\xD0|1|c2ln,c2ln2",
     Expected{t(u"1.2.0.0"), {t(u"a.zip"), t(u"quorvel")}, t(u"第一行\\n第二行"), t(u"1"), {t(u"c2ln"), t(u"c2ln2")}}},
    {"TrailingCommaAddsNoFile", "1.2.0.0|a.zip,quorvel,|n",
     Expected{t(u"1.2.0.0"), {t(u"a.zip"), t(u"quorvel")}, t(u"n"), {}, {}}},
    {"TwoCommasGiveAnEmptyFile", "1.2.0.0|a.zip,,quorvel",
     Expected{t(u"1.2.0.0"), {t(u"a.zip"), {}, t(u"quorvel")}, {}, {}, {}}},
    {"TrailingBarAddsNoField", "1.2.0.0|quorvel|n|0|", Expected{t(u"1.2.0.0"), {t(u"quorvel")}, t(u"n"), t(u"0"), {}}},
    {"EmptyNotesAndFlag", "1.2.0.0|quorvel||", Expected{t(u"1.2.0.0"), {t(u"quorvel")}, {}, {}, {}}},
    {"CrLfAtTheEndStaysInTheLastFile", "1.2.0.0|quorvel\r\n", Expected{t(u"1.2.0.0"), {t(u"quorvel\r\n")}, {}, {}, {}}},
    {"BarInsideAGbkCharacter", "1.2.0.0|quorvel|a" + gbkWithBar + "b|0",
     Expected{t(u"1.2.0.0"), {t(u"quorvel")}, t(u"a") + gbk::decode(gbkWithBar) + t(u"b"), t(u"0"), {}}},
};

// Runs one check against the server; the offer when one was made.
std::optional<UpdateOffer> check(const QString &server)
{
    UpdateSettings settings;
    settings.server = server;
    settings.publicKey = QByteArray(32, '\x01');
    settings.currentVersion = QStringLiteral("1.1.0.0");
    UpdateCheck check(settings);
    QSignalSpy offers(&check, &UpdateCheck::offerFound);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, waitMs));
    if (offers.isEmpty())
        return std::nullopt;
    return offers.first().first().value<UpdateOffer>();
}

class UpdateAnswers : public testing::TestWithParam<AnswerCase>
{
protected:
    // One server for the whole table: starting Python is the slow part.
    static void SetUpTestSuite() { s_server = std::make_unique<test::UpdateServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    static inline std::unique_ptr<test::UpdateServer> s_server;
    test::UpdateServer &m_server = *s_server;
};

TEST_P(UpdateAnswers, OfferFollowsTheAnswer)
{
    ASSERT_TRUE(m_server.running());
    const AnswerCase &c = GetParam();
    if (c.served)
        m_server.setAnswer(c.body);
    else
        m_server.removeAnswer();

    const std::optional<UpdateOffer> offer = check(m_server.url());

    ASSERT_EQ(offer.has_value(), c.offer.has_value());
    if (!offer)
        return;
    EXPECT_EQ(offer->newestVersion, c.offer->version);
    EXPECT_EQ(offer->updateFiles, c.offer->files);
    EXPECT_EQ(offer->updateNotes, c.offer->notes);
    EXPECT_EQ(offer->autoStart, c.offer->autoStart);
    EXPECT_EQ(offer->signatures, c.offer->signatures);
    EXPECT_EQ(offer->downloadFolderUrl, m_server.url() + QStringLiteral("/xiaz/"));
    EXPECT_EQ(offer->windowCaption, QStringLiteral("Quorvel--自动更新"));
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateAnswers, testing::ValuesIn(answers),
                         [](const testing::TestParamInfo<AnswerCase> &info) { return info.param.name; });

TEST(UpdateCheck, NoServerShowsNothing)
{
    EXPECT_FALSE(check(QStringLiteral("http://127.0.0.1:1")).has_value());
}

TEST(UpdateCheck, IsOffWithoutAKey)
{
    UpdateSettings settings;
    settings.server = QStringLiteral("http://127.0.0.1:1");
    settings.currentVersion = QStringLiteral("1.1.0.0");
    EXPECT_FALSE(settings.enabled());

    UpdateCheck check(settings);
    QSignalSpy offers(&check, &UpdateCheck::offerFound);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(offers.isEmpty());
}

TEST(UpdateSettings, UrlsOnTheServer)
{
    UpdateSettings settings;
    settings.server = QStringLiteral("http://127.0.0.1:8080/");
    EXPECT_EQ(settings.versionInfoUrl().toString(), QStringLiteral("http://127.0.0.1:8080/gxxt/Dgxsj.asp?id=1003"));
    EXPECT_EQ(settings.downloadFolderUrl(), QStringLiteral("http://127.0.0.1:8080/xiaz/"));
}

} // namespace
