/*
 * Saves a GridModel to a JSON table file and loads one back, writing and parsing the text by hand.
 * documentText walks the grid's counts, sizes, colours, column widths, non-empty rows, cell
 * formats and merges into a JsonWriter in one fixed order. Loading reads the file with a size cap
 * and decodes it as strict UTF-8. JsonReader then runs through readDocument to fill a
 * TableDocument of raw optional values, and readTable range-checks every value into a fresh
 * GridModel. That table replaces the caller's grid only when every check passes; a syntax fault or
 * a wrong format name gives one message, and a bad value gives another.
 */
#include "grid/TableFile.h"

#include "common/SafeFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "grid/GridModel.h"

// The document is written and read here directly rather than through QJsonDocument: a month of
// records is hundreds of thousands of cells, and building a QJsonValue for each one costs many
// times the work of the file itself.
namespace quorvel::tablefile {

namespace {

// Bounds of what a table file may ask for, so that a damaged file cannot exhaust memory.
constexpr int maxRows = 2'000'000;
// Each count is checked alone against its cap, and readTable checks their product separately
// against maxCells.
constexpr int maxColumns = 10'000;
// Bounds the row height and the column widths, and the grid line width in both signs.
constexpr qint64 maxPixels = 100'000;
// Colours are stored as whole numbers from 0 up to this, the largest value that 32 bits hold.
constexpr qint64 maxColour = 0xFFFFFFFF;
// Deeper nesting than any table file has is refused before it can exhaust the stack.
constexpr int maxDepth = 64;

QString notATableFile()
{
    return QStringLiteral("不是表格文件");
}

QString damaged()
{
    return QStringLiteral("表格文件已损坏");
}

// Stores the message only when the caller asked for one, and always returns false, so a failing
// check can end with a single return setError(...).
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Writing

// Writes UTF-8 straight into the file's bytes; a lone surrogate becomes U+FFFD, as
// QString::toUtf8 writes it.
class JsonWriter
{
public:
    // The buffer is sized up front and filled through data(). m_size counts the bytes written, and
    // take() cuts off the unused tail. The expected size is only a start, because ensure grows the
    // buffer.
    explicit JsonWriter(qsizetype expectedSize) { m_bytes.resize(expectedSize); }

    // Copies the bytes as they are, with no escaping, so it suits punctuation and plain member
    // names but not user text.
    void raw(std::string_view ascii)
    {
        ensure(qsizetype(ascii.size()));
        for (const char c : ascii)
            m_bytes.data()[m_size++] = c;
    }

    // A qint64 takes at most 20 characters (for example -9223372036854775808), so the 24 bytes
    // reserved always hold it. to_chars returns the end of what it wrote, and the new size is
    // taken from that end.
    void number(qint64 value)
    {
        ensure(24);
        char *out = m_bytes.data() + m_size;
        m_size = std::to_chars(out, out + 24, value).ptr - m_bytes.data();
    }

    // Encodes each UTF-16 unit by its range: printable ASCII as it is, with quote and backslash
    // escaped; controls as escapes; units below U+0800 as two bytes; a surrogate pair as four
    // bytes; the rest as three. For example é (U+00E9) becomes C3 A9, and U+1F600, given as a
    // pair, becomes F0 9F 98 80.
    void string(QStringView text)
    {
        // Six bytes at most for one UTF-16 unit (an escape), and the quotes.
        ensure(6 * text.size() + 2);
        char *out = m_bytes.data() + m_size;
        *out++ = '"';
        const char16_t *const end = text.utf16() + text.size();
        for (const char16_t *p = text.utf16(); p != end; ++p) {
            const char32_t c = *p;
            if (c >= 0x20 && c < 0x80) {
                if (c == u'"' || c == u'\\')
                    *out++ = '\\';
                *out++ = char(c);
            } else if (c < 0x20) {
                // JSON forbids raw control characters in strings. control() writes at most six
                // bytes, which is the room ensure allowed for each unit.
                out = control(out, char(c));
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
                // Consumes the low half as well, so the pair is written as one four-byte code
                // point.
                const char32_t full = QChar::surrogateToUcs4(char16_t(c), *++p);
                *out++ = char(0xF0 | (full >> 18));
                *out++ = char(0x80 | ((full >> 12) & 0x3F));
                *out++ = char(0x80 | ((full >> 6) & 0x3F));
                *out++ = char(0x80 | (full & 0x3F));
            } else {
                // Any other unit from U+0800 up takes three bytes; for example U+4E2D gives E4 B8
                // AD. A lone surrogate half is swapped for U+FFFD before it is encoded.
                const char32_t unit = QChar::isSurrogate(c) ? char32_t(QChar::ReplacementCharacter) : c;
                *out++ = char(0xE0 | (unit >> 12));
                *out++ = char(0x80 | ((unit >> 6) & 0x3F));
                *out++ = char(0x80 | (unit & 0x3F));
            }
        }
        *out++ = '"';
        // The size is taken from the cursor because the number of bytes per unit varies.
        m_size = out - m_bytes.data();
    }

