/*
 * Writes and reads a release manifest. Its UTF-8 text is a fixed first line, then five "key value"
 * lines in a fixed order, then one "file size sha256 name" line per file. parseManifest checks
 * each line's shape with valueOf and fileLine, then renders the result again with manifestText. It
 * accepts the input only when that text equals it byte for byte, so each manifest has exactly one
 * accepted spelling.
 */
#include "update/Manifest.h"

#include <QStringDecoder>

namespace quorvel::update {

namespace {

// A SHA-256 digest; in the text it is 64 hex digits.
constexpr qsizetype sha256Bytes = 32;
// Keeps every number inside qint64.
constexpr qsizetype maxDigits = 18;

// Refuses control characters, which covers a carriage return left over by the split on line feeds,
// and the character '|'.
bool isCleanValue(const QString &value)
{
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c == u'|')
            return false;
    }
    return true;
}

// A whole number without sign or leading zeros; nothing otherwise.
std::optional<qint64> wholeNumber(const QString &text)
{
    // "0" passes, "07" and "" do not; 18 digits reach at most 999999999999999999, below the qint64
    // maximum.
    if (text.isEmpty() || text.size() > maxDigits || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<QByteArray> sha256FromHex(const QString &text)
{
    if (text.size() != sha256Bytes * 2)
        return std::nullopt;
    for (const QChar c : text) {
        // Lowercase only, as toHex writes it, so every string that gets past this check is valid
        // input for fromHex.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

// The value after "key " at the start of the line; nothing when the line has another key.
std::optional<QString> valueOf(const QString &line, const QString &key)
{
    const QString prefix = key + u' ';
    // Exactly one space follows the key; the value may be empty, as in "notes ".
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString value = line.mid(prefix.size());
    if (!isCleanValue(value))
        return std::nullopt;
    return value;
}

std::optional<ManifestFile> fileLine(const QString &line)
{
    const auto value = valueOf(line, QStringLiteral("file"));
    if (!value)
        return std::nullopt;
    // The value splits at its first two spaces: "1024", then a 64-digit hash, then "my app.exe"
    // gives size 1024 and the name "my app.exe" with its space kept.
    const qsizetype firstSpace = value->indexOf(u' ');
    const qsizetype secondSpace = firstSpace < 0 ? -1 : value->indexOf(u' ', firstSpace + 1);
    if (secondSpace < 0)
        return std::nullopt;
    const auto size = wholeNumber(value->first(firstSpace));
    const auto hash = sha256FromHex(value->mid(firstSpace + 1, secondSpace - firstSpace - 1));
    const QString name = value->mid(secondSpace + 1);
    if (!size || !hash || name.contains(u','))
        return std::nullopt;
    return ManifestFile{name, *size, *hash};
}

} // namespace

QStringList ReleaseManifest::fileNames() const
{
    QStringList names;
    for (const ManifestFile &file : files)
        names.append(file.name);
    return names;
}

QByteArray manifestText(const ReleaseManifest &manifest)
{
    QString text = QString::fromLatin1(manifestFirstLine) + u'\n';
    text += QStringLiteral("version ") + manifest.version + u'\n';
    text += QStringLiteral("release ") + QString::number(manifest.release) + u'\n';
    // Expiry is always written in UTC.
    text += QStringLiteral("expires ") + manifest.expires.toUTC().toString(Qt::ISODate) + u'\n';
    text += QStringLiteral("flag ") + manifest.flag + u'\n';
    text += QStringLiteral("notes ") + manifest.notes + u'\n';
    for (const ManifestFile &file : manifest.files) {
        text += QStringLiteral("file %1 %2 ").arg(file.size).arg(QString::fromLatin1(file.sha256.toHex())) + file.name +
                u'\n';
    }
    return text.toUtf8();
}

std::optional<ReleaseManifest> parseManifest(QByteArrayView text)
{
    // hasError reports any invalid UTF-8 in the input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError() || !decoded.endsWith(u'\n'))
        return std::nullopt;
    // chopped(1) drops the final line feed; a trailing blank line would then reach fileLine and be
    // refused.
    const QStringList lines = decoded.chopped(1).split(u'\n');
    // The first line, five items and at least one file.
    if (lines.size() < 7 || lines[0] != QString::fromLatin1(manifestFirstLine))
        return std::nullopt;

    const auto version = valueOf(lines[1], QStringLiteral("version"));
    const auto release = valueOf(lines[2], QStringLiteral("release"));
    const auto expires = valueOf(lines[3], QStringLiteral("expires"));
    const auto flag = valueOf(lines[4], QStringLiteral("flag"));
    const auto notes = valueOf(lines[5], QStringLiteral("notes"));
    if (!version || !release || !expires || !flag || !notes)
        return std::nullopt;

    ReleaseManifest manifest;
    manifest.version = *version;
    // An unreadable release becomes 0, which the release < 1 check below refuses.
    manifest.release = wholeNumber(*release).value_or(0);
    manifest.expires = QDateTime::fromString(*expires, Qt::ISODate).toUTC();
    manifest.flag = *flag;
    manifest.notes = *notes;
    for (qsizetype i = 6; i < lines.size(); ++i) {
        const auto file = fileLine(lines[i]);
        if (!file)
            return std::nullopt;
        manifest.files.append(*file);
    }
    // The flag may only be "0" or "1".
    if (manifest.version.isEmpty() || manifest.release < 1 || !manifest.expires.isValid() ||
        (manifest.flag != QStringLiteral("0") && manifest.flag != QStringLiteral("1")))
        return std::nullopt;
    // Anything the canonical text would write differently (a time zone, a leading zero, ...).
    if (manifestText(manifest) != text)
        return std::nullopt;
    return manifest;
}

} // namespace quorvel::update
