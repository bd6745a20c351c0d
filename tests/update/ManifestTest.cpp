/*
 * Tests update::parseManifest and update::manifestText on one canonical manifest text. The first
 * test parses it, checks each field and writes it back byte for byte. The parameterised test
 * replaces one piece of the text with a variant and expects parsing to fail. Together they require
 * that every accepted manifest has exactly one spelling.
 */
#include <gtest/gtest.h>

#include "../common/QStringPrinting.h"
#include "update/Manifest.h"

using namespace quorvel;

namespace {

// 64 lowercase hex digits; the parsed sha256 holds the 32 bytes they encode.
const QByteArray hashA = QByteArray(64, 'a');

// One canonical manifest; each case below changes one thing about how it is written.
const QByteArray canonical = "quorvel-release 1\n"
                             "version 1.2.0\n"
                             "release 7\n"
                             "expires 2030-06-02T00:00:00Z\n"
                             "flag 1\n"
                             "notes \xE4\xBF\xAE\xE5\xA4\x8D\\n\xE5\x90\xAF\xE5\x8A\xA8\n"
                             "file 0 " +
                             hashA + " extra.zip\nfile 1730541 " + hashA + " quorvel\n";

TEST(Manifest, CanonicalTextReadsBackToTheSameText)
{
    const auto manifest = update::parseManifest(canonical);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(manifest->release, 7);
    EXPECT_EQ(manifest->expires, QDateTime(QDate(2030, 6, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(manifest->flag, QStringLiteral("1"));
    // The escaped \n in the notes stays two characters, a backslash and n, instead of becoming a
    // line break.
    EXPECT_EQ(manifest->notes, QStringLiteral("修复\\n启动"));
    EXPECT_EQ(manifest->fileNames(), (QStringList{QStringLiteral("extra.zip"), QStringLiteral("quorvel")}));
    // Sizes are plain decimal, and zero is allowed, as for extra.zip.
    EXPECT_EQ(manifest->files[1].size, 1730541);
    EXPECT_EQ(manifest->files[1].sha256, QByteArray::fromHex(hashA));
    EXPECT_EQ(update::manifestText(*manifest), canonical);
}

struct Variant
{
    const char *name;
    QByteArray from;
    QByteArray to;
};

// Gives each case its name in gtest output.
void PrintTo(const Variant &v, std::ostream *out)
{
    *out << v.name;
}

// Two texts must never mean the same manifest, and no text may mean something unexpected.
const Variant notCanonical[] = {
    {"LeadingZeroInRelease", "release 7", "release 07"},
    {"ReleaseZero", "release 7", "release 0"},
    {"NegativeRelease", "release 7", "release -7"},
    {"TimeZoneOffset", "00:00:00Z", "08:00:00+08:00"},
    {"Milliseconds", "00:00:00Z", "00:00:00.000Z"},
    {"DateOnly", "2030-06-02T00:00:00Z", "2030-06-02"},
    {"FlagOtherThanZeroOrOne", "flag 1", "flag 2"},
    {"UpperCaseHash", "0 " + hashA, "0 " + QByteArray(64, 'A')},
    {"ShortHash", "0 " + hashA, "0 " + QByteArray(62, 'a')},
    {"LeadingZeroInSize", "file 0 ", "file 00 "},
    {"CarriageReturns", "\n", "\r\n"},
    {"NoLineFeedAtTheEnd", "quorvel\n", "quorvel"},
    {"EmptyLineAtTheEnd", "quorvel\n", "quorvel\n\n"},
    {"TwoSpacesInAFileLine", "file 0 ", "file 0  "},
    {"ItemsInAnotherOrder", "version 1.2.0\nrelease 7\n", "release 7\nversion 1.2.0\n"},
    {"NoFile", "file 0 " + hashA + " extra.zip\nfile 1730541 " + hashA + " quorvel\n", ""},
    {"BarInNotes", "\\n", "|"},
    {"TabInNotes", "\\n", "\t"},
    {"CommaInName", "extra.zip", "extra,zip"},
    {"NotUtf8", "\xE4\xBF\xAE", "\xC9\xFA"},
    {"OtherFirstLine", "quorvel-release 1", "quorvel-release 2"},
};

class ManifestVariants : public testing::TestWithParam<Variant>
{
};

// The from text must occur in the canonical text, or the replacement would test nothing. replace
// changes every occurrence, so "\n" to "\r\n" alters every line.
TEST_P(ManifestVariants, AreNotManifests)
{
    QByteArray text = canonical;
    ASSERT_TRUE(text.contains(GetParam().from));
    text.replace(GetParam().from, GetParam().to);
    EXPECT_FALSE(update::parseManifest(text).has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, ManifestVariants, testing::ValuesIn(notCanonical),
                         [](const testing::TestParamInfo<Variant> &info) { return info.param.name; });

} // namespace