    // "key": with the separator before it unless it is the object's first member.
    void key(std::string_view name, bool first = false)
    {
        // The writer keeps no nesting state, so the caller says which member comes first; every
        // later member gets a leading comma.
        if (!first)
            raw(",");
        raw("\"");
        raw(name);
        raw("\":");
    }

    void numberMember(std::string_view name, qint64 value, bool first = false)
    {
        key(name, first);
        number(value);
    }

    // The buffer is moved out rather than copied, and documentText calls this once, at the very
    // end.
    QByteArray take()
    {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    // Grows the buffer to at least double its size, so many small writes cost amortised constant
    // time. A single larger request, such as a long string, gets exactly what it needs when that
    // is more than double.
    void ensure(qsizetype more)
    {
        if (m_size + more > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_size + more));
    }

    static char *control(char *out, char c)
    {
        static constexpr char hex[] = "0123456789abcdef";
        *out++ = '\\';
        switch (c) {
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            for (const char part : {'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]})
                *out++ = part;
            break;
        }
        return out;
    }

    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// Members are written in a fixed order. readDocument dispatches on each key, so it does not depend
// on this order.
QByteArray documentText(const GridModel &grid)
{
    JsonWriter w(qsizetype(1) << 16); // grows as needed
    w.raw("{");
    w.key("format", true);
    // formatName is widened from Latin-1 so that it goes through the same escaping string writer
    // as any user text.
    w.string(QString::fromLatin1(formatName));
    w.numberMember("version", formatVersion);
    w.numberMember("rowCount", grid.rowCount());
    w.numberMember("columnCount", grid.columnCount());
    w.numberMember("headerRowCount", grid.headerRowCount());
    w.numberMember("headerColumnCount", grid.headerColumnCount());
    w.numberMember("rowHeight", grid.rowHeight());
    w.numberMember("gridLineWidth", grid.gridLineWidth());
    w.key("colours");
    w.raw("{");
    w.numberMember("line", grid.gridLineColour(), true);
    w.numberMember("back", grid.gridBackColour());
    w.numberMember("text", grid.gridTextColour());
    w.numberMember("headerBack", grid.headerBackColour());
    w.raw("}");

    w.key("columnWidths");
    w.raw("[");
    // Writes one width per column, in order. readTable refuses a file whose count of widths
    // differs from columnCount.
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (c > 0)
            w.raw(",");
        w.number(grid.columnWidth(c));
    }
    w.raw("]");

    // Rows that hold text: [row, [text, text, ...]] up to the row's last non-empty text.
    w.key("cells");
    w.raw("[");
    bool firstRow = true;
    for (int r = 0; r < grid.rowCount(); ++r) {
        // A row whose cells vector is empty is left out altogether, so a grid with text only in
        // rows 2 and 7 writes just [[2,[...]],[7,[...]]].
        const std::vector<QStringView> cells = grid.rowCells(r);
        if (cells.empty())
            continue;
        w.raw(firstRow ? "[" : ",[");
        firstRow = false;
        w.number(r);
        w.raw(",[");
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                w.raw(",");
            w.string(cells[c]);
        }
        w.raw("]]");
    }
    w.raw("]");

    w.key("formats");
    w.raw("[");
    bool firstFormat = true;
    // Each format records its cell and only the parts that are set: an unset size or colour, or a
    // style of 0, is left out.
    for (const auto &[place, format] : grid.cellFormats()) {
        w.raw(firstFormat ? "{" : ",{");
        firstFormat = false;
        w.numberMember("row", place.first, true);
        w.numberMember("column", place.second);
        if (format.fontSize)
            w.numberMember("fontSize", *format.fontSize);
        if (format.fontStyle != 0)
            w.numberMember("fontStyle", format.fontStyle);
        if (format.textColour)
            w.numberMember("textColour", *format.textColour);
        if (format.backColour)
            w.numberMember("backColour", *format.backColour);
        w.raw("}");
    }
    w.raw("]");

    w.key("merges");
    w.raw("[");
    bool firstMerge = true;
    // Each merge is written as four numbers: start row, start column, end row, end column.
    // readTable reads them back in the same order.
    for (const CellRange &m : grid.merges()) {
        w.raw(firstMerge ? "[" : ",[");
        firstMerge = false;
        w.number(m.startRow);
        w.raw(",");
        w.number(m.startColumn);
        w.raw(",");
        w.number(m.endRow);
        w.raw(",");
        w.number(m.endColumn);
        w.raw("]");
    }
    // Closes both the merges array and the root object.
    w.raw("]}");
    return w.take();
}

// ---------------------------------------------------------------------------------------------
// Reading

// A strict JSON reader (RFC 8259) over the decoded text. Any fault of the text itself makes
// the whole file "not a table file"; a value of the wrong kind where the table expects
// another only marks the file damaged, and reading goes on so that the text is still checked.
class JsonReader
{
public:
    // The reader keeps a cursor into the text and two flags. m_failed marks broken JSON and stops
    // every further read. m_damaged marks a value of the wrong kind, after which reading goes on.
    explicit JsonReader(QStringView text) : m_text(text) {}

