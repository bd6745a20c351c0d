#include "config/IniFile.h"

#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/Gbk.h"
#include "common/Logging.h"
#include "common/SafeFile.h"

namespace quorvel {

namespace {

// A configuration file of this size is not one; it reads as missing and is never rewritten.
constexpr qint64 maxFileBytes = qint64{64} * 1024 * 1024;

const QByteArray utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A byte range of the file.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// GBK trail bytes are never blanks, so trimming bytes cannot cut a character.
Span trimmed(const QByteArray &bytes, Span span)
{
    while (span.begin < span.end && isBlankByte(bytes[span.begin]))
        ++span.begin;
    while (span.end > span.begin && isBlankByte(bytes[span.end - 1]))
        --span.end;
    return span;
}

QByteArrayView view(const QByteArray &bytes, Span span)
{
    return QByteArrayView(bytes).sliced(span.begin, span.end - span.begin);
}

struct Line
{
    enum class Kind { Other, Section, Key };

    Span content;       // without the line end
    qsizetype next = 0; // where the following line starts
    Kind kind = Kind::Other;
    Span name;                // section or key name, blanks trimmed
    Span value;               // key value, blanks trimmed
    qsizetype valueStart = 0; // just after the '='
};

// The first ']' of the text, found by characters: it may be the second byte of a GBK character.
std::optional<qsizetype> closingBracket(const QByteArray &bytes, Span span)
{
    const QByteArrayView text = view(bytes, span);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == ']')
            return span.begin + i;
        i += gbk::characterLength(text, i);
    }
    return std::nullopt;
}

Line classify(const QByteArray &bytes, Span content, qsizetype next)
{
    Line line;
    line.content = content;
    line.next = next;
    const Span text = trimmed(bytes, content);
    if (text.begin == text.end)
        return line;
    const char first = bytes[text.begin];
    if (first == '[') {
        if (const auto bracket = closingBracket(bytes, {text.begin + 1, text.end})) {
            line.kind = Line::Kind::Section;
            line.name = trimmed(bytes, {text.begin + 1, *bracket});
        }
        return line;
    }
    if (first == ';')
        return line;
    // '=' is below the GBK trail byte range, so a byte search finds the real one.
    const qsizetype offset = view(bytes, text).indexOf('=');
    if (offset < 0)
        return line;
    const qsizetype equals = text.begin + offset;
    line.kind = Line::Kind::Key;
    line.name = trimmed(bytes, {text.begin, equals});
    line.valueStart = equals + 1;
    line.value = trimmed(bytes, {equals + 1, text.end});
    return line;
}

// A line ends at LF, CRLF or a bare CR, for reading and writing alike: a key written after a
// line that ends in a bare CR starts a line of its own.
std::vector<Line> splitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype start = bytes.startsWith(utf8Bom) ? utf8Bom.size() : 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        qsizetype next = end;
        if (next < bytes.size())
            next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        lines.push_back(classify(bytes, {start, end}, next));
        start = next;
    }
    return lines;
}

bool sameName(const QByteArray &bytes, Span name, const QString &wanted)
{
    // No GBK character takes more than four bytes: a longer name cannot match, and is not decoded.
    if (name.end - name.begin > 4 * (wanted.size() + 1))
        return false;
    return gbk::decode(view(bytes, name)).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
}

// The file's bytes; empty when it does not exist, nothing when it exists but cannot be read or
// is too large. The buffer grows with what is read, so a small file costs a small buffer.
std::optional<QByteArray> load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    // Opening a pipe waits for a writer, and a device may never end: only a regular file is read,
    // as for books.
    if (!QFileInfo(path).isFile()) {
        qCDebug(lcConfig).noquote() << "not a regular file, not read:" << QDir::toNativeSeparators(path);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return safefile::readAtMost(file, maxFileBytes);
}

// Where the key is in the file: its line, or the section to add it to.
struct Found
{
    std::optional<std::size_t> keyLine;
    std::optional<std::size_t> sectionEnd; // last header or key line of the first such section
};

Found find(const QByteArray &bytes, const std::vector<Line> &lines, const QString &section, const QString &key)
{
    Found found;
    bool inSection = false;
    bool inFirstSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.kind == Line::Kind::Section) {
            inSection = sameName(bytes, line.name, section);
            inFirstSection = inSection && !found.sectionEnd;
            if (inFirstSection)
                found.sectionEnd = i;
        } else if (line.kind == Line::Kind::Key && inSection) {
            if (inFirstSection)
                found.sectionEnd = i;
            if (sameName(bytes, line.name, key)) {
                found.keyLine = i;
                return found;
            }
        }
    }
    return found;
}

QByteArray truncatedValue(QByteArrayView value)
{
    qsizetype length = 0;
    while (length < value.size()) {
        const qsizetype next = length + gbk::characterLength(value, length);
        if (next > IniFile::maxValueBytes)
            break;
        length = next;
    }
    return value.first(length).toByteArray();
}

bool hasLineBreakOrNul(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

// A name that would read back as another line kind, or not at all, is refused.
bool usableName(const QString &name)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || hasLineBreakOrNul(name))
        return false;
    if (trimmedName.contains(u']') || trimmedName.contains(u'='))
        return false;
    return !trimmedName.startsWith(u'[') && !trimmedName.startsWith(u';');
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (!usableName(section) || !usableName(key))
        return defaultValue;
    const std::optional<QByteArray> bytes = load(m_path);
    if (!bytes || bytes->isEmpty())
        return defaultValue;
    const std::vector<Line> lines = splitLines(*bytes);
    const Found found = find(*bytes, lines, section.trimmed(), key.trimmed());
    if (!found.keyLine)
        return defaultValue;
    return gbk::decode(truncatedValue(view(*bytes, lines[*found.keyLine].value)));
}

bool IniFile::write(const QString &section, const QString &key, const QString &value) const
{
    if (!usableName(section) || !usableName(key) || hasLineBreakOrNul(value))
        return false;
    const std::optional<QByteArray> loaded = load(m_path);
    if (!loaded)
        return false;
    QByteArray bytes = *loaded;
    const std::vector<Line> lines = splitLines(bytes);
    const Found found = find(bytes, lines, section.trimmed(), key.trimmed());
    const QByteArray encodedValue = gbk::encode(value);
    const QByteArray keyLine = gbk::encode(key.trimmed()) + '=' + encodedValue;

    if (found.keyLine) {
        // Only the value changes; the key as written and the line end stay.
        const Line &line = lines[*found.keyLine];
        bytes.replace(line.valueStart, line.content.end - line.valueStart, encodedValue);
    } else if (found.sectionEnd) {
        const Line &line = lines[*found.sectionEnd];
        if (line.next > line.content.end)
            bytes.insert(line.next, keyLine + lineEnd);
        else
            bytes.append(lineEnd + keyLine + lineEnd);
    } else {
        if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r') && bytes != utf8Bom)
            bytes.append(lineEnd);
        bytes.append('[' + gbk::encode(section.trimmed()) + ']' + lineEnd + keyLine + lineEnd);
    }
    return safefile::writeAtomically(m_path, bytes);
}

} // namespace quorvel
