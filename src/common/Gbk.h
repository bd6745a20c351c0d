#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// GBK (code page 936) text, through Qt's GB18030 codec: it reads every GBK file unchanged
// and writes GBK bytes for every GBK character.
namespace quorvel::gbk {

// False when this Qt build has no GB18030 codec; start-up refuses to run then.
bool codecAvailable();

// Invalid byte sequences become U+FFFD; nothing is dropped silently.
QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// Length in bytes of the character that starts at bytes[i] (1 for ASCII and stray bytes,
// 2 for a two-byte character, 4 for a four-byte GB18030 sequence).
qsizetype characterLength(QByteArrayView bytes, qsizetype i);

// Splits GBK bytes on any of the ASCII separators, by characters: a separator byte that is
// the second byte of a two-byte character does not split.
QList<QByteArray> split(QByteArrayView bytes, QByteArrayView separators);

} // namespace quorvel::gbk