    bool failed() const { return m_failed; }
    bool isDamaged() const { return m_damaged; }
    void markDamaged() { m_damaged = true; }

    // Called after the root value. Anything left over except blanks, such as a second object,
    // fails the file.
    bool finish()
    {
        skipBlanks();
        if (m_pos != m_text.size())
            m_failed = true;
        return !m_failed;
    }

    // Skips blanks first, so callers can test the next significant character. It does not consume
    // that character.
    bool nextIs(char16_t c)
    {
        skipBlanks();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }

    bool nextIsNumber()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return false;
        const char16_t c = m_text[m_pos].unicode();
        return c == u'-' || (c >= u'0' && c <= u'9');
    }

    // The members of an object, each read by `member(key)`; a value that is not an object is
    // skipped and marks the file damaged.
    template <typename Member> void object(Member member)
    {
        // A non-object here is a value of the wrong kind, not a syntax fault: damagedValue skips
        // it while still checking its text.
        if (!nextIs(u'{')) {
            damagedValue();
            return;
        }
        if (!enter())
            return;
        ++m_pos;
        if (nextIs(u'}')) {
            ++m_pos;
            leave();
            return;
        }
        // The callback must read the member's value; if it reads nothing, the check for the
        // following comma or brace fails. A trailing comma, as in {"a":1,}, fails because the next
        // member has to begin with a quote.
        while (!m_failed) {
            QStringView key;
            if (!nextIs(u'"') || !readString(key) || !consume(u':')) {
                m_failed = true;
                break;
            }
            member(key);
            if (m_failed || nextIs(u'}'))
                break;
            if (!consume(u','))
                break;
        }
        // Reached after a member with no comma after it. The closing brace must come next, so
        // {"a":1 "b":2} fails.
        if (!m_failed && !consume(u'}'))
            m_failed = true;
        leave();
    }

    // The items of an array, each read by `item(index)`.
    template <typename Item> void array(Item item)
    {
        if (!nextIs(u'[')) {
            damagedValue();
            return;
        }
        if (!enter())
            return;
        ++m_pos;
        if (nextIs(u']')) {
            ++m_pos;
            leave();
            return;
        }
        // A trailing comma, as in [1,], calls item at the ']'. Reading a value there finds none,
        // and the file fails.
        for (int index = 0; !m_failed; ++index) {
            item(index);
            if (m_failed || nextIs(u']'))
                break;
            if (!consume(u','))
                break;
        }
        if (!m_failed && !consume(u']'))
            m_failed = true;
        leave();
    }

