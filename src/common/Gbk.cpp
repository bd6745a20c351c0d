#include "common/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace quorvel::gbk {

namespace {

constexpr const char *codecName = "GB18030";

bool isLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool isDigit(unsigned char c)
{
    return c >= 0x30 && c <= 0x39;
}

// How many bytes at the end start a character that the text cuts off (0 when none).
// The codec waits for the rest of such a character and would drop it without a trace.
qsizetype cutOffTail(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isLead(at(i))) {
            ++i;
            continue;
        }
        if (i + 1 == n)
            return 1;
        if (!isDigit(at(i + 1))) {
            i += at(i + 1) >= 0x40 && at(i + 1) != 0x7F && at(i + 1) != 0xFF ? 2 : 1;
            continue;
        }
        if (i + 2 == n)
            return 2;
        if (!isLead(at(i + 2))) {
            ++i;
            continue;
        }
        if (i + 3 == n)
            return 3;
        i += isDigit(at(i + 3)) ? 4 : 1;
    }
    return 0;
}

} // namespace

bool codecAvailable()
{
    QStringDecoder decoder(codecName);
    QStringEncoder encoder(codecName);
    return decoder.isValid() && encoder.isValid();
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(codecName);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes.data(), bytes.size());
    const qsizetype tail = cutOffTail(bytes);
    QString text = decoder.decode(bytes.first(bytes.size() - tail));
    if (tail > 0)
        text += QChar::ReplacementCharacter;
    return text;
}

QByteArray encode(QStringView text)
{
    QStringEncoder encoder(codecName);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

qsizetype characterLength(QByteArrayView bytes, qsizetype i)
{
    if (i < 0 || i >= bytes.size())
        return 0;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x81 || lead > 0xFE || i + 1 >= bytes.size())
        return 1;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second >= 0x30 && second <= 0x39) {
        // A four-byte sequence only when it is whole: lead, digit, lead, digit.
        if (i + 3 >= bytes.size())
            return 1;
        const auto third = static_cast<unsigned char>(bytes[i + 2]);
        const auto fourth = static_cast<unsigned char>(bytes[i + 3]);
        const bool whole = third >= 0x81 && third <= 0xFE && fourth >= 0x30 && fourth <= 0x39;
        return whole ? 4 : 1;
    }
    if (second >= 0x40 && second <= 0xFE && second != 0x7F)
        return 2;
    return 1;
}

QList<QByteArray> split(QByteArrayView bytes, QByteArrayView separators)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = characterLength(bytes, i);
        if (length == 1 && separators.contains(bytes[i])) {
            parts.append(bytes.sliced(start, i - start).toByteArray());
            start = i + 1;
        }
        i += length;
    }
    parts.append(bytes.sliced(start).toByteArray());
    return parts;
}

} // namespace quorvel::gbk
