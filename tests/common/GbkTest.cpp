#include <gtest/gtest.h>

#include "common/Gbk.h"
#include "common/QStringPrinting.h"

using namespace quorvel;

namespace {

TEST(Gbk, CodecIsThere)
{
    EXPECT_TRUE(gbk::codecAvailable());
}

TEST(Gbk, EncodesAndDecodesGbkBytes)
{
    struct Case
    {
        const char16_t *text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {u"kqbpz.ini", QByteArrayLiteral("kqbpz.ini")},
        {u"真", QByteArrayLiteral("\xD5\xE6")},
        {u"假", QByteArrayLiteral("\xBC\xD9")},
        {u"亅|", QByteArrayLiteral("\x81\x7C\x7C")},
        // Not a GBK character: GB18030's four-byte form keeps it.
        {u"😀", QByteArrayLiteral("\x94\x39\xFC\x36")},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(gbk::encode(text), c.bytes) << text.toStdString();
        EXPECT_EQ(gbk::decode(c.bytes), text) << text.toStdString();
    }
}

TEST(Gbk, InvalidBytesBecomeReplacementCharacters)
{
    const QString text = gbk::decode(QByteArrayLiteral("a\x81\x7F"
                                                       "b\xFF"
                                                       "c"));
    EXPECT_TRUE(text.startsWith(u'a'));
    EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(text.contains(u'b'));
    EXPECT_TRUE(text.endsWith(u'c'));
    EXPECT_TRUE(gbk::decode(QByteArrayLiteral("x\xD5")).contains(QChar::ReplacementCharacter));
}

TEST(Gbk, CharacterLength)
{
    const QByteArray bytes = QByteArrayLiteral("a\xD5\xE6\x94\x39\xFC\x36\x81\x7F\x81");
    EXPECT_EQ(gbk::characterLength(bytes, 0), 1);                           // ASCII
    EXPECT_EQ(gbk::characterLength(bytes, 1), 2);                           // 真
    EXPECT_EQ(gbk::characterLength(bytes, 3), 4);                           // four-byte sequence
    EXPECT_EQ(gbk::characterLength(bytes, 7), 1);                           // 0x7F is no second byte
    EXPECT_EQ(gbk::characterLength(bytes, 9), 1);                           // lead byte at the end
    EXPECT_EQ(gbk::characterLength(QByteArrayLiteral("\x81\x30|x"), 0), 1); // broken four-byte form
}

TEST(Gbk, SplitsByCharactersNotBytes)
{
    // 亅 is 0x81 0x7C: its second byte is the separator's value.
    const QByteArray answer = QByteArrayLiteral("\x81\x7C|1.2,x||\xD5\xE6");
    const QList<QByteArray> parts = gbk::split(answer, "|,");
    const QList<QByteArray> expected = {QByteArrayLiteral("\x81\x7C"), "1.2", "x", "", QByteArrayLiteral("\xD5\xE6")};
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(gbk::split("", "|"), QList<QByteArray>{QByteArray()});
}

} // namespace