    // Checks the JSON number grammar before converting. A leading zero must stand alone, and a
    // point or an exponent needs digits after it. So 01, -, 1. and 1e all fail the file, while 0.5
    // and -3e2 pass.
    std::optional<double> number()
    {
        if (!nextIsNumber()) {
            damagedValue();
            return std::nullopt;
        }
        const qsizetype start = m_pos;
        const auto digits = [this] {
            const qsizetype from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                ++m_pos;
            return m_pos - from;
        };
        if (m_text[m_pos] == u'-')
            ++m_pos;
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == u'0'))
            return fail();
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            if (digits() == 0)
                return fail();
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-'))
                ++m_pos;
            if (digits() == 0)
                return fail();
        }
        // from_chars takes chars, so the digits already checked are narrowed to ASCII one by one.
        // Each one is an ASCII digit, sign, point or e.
        std::string ascii;
        ascii.reserve(static_cast<size_t>(m_pos - start));
        for (qsizetype i = start; i < m_pos; ++i)
            ascii += static_cast<char>(m_text[i].unicode());
        double value = 0.0;
        const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (result.ec == std::errc::result_out_of_range)
            return fail(); // a number no double holds
        return value;
    }

    // A view into the text, or into the reader's own copy where the text held escapes.
    std::optional<QStringView> string()
    {
        // A non-string is wrong-kind damage. A string that is broken inside fails the file and
        // returns nothing.
        QStringView text;
        if (!nextIs(u'"')) {
            damagedValue();
            return std::nullopt;
        }
        if (!readString(text))
            return std::nullopt;
        return text;
    }

    // Reads over any value, checking its text.
    void skip()
    {
        // Dispatches on the first character. Text that ends here, or a character that starts no
        // JSON value, fails the file.
        skipBlanks();
        if (m_pos >= m_text.size()) {
            m_failed = true;
            return;
        }
        switch (m_text[m_pos].unicode()) {
        case u'{':
            // Skipped containers recurse through object() and array(), so their nesting still
            // counts toward maxDepth.
            object([this](QStringView) { skip(); });
            return;
        case u'[':
            array([this](int) { skip(); });
            return;
        case u'"': {
            QStringView ignored;
            readString(ignored);
            return;
        }
        case u't':
            literal(u"true");
            return;
        case u'f':
            literal(u"false");
            return;
        case u'n':
            literal(u"null");
            return;
        default:
            if (nextIsNumber())
                number();
            else
                m_failed = true;
        }
    }

