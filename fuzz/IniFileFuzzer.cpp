// kqbpz.ini: the file starts as arbitrary bytes, then a few keys are written with names and
// values made of characters that are hard on a GBK line parser (']' and '\' as the second byte
// of a character, four-byte characters, blanks, '=' and ';'). Reading must never crash; a
// write that succeeds must read back; later writes must not disturb earlier keys; a refused
// write must leave the file as it was.

#include <map>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "common/Gbk.h"
#include "config/IniFile.h"

using namespace quorvel;

namespace {

struct Piece
{
    QString text;
    bool plain; // a name made only of plain pieces is always usable
};

QString gbkCharacter(const char *bytes)
{
    const QString text = gbk::decode(QByteArrayView(bytes));
    FUZZ_CHECK(text.size() == 1 && text[0] != QChar::ReplacementCharacter, text);
    return text;
}

// Characters whose GBK form holds ']', '[', '\' or '|' as its second byte.
const QStringList &trickyCharacters()
{
    static const QStringList characters = {gbkCharacter("\x81\x5D"), gbkCharacter("\x81\x5B"), gbkCharacter("\x81\x5C"),
                                           gbkCharacter("\x81\x7C")};
    return characters;
}

const std::vector<Piece> &namePieces()
{
    static const std::vector<Piece> pieces = [] {
        std::vector<Piece> p = {
            {QStringLiteral("peizhi"), true}, {QStringLiteral("PeiZhi"), true}, {QStringLiteral("kmima"), true},
            {QStringLiteral("a"), true},      {QStringLiteral("车间"), true},   {QStringLiteral(" "), false},
            {QStringLiteral("\t"), false},    {QStringLiteral("]"), false},     {QStringLiteral("["), false},
            {QStringLiteral("="), false},     {QStringLiteral(";"), false},
        };
        for (const QString &c : trickyCharacters())
            p.push_back({c, true});
        return p;
    }();
    return pieces;
}

const QStringList &valuePieces()
{
    static const QStringList pieces = [] {
        QStringList p = {QStringLiteral("a"),    QStringLiteral("Z"),    QStringLiteral("0"), QStringLiteral(" "),
                         QStringLiteral("\t"),   QStringLiteral("="),    QStringLiteral(";"), QStringLiteral("["),
                         QStringLiteral("]"),    QStringLiteral("\\"),   QStringLiteral("|"), QStringLiteral("\x7f"),
                         QStringLiteral("\x1f"), QStringLiteral("车间"), QStringLiteral("é"), QStringLiteral("€"),
                         QStringLiteral("😀")};
        p += trickyCharacters();
        return p;
    }();
    return pieces;
}

struct Name
{
    QString text;
    bool plain = true;
};

Name consumeName(FuzzedDataProvider &in)
{
    Name name;
    const int count = in.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < count; ++i) {
        const Piece &piece = namePieces()[in.ConsumeIntegralInRange<size_t>(0, namePieces().size() - 1)];
        name.text += piece.text;
        name.plain = name.plain && piece.plain;
    }
    return name;
}

QString consumeValue(FuzzedDataProvider &in)
{
    QString pattern;
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i)
        pattern += valuePieces()[in.ConsumeIntegralInRange<qsizetype>(0, valuePieces().size() - 1)];
    // Now and then a value longer than a read returns.
    const int repeat = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegralInRange(1, 4000) : 1;
    return pattern.repeated(repeat);
}

// What a read gives for a written value: blanks around it dropped, then as many whole
// characters as fit in IniFile::maxValueBytes bytes.
QString expectedRead(QString value)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!value.isEmpty() && blank(value.front()))
        value.remove(0, 1);
    while (!value.isEmpty() && blank(value.back()))
        value.chop(1);
    QString kept;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype length = value[i].isHighSurrogate() ? 2 : 1;
        const QStringView character = QStringView(value).mid(i, length);
        bytes += gbk::encode(character).size();
        if (bytes > IniFile::maxValueBytes)
            break;
        kept += character;
        i += length;
    }
    return kept;
}

QString keyOf(const QString &section, const QString &key)
{
    return section.trimmed().toCaseFolded() + u'\n' + key.trimmed().toCaseFolded();
}

QString describe(const QString &section, const QString &key, const QString &expected, const QString &got)
{
    return QStringLiteral("[%1] %2: expected \"%3\" (%4 chars), read \"%5\" (%6 chars)")
        .arg(section, key, expected.left(40))
        .arg(expected.size())
        .arg(got.left(40))
        .arg(got.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    struct Write
    {
        Name section;
        Name key;
        QString value;
    };
    std::vector<Write> writes(in.ConsumeIntegralInRange(0, 6));
    for (Write &w : writes) {
        w.section = consumeName(in);
        w.key = consumeName(in);
        w.value = consumeValue(in);
    }
    const std::vector<char> initial = in.ConsumeRemainingBytes<char>();

    const QString path = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("kqbpz.ini"));
    QFile::remove(path);
    if (!initial.empty())
        FUZZ_CHECK(fuzz::writeFile(path, QByteArray(initial.data(), qsizetype(initial.size()))), path);
    const IniFile ini(path);

    const QString missing = QStringLiteral("\x01missing");
    std::map<QString, std::pair<Write, QString>> expected;
    for (const Write &w : writes) {
        // Whatever the file holds, reading it must not crash.
        ini.read(w.section.text, w.key.text, missing);

        const QByteArray bytesBefore = fuzz::readFile(path);
        if (!ini.write(w.section.text, w.key.text, w.value)) {
            FUZZ_CHECK(!(w.section.plain && w.key.plain),
                       QStringLiteral("refused [%1] %2").arg(w.section.text, w.key.text));
            FUZZ_CHECK(fuzz::readFile(path) == bytesBefore, QStringLiteral("a refused write changed the file"));
            continue;
        }
        const QString wanted = expectedRead(w.value);
        const QString got = ini.read(w.section.text, w.key.text, missing);
        FUZZ_CHECK(got == wanted, describe(w.section.text, w.key.text, wanted, got));
        expected[keyOf(w.section.text, w.key.text)] = {w, wanted};
    }
    // Every key keeps its last value through the writes that came after it.
    for (const auto &[key, entry] : expected) {
        const auto &[w, wanted] = entry;
        const QString got = ini.read(w.section.text, w.key.text, missing);
        FUZZ_CHECK(got == wanted,
                   QStringLiteral("later writes lost ") + describe(w.section.text, w.key.text, wanted, got));
    }
    return 0;
}
