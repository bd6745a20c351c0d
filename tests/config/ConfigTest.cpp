/*
 * Checks the config layer over a real INI file in a temporary folder. A missing key reads as its
 * default from the key table, a written value reads back from under its key's section, and no two
 * keys in the table share a section and a name that differ only in case. Each fixture test gets
 * its own empty folder, so the file holds only what that test wrote.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"

using namespace quorvel;

namespace {

class ConfigTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    // dir is declared first so its path exists when ini is built, as members are initialised in
    // declaration order.
    IniFile ini{QDir(dir.path()).filePath(QStringLiteral("kqbpz.ini"))};
};

TEST_F(ConfigTest, MissingKeysGiveTheTablesDefaults)
{
    EXPECT_EQ(config::read(ini, config::skin), u"3");
    EXPECT_EQ(config::read(ini, config::piecesPerUnit), u"1");
    EXPECT_EQ(config::read(ini, config::regularHours), u"0");
    EXPECT_EQ(config::read(ini, config::showHeaderRow), u"真");
    EXPECT_EQ(config::read(ini, config::gridLineColour), u"");
    // The third argument is the fallback returned when the key is missing, in place of the table's
    // default.
    EXPECT_EQ(config::read(ini, config::currentDatabase, QStringLiteral("/run/ygkqsj.mdb")), u"/run/ygkqsj.mdb");
    EXPECT_EQ(config::readPasswordEntry(ini, QStringLiteral("ygkqsj")), u"");
}

TEST_F(ConfigTest, WrittenValuesAreReadBackUnderTheirSections)
{
    ASSERT_TRUE(config::write(ini, config::skin, QStringLiteral("0")));
    ASSERT_TRUE(config::write(ini, config::showHeaderColumn, QString::fromUtf16(config::falseText)));
    ASSERT_TRUE(config::writePasswordEntry(ini, QStringLiteral("ygkqsj"), QStringLiteral("marker")));

    EXPECT_EQ(config::read(ini, config::skin), u"0");
    EXPECT_EQ(config::read(ini, config::showHeaderColumn), u"假");
    // The base name is matched regardless of case: written in lower case, read back in upper case.
    EXPECT_EQ(config::readPasswordEntry(ini, QStringLiteral("YGKQSJ")), u"marker");

    // Forgetting a password keeps the key with an empty value.
    ASSERT_TRUE(config::writePasswordEntry(ini, QStringLiteral("ygkqsj"), QString()));
    EXPECT_TRUE(test::readAll(ini.path()).contains("[kmima]\r\nygkqsj=\r\n"));
    EXPECT_EQ(config::readPasswordEntry(ini, QStringLiteral("ygkqsj")), u"");
}

TEST(ConfigKeys, EveryKeyHasOneSectionAndOneDefault)
{
    for (const config::Key &a : config::allKeys) {
        for (const config::Key &b : config::allKeys) {
            // An entry always matches itself, so only distinct entries, told apart by address, are
            // compared.
            if (&a == &b)
                continue;
            EXPECT_FALSE(QString::fromUtf16(a.section) == QString::fromUtf16(b.section) &&
                         QString::fromUtf16(a.name).compare(QString::fromUtf16(b.name), Qt::CaseInsensitive) == 0)
                << QString::fromUtf16(a.name).toStdString();
        }
    }
}

} // namespace