private:
    // Returns nullopt, so number() can fail and return in a single statement.
    std::nullopt_t fail()
    {
        m_failed = true;
        return std::nullopt;
    }

    // A value of the wrong kind: read over it and remember the damage.
    void damagedValue()
    {
        m_damaged = true;
        skip();
    }

    bool enter()
    {
        // Every object and array counts toward the depth, including the ones being skipped, so 65
        // nested arrays fail the file.
        if (++m_depth > maxDepth)
            m_failed = true;
        return !m_failed;
    }
    void leave() { --m_depth; }

    // Only the four JSON blank characters are skipped; any other space-like character is a syntax
    // fault.
    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++m_pos;
        }
    }

    bool consume(char16_t c)
    {
        if (!nextIs(c)) {
            m_failed = true;
            return false;
        }
        ++m_pos;
        return true;
    }

    // Compares the whole word at the cursor, so "tru" at the end of the text fails, and so does
    // "trux".
    void literal(QStringView word)
    {
        if (m_text.mid(m_pos, word.size()) != word) {
            m_failed = true;
            return;
        }
        m_pos += word.size();
    }

    static int hexValue(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // At the opening quote.
    bool readString(QStringView &view)
    {
        // Fast path: the text is scanned in place until a quote, a backslash or a control
        // character. A string with no escapes comes back as a view into m_text, with no copy.
        ++m_pos;
        const qsizetype start = m_pos;
        // Most texts hold no escape: they are taken in one piece.
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c == u'"') {
                view = m_text.mid(start, m_pos - start);
                ++m_pos;
                return true;
            }
            if (c == u'\\')
                break;
            // An unescaped control character is not allowed inside a JSON string.
            if (c < 0x20)
                return stringFailed();
            ++m_pos;
        }
        // At the first backslash, the part already scanned is copied into a new deque entry and
        // the rest is built there. If the text ended without a closing quote instead, the loop
        // below never runs and the string fails.
        QString &out = m_unescaped.emplace_back(m_text.mid(start, m_pos - start).toString());
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos++].unicode();
            if (c == u'"') {
                replaceLoneSurrogates(out);
                view = out;
                return true;
            }
            if (c < 0x20)
                break;
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (m_pos >= m_text.size())
                break;
            const char16_t escaped = m_text[m_pos++].unicode();
            switch (escaped) {
            case u'"':
            case u'\\':
            case u'/':
                out.append(QChar(escaped));
                break;
            case u'b':
                out.append(QChar(u'\b'));
                break;
            case u'f':
                out.append(QChar(u'\f'));
                break;
            case u'n':
                out.append(QChar(u'\n'));
                break;
            case u'r':
                out.append(QChar(u'\r'));
                break;
            case u't':
                out.append(QChar(u'\t'));
                break;
            case u'u': {
                if (m_pos + 4 > m_text.size())
                    return stringFailed();
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(m_text[m_pos++].unicode());
                    if (digit < 0)
                        return stringFailed();
                    code = code * 16 + digit;
                }
                out.append(QChar(char16_t(code)));
                break;
            }
            default:
                return stringFailed();
            }
        }
        return stringFailed();
    }

    // An escaped surrogate without its other half is no character: it reads as U+FFFD, which
    // is what the writer writes for one, so that a table saves as it loaded.
    static void replaceLoneSurrogates(QString &text)
    {
        // Walks the text unit by unit, stepping over a valid high-low pair as a whole; every other
        // surrogate unit becomes U+FFFD. A high half followed by 'a' reads as U+FFFD then 'a'.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
    }

    bool stringFailed()
    {
        m_failed = true;
        return false;
    }

    QStringView m_text;
    // A deque, because adding an entry does not move the existing ones that earlier views point
    // into.
    std::deque<QString> m_unescaped; // texts with escapes, as they read; views point into them
    qsizetype m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
    bool m_damaged = false;
};

// What a table file says, as read; a missing value, or one of the wrong kind, stays empty.
struct TableDocument
{
    std::optional<QString> format;
    std::optional<double> version;
    std::optional<double> rowCount;
    std::optional<double> columnCount;
    std::optional<double> headerRowCount;
    std::optional<double> headerColumnCount;
    std::optional<double> rowHeight;
    std::optional<double> gridLineWidth;
    std::array<std::optional<double>, 4> colours; // line, back, text, headerBack
    // The outer optional is empty when the member is missing or is not an array. An inner empty
    // marks an item that was not a number.
    std::optional<std::vector<std::optional<double>>> columnWidths;
    // Each entry is a row number and that row's texts. The texts are views into the reader's text
    // or into its unescaped copies, so the JsonReader must outlive every use of this document.
    std::vector<std::pair<std::optional<double>, std::vector<QStringView>>> cells;
    struct Format
    {
        std::optional<double> row;
        std::optional<double> column;
        // Set only when the file names them; a named one must be a whole number.
        std::optional<std::optional<double>> fontSize;
        std::optional<std::optional<double>> fontStyle;
        std::optional<std::optional<double>> textColour;
        std::optional<std::optional<double>> backColour;
    };
    std::vector<Format> formats;
    std::vector<std::vector<std::optional<double>>> merges;
    // Set whenever the key appears, even with an empty array. readTable refuses a file that lacks
    // cells, formats or merges.
    bool hasCells = false;
    bool hasFormats = false;
    bool hasMerges = false;
};

void readDocument(JsonReader &in, TableDocument &doc)
{
    // Reads one number into a field. A value of the wrong kind leaves the field empty and marks
    // the file damaged.
    const auto numberMember = [&in](std::optional<double> &target) { target = in.number(); };
    // One buffer for a row's texts, reused for every row so each row does not need a new vector
    // while its texts are read.
    std::vector<QStringView> texts;
    in.object([&](QStringView key) {
        if (key == u"format") {
            if (const auto format = in.string())
                doc.format = format->toString();
        } else if (key == u"version") {
            numberMember(doc.version);
        } else if (key == u"rowCount") {
            numberMember(doc.rowCount);
        } else if (key == u"columnCount") {
            numberMember(doc.columnCount);
        } else if (key == u"headerRowCount") {
            numberMember(doc.headerRowCount);
        } else if (key == u"headerColumnCount") {
            numberMember(doc.headerColumnCount);
        } else if (key == u"rowHeight") {
            numberMember(doc.rowHeight);
        } else if (key == u"gridLineWidth") {
            numberMember(doc.gridLineWidth);
        } else if (key == u"colours") {
            // A repeated key starts over, so the last one wins. A colour that is missing from the
            // object stays empty, and readTable refuses the file.
            doc.colours = {};
            in.object([&](QStringView name) {
                const QStringView names[] = {u"line", u"back", u"text", u"headerBack"};
                for (size_t i = 0; i < std::size(names); ++i) {
                    if (name == names[i]) {
                        numberMember(doc.colours[i]);
                        return;
                    }
                }
                in.skip();
            });
        } else if (key == u"columnWidths") {
            // The outer optional is kept only when an array follows. Otherwise it is reset, and
            // array() skips the value as damage without calling the callback, so the emptied
            // optional is never dereferenced.
            doc.columnWidths.emplace();
            if (!in.nextIs(u'['))
                doc.columnWidths.reset();
            in.array([&](int) { doc.columnWidths->push_back(in.number()); });
        } else if (key == u"cells") {
            doc.hasCells = true;
            // Cleared so that, when the key repeats, only the last cells array counts.
            doc.cells.clear();
            // [row, [text, ...]]
            in.array([&](int) {
                auto &entry = doc.cells.emplace_back();
                int parts = 0;
                // Each entry must be exactly [row, [texts]]. A third part is marked as damage and
                // skipped; an entry with fewer than two parts is marked after its array closes.
                in.array([&](int part) {
                    ++parts;
                    if (part == 0) {
                        entry.first = in.number();
                    } else if (part == 1) {
                        texts.clear();
                        in.array([&](int) {
                            // A non-string text is damage and is left out, which shifts the later
                            // texts left; the file is refused in any case.
                            if (const auto text = in.string())
                                texts.push_back(*text);
                        });
                        entry.second.assign(texts.begin(), texts.end());
                    } else {
                        in.markDamaged();
                        in.skip();
                    }
                });
                if (parts != 2)
                    in.markDamaged();
            });
        } else if (key == u"formats") {
            doc.hasFormats = true;
            doc.formats.clear();
            in.array([&](int) {
                auto &format = doc.formats.emplace_back();
                in.object([&](QStringView name) {
                    if (name == u"row")
                        numberMember(format.row);
                    else if (name == u"column")
                        numberMember(format.column);
                    else if (name == u"fontSize")
                        format.fontSize = in.number();
                    else if (name == u"fontStyle")
                        format.fontStyle = in.number();
                    else if (name == u"textColour")
                        format.textColour = in.number();
                    else if (name == u"backColour")
                        format.backColour = in.number();
                    else
                        in.skip();
                });
            });
        } else if (key == u"merges") {
            doc.hasMerges = true;
            doc.merges.clear();
            in.array([&](int) {
                auto &corners = doc.merges.emplace_back();
                // Corners are collected whatever their count; readTable requires exactly four.
                in.array([&](int) { corners.push_back(in.number()); });
            });
        } else {
            in.skip();
        }
    });
}

// The value as a whole number within [low, high], else nothing.
std::optional<qint64> wholeNumber(const std::optional<double> &value, qint64 low, qint64 high)
{
    // Compares as doubles, then requires the value to survive a round trip through qint64. So 3.0
    // gives 3, 3.5 gives nothing, and NaN fails both comparisons.
    if (!value)
        return std::nullopt;
    const double d = *value;
    if (!(d >= double(low) && d <= double(high)))
        return std::nullopt;
    const auto n = static_cast<qint64>(d);
    if (double(n) != d)
        return std::nullopt;
    return n;
}

// Checks the whole document into `table`; the caller's grid is not touched.
bool readTable(TableDocument &doc, GridModel &table, QString *error)
{
    // Header rows and header columns may each be only 0 or 1. The grid line width may be negative,
    // down to -maxPixels.
    const auto rows = wholeNumber(doc.rowCount, 1, maxRows);
    const auto columns = wholeNumber(doc.columnCount, 1, maxColumns);
    const auto headerRows = wholeNumber(doc.headerRowCount, 0, 1);
    const auto headerColumns = wholeNumber(doc.headerColumnCount, 0, 1);
    const auto rowHeight = wholeNumber(doc.rowHeight, 1, maxPixels);
    const auto lineWidth = wholeNumber(doc.gridLineWidth, -maxPixels, maxPixels);
    if (!rows || !columns || !headerRows || !headerColumns || !rowHeight || !lineWidth)
        return setError(error, damaged());
    // The product is computed in 64 bits: each count fits in int, but 2,000,000 × 10,000 would
    // not.
    if (qint64{*rows} * *columns > maxCells)
        return setError(error, QStringLiteral("表格过大，无法打开"));

    const auto lineColour = wholeNumber(doc.colours[0], 0, maxColour);
    const auto backColour = wholeNumber(doc.colours[1], 0, maxColour);
    const auto textColour = wholeNumber(doc.colours[2], 0, maxColour);
    const auto headerBackColour = wholeNumber(doc.colours[3], 0, maxColour);
    if (!lineColour || !backColour || !textColour || !headerBackColour)
        return setError(error, damaged());

    // All writes go into the fresh table. If a later check fails, the caller drops the half-filled
    // table and its own grid keeps what it had.
    table.setColumnCount(int(*columns));
    table.setRowCount(int(*rows));
    table.setHeaderRowCount(int(*headerRows));
    table.setHeaderColumnCount(int(*headerColumns));
    table.setRowHeight(int(*rowHeight));
    table.setGridLineWidth(int(*lineWidth));
    table.setGridLineColour(Colour(*lineColour));
    table.setGridBackColour(Colour(*backColour));
    table.setGridTextColour(Colour(*textColour));
    table.setHeaderBackColour(Colour(*headerBackColour));

    // There must be exactly one width per column. A member that is missing or is not an array also
    // fails here.
    if (!doc.columnWidths || doc.columnWidths->size() != size_t(*columns))
        return setError(error, damaged());
    for (int c = 0; c < int(*columns); ++c) {
        const auto width = wholeNumber((*doc.columnWidths)[size_t(c)], 0, maxPixels);
        if (!width)
            return setError(error, damaged());
        table.setColumnWidth(c, int(*width));
    }

    if (!doc.hasCells)
        return setError(error, damaged());
    // Consecutive rows go into the grid together.
    std::vector<std::vector<QStringView>> block;
    int blockStart = 0;
    const auto flush = [&] {
        if (!block.empty())
            table.setRowViews(blockStart, block);
        block.clear();
    };
    for (auto &[rowValue, texts] : doc.cells) {
        // Each row must lie inside the grid and hold no more texts than there are columns.
        const auto row = wholeNumber(rowValue, 0, *rows - 1);
        if (!row || qint64(texts.size()) > *columns)
            return setError(error, damaged());
        // A row right after the current block extends it; any other row starts a new block. Rows
        // 3, 4, 5, 9 give a block of three starting at 3 and a block of one at 9. Rows out of
        // order, such as 5 then 4, each start a block of their own.
        if (block.empty() || int(*row) != blockStart + int(block.size())) {
            flush();
            blockStart = int(*row);
        }
        // The texts are moved, because doc is not read again after this point.
        block.push_back(std::move(texts));
    }
    flush();

    if (!doc.hasFormats)
        return setError(error, damaged());
    for (const TableDocument::Format &entry : doc.formats) {
        const auto row = wholeNumber(entry.row, 0, *rows - 1);
        const auto column = wholeNumber(entry.column, 0, *columns - 1);
        if (!row || !column)
            return setError(error, damaged());
        CellFormat format;
        if (entry.fontSize) {
            // Font size and style accept any int; no narrower range is checked here.
            const auto size = wholeNumber(*entry.fontSize, INT_MIN, INT_MAX);
            if (!size)
                return setError(error, damaged());
            format.fontSize = int(*size);
        }
        if (entry.fontStyle) {
            const auto style = wholeNumber(*entry.fontStyle, INT_MIN, INT_MAX);
            if (!style)
                return setError(error, damaged());
            format.fontStyle = int(*style);
        }
        // Text and back colours go through the same check, using pointers to each pair of fields.
        for (const auto &[given, target] :
             {std::pair(&entry.textColour, &format.textColour), std::pair(&entry.backColour, &format.backColour)}) {
            if (!*given)
                continue;
            const auto colour = wholeNumber(**given, 0, maxColour);
            if (!colour)
                return setError(error, damaged());
            *target = Colour(*colour);
        }
        table.setCellFormat(int(*row), int(*column), format);
    }

    if (!doc.hasMerges)
        return setError(error, damaged());
    std::vector<CellRange> merges;
    merges.reserve(doc.merges.size());
    for (const auto &corners : doc.merges) {
        if (corners.size() != 4)
            return setError(error, damaged());
        const auto startRow = wholeNumber(corners[0], 0, *rows - 1);
        const auto startColumn = wholeNumber(corners[1], 0, *columns - 1);
        // An end may not come before its start. When the start is already invalid, the lower bound
        // falls back to 0, and the check below refuses the merge anyway.
        const auto endRow = wholeNumber(corners[2], startRow.value_or(0), *rows - 1);
        const auto endColumn = wholeNumber(corners[3], startColumn.value_or(0), *columns - 1);
        if (!startRow || !startColumn || !endRow || !endColumn)
            return setError(error, damaged());
        merges.push_back({int(*startRow), int(*startColumn), int(*endRow), int(*endColumn)});
    }
    // A merge of one cell, or one overlapping another, is not something we write.
    if (!table.setMerges(std::move(merges)))
        return setError(error, damaged());
    return true;
}

} // namespace

bool saveToFile(const GridModel &grid, const QString &path, QString *error)
{
    // The old file stays whole until the new one is complete.
    if (!safefile::writeAtomically(path, documentText(grid)))
        return setError(error, QStringLiteral("表格文件未能完整写入"));
    return true;
}

// Each failure returns false with a message. The grid changes only at the end, through
// assignTable, once every check has passed.
bool loadFromFile(GridModel &grid, const QString &path, QString *error)
{
    // A device or a pipe is never a table file, and could be read without end.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return setError(error, notATableFile());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return setError(error, file.errorString());
    const std::optional<QByteArray> read = safefile::readAtMost(file, maxFileBytes);
    // When the read gives nothing, the file's own error text is reported if the device has an
    // error; otherwise the file counts as not a table file.
    if (!read)
        return setError(error, file.error() != QFileDevice::NoError ? file.errorString() : notATableFile());
    const QByteArray bytes = *read;
    file.close();

    // Text that is not UTF-8 is no JSON.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return setError(error, notATableFile());

    JsonReader reader(text);
    // The root value must be an object.
    if (!reader.nextIs(u'{'))
        return setError(error, notATableFile());
    TableDocument doc;
    readDocument(reader, doc);
    // Syntax faults and a missing or wrong format name give the same message. Both are checked
    // before the version and before any damage.
    if (!reader.finish() || doc.format != QLatin1String(formatName))
        return setError(error, notATableFile());
    const auto version = wholeNumber(doc.version, 1, INT_MAX);
    if (!version)
        return setError(error, damaged());
    // A newer version is refused before damage is considered, so values this reader does not know
    // are reported as a newer version, not as damage.
    if (*version > formatVersion)
        return setError(error, QStringLiteral("表格文件来自较新的版本，无法打开"));
    if (reader.isDamaged())
        return setError(error, damaged());

    // Built into a fresh table so that a failed load leaves grid unchanged.
    GridModel table;
    if (!readTable(doc, table, error))
        return false;
    grid.assignTable(table);
    return true;
}

} // namespace quorvel::tablefile
