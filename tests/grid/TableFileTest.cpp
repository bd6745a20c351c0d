/*
 * Tests saving a GridModel to a table file and loading it back: a full round trip, exact texts,
 * JSON in other layouts, lone surrogate escapes, a long list of malformed files and saves made to
 * fail. snapshot turns every property a table file carries into one QJsonObject, so two grids
 * compare with a single EXPECT_EQ, and buildSample gives each of those properties a non-default
 * value. Refused loads must leave the target grid as snapshot saw it before; failed saves must
 * leave the old file's bytes and no other file in its folder. The disk-full case lowers the
 * process file size limit through POSIX getrlimit and setrlimit, with SIGXFSZ ignored.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "grid/GridModel.h"
#include "grid/TableFile.h"

using namespace quorvel;

namespace {

// Everything a table file carries, for comparing two grids.
QJsonObject snapshot(const GridModel &grid)
{
    // Texts in row-major order, so a difference in any cell or in the counts changes the array.
    QJsonArray cells;
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            cells.append(grid.getCell(r, c));
    QJsonArray widths;
    for (int c = 0; c < grid.columnCount(); ++c)
        widths.append(grid.columnWidth(c));
    QJsonArray formats;
    for (const auto &[place, format] : grid.cellFormats())
        formats.append(QJsonArray{place.first, place.second, format.fontSize.value_or(-1), format.fontStyle,
                                  qint64(format.textColour.value_or(0x7FFFFFFF)),
                                  qint64(format.backColour.value_or(0x7FFFFFFF))});
    QJsonArray merges;
    for (const CellRange &m : grid.merges())
        merges.append(QJsonArray{m.startRow, m.startColumn, m.endRow, m.endColumn});
    return QJsonObject{
        {QStringLiteral("rows"), grid.rowCount()},
        {QStringLiteral("columns"), grid.columnCount()},
        {QStringLiteral("headerRows"), grid.headerRowCount()},
        {QStringLiteral("headerColumns"), grid.headerColumnCount()},
        {QStringLiteral("rowHeight"), grid.rowHeight()},
        {QStringLiteral("lineWidth"), grid.gridLineWidth()},
        {QStringLiteral("colours"), QJsonArray{qint64(grid.gridLineColour()), qint64(grid.gridBackColour()),
                                               qint64(grid.gridTextColour()), qint64(grid.headerBackColour())}},
        {QStringLiteral("cells"), cells},
        {QStringLiteral("widths"), widths},
        {QStringLiteral("formats"), formats},
        {QStringLiteral("merges"), merges}};
}

void buildSample(GridModel &grid)
{
    grid.setColumnCount(5);
    grid.setRowCount(6);
    // With no header row, row 0 is stored and loaded like any body row.
    grid.setHeaderRowCount(0);
    grid.setRowHeight(28);
    grid.setColumnWidth(2, 130);
    // A zero column width must survive the round trip.
    grid.setColumnWidth(4, 0);
    grid.setCell(0, 0, QStringLiteral("编号"));
    grid.setCell(0, 1, QStringLiteral("姓名"));
    grid.setCell(2, 1, QStringLiteral("张三"));
    // Quotes, a newline and a backslash, which all need escaping in JSON.
    grid.setCell(2, 4, QStringLiteral("\"quoted\"\n\\"));
    grid.setCell(5, 3, QStringLiteral("8.5"));
    grid.setFontSize({1, 1, 2, 2}, 18);
    grid.setFontStyle({2, 2, 2, 2}, Bold | StrikeOut);
    grid.setTextColour({3, 0, 3, 0}, 0x0000FF);
    // The largest 32-bit colour, kept exact only because snapshot widens colours.
    grid.setBackColour({4, 4, 4, 4}, 0xFFFFFFFF);
    grid.mergeCells({1, 3, 2, 4});
    grid.mergeCells({4, 0, 5, 1});
    grid.setGridLineColour(0x102030);
    grid.setGridBackColour(0x405060);
    grid.setGridTextColour(0x708090);
    grid.setHeaderBackColour(0xA0B0C0);
    grid.setGridLineWidth(3);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT here ends only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(TableFileTest, RoundTripKeepsEverything)
{
    QTemporaryDir dir;
    // A non-ASCII file name, so the path must reach the file system intact.
    const QString path = dir.filePath(QStringLiteral("表.kqb"));
    GridModel saved;
    buildSample(saved);
    QString error;
    ASSERT_TRUE(tablefile::saveToFile(saved, path, &error)) << error.toStdString();

    GridModel loaded;
    // Content and focus that the load must replace; the focus is expected to stay at 0 afterwards.
    loaded.setCell(0, 0, QStringLiteral("old"));
    loaded.setFocus(0, 0);
    ASSERT_TRUE(tablefile::loadFromFile(loaded, path, &error)) << error.toStdString();
    EXPECT_EQ(snapshot(loaded), snapshot(saved));
    EXPECT_EQ(loaded.focusRow(), 0);
}

// A file this large could not be a table this program made; it is refused before it is read.
TEST(TableFileTest, AFileLargerThanAnyTableIsRefusedUnread)
{
    QTemporaryDir dir;
    QFile huge(dir.filePath(QStringLiteral("huge.kqb")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // resize makes the file maxFileBytes + 1 long without writing data, so the refusal must come
    // from the size alone.
    ASSERT_TRUE(huge.resize(tablefile::maxFileBytes + 1)); // sparse: nothing is written
    huge.close();

    GridModel grid;
    grid.setCell(0, 0, QStringLiteral("keep"));
    QString error;
    EXPECT_FALSE(tablefile::loadFromFile(grid, huge.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    // The refused load leaves the grid's existing text in place.
    EXPECT_EQ(grid.getCell(0, 0), QStringLiteral("keep"));
}

// A table with tens of thousands of merges (a month sheet formatted by hand) loads whole; the
// merges are checked against each other in one pass over the cells they cover.
TEST(TableFileTest, ManyMergesComeBackInTheirOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merges.kqb"));
    GridModel saved;
    saved.setRowCount(400);
    saved.setColumnCount(200);
    std::vector<CellRange> merges;
    // 400 rows of 100 side-by-side pairs, columns 0-1 up to 198-199: 40,000 merges, none
    // overlapping.
    for (int row = 0; row < 400; ++row) {
        for (int column = 0; column + 1 < 200; column += 2)
            merges.push_back({row, column, row, column + 1});
    }
    // setMerges reports failure instead of throwing, so its result is checked before saving.
    ASSERT_TRUE(saved.setMerges(merges));
    QString error;
    ASSERT_TRUE(tablefile::saveToFile(saved, path, &error)) << error.toStdString();

    GridModel loaded;
    ASSERT_TRUE(tablefile::loadFromFile(loaded, path, &error)) << error.toStdString();
    // The loaded merges must keep the saved order, not just the same set.
    EXPECT_EQ(loaded.merges(), merges);
    EXPECT_EQ(loaded.merges().size(), 40'000U);
}

// A device without end is no table file, and reading it stops at the size limit.
TEST(TableFileTest, ADeviceWithoutEndIsRefused)
{
    GridModel grid;
    grid.setCell(0, 0, QStringLiteral("keep"));
    QString error;
    // /dev/zero reads zero bytes without end, so the load must stop at its limit, fail with a
    // message and keep the grid as it was.
    EXPECT_FALSE(tablefile::loadFromFile(grid, QStringLiteral("/dev/zero"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(grid.getCell(0, 0), QStringLiteral("keep"));
}

TEST(TableFileTest, TextsComeBackExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.kqb"));
    // Tab and carriage return, the control characters 0x01, 0x1F and 0x7F, quote, backslash and
    // slash, a character outside the Basic Multilingual Plane, and accented letters.
    const QStringList texts{
        QStringLiteral("张三"),
        QStringLiteral("tab\there, return\rthere"),
        QString(QChar(u'\x01')) + QChar(u'\x1f') + QChar(u'\x7f'),
        QStringLiteral("\"\\/"),
        QString::fromUtf16(u"\U0001F600 é ß"),
        QStringLiteral("2012年11月9日"),
    };
    GridModel saved;
    saved.setColumnCount(int(texts.size()));
    saved.setRowCount(2);
    for (int c = 0; c < texts.size(); ++c)
        saved.setCell(1, c, texts.at(c));
    ASSERT_TRUE(tablefile::saveToFile(saved, path));

    GridModel loaded;
    ASSERT_TRUE(tablefile::loadFromFile(loaded, path));
    for (int c = 0; c < texts.size(); ++c)
        EXPECT_EQ(loaded.getCell(1, c), texts.at(c)) << c;
}

// Files written by other JSON writers: indented, keys in another order, escaped characters,
// keys this version does not know.
TEST(TableFileTest, ReadsTheSameTableInAnyJsonForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.kqb"));
    GridModel sample;
    buildSample(sample);
    ASSERT_TRUE(tablefile::saveToFile(sample, path));
    // An unknown key holding nested arrays, an object, a number, a boolean and null must be
    // ignored.
    QJsonObject root = QJsonDocument::fromJson(readAll(path)).object();
    root.insert(QStringLiteral("comment"),
                QJsonArray{QJsonObject{{QStringLiteral("a"), QJsonArray{1.5, true, QJsonValue()}}}});
    QByteArray indented = QJsonDocument(root).toJson(QJsonDocument::Indented);
    indented.replace("\"张三\"", "\"\\u5F20\\u4e09\"");
    writeAll(path, indented);

    GridModel loaded;
    QString error;
    ASSERT_TRUE(tablefile::loadFromFile(loaded, path, &error)) << error.toStdString();
    EXPECT_EQ(snapshot(loaded), snapshot(sample));
}

// A text may hold a surrogate escape without its other half; it reads as the replacement
// character, as saving writes such a text, so the table saves as it loaded.
TEST(TableFileTest, LoneSurrogateEscapesReadAsReplacementCharacters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("surrogates.kqb"));
    GridModel sample;
    sample.setColumnCount(3);
    sample.setRowCount(2);
    sample.setCell(1, 0, QStringLiteral("high"));
    sample.setCell(1, 1, QStringLiteral("low"));
    sample.setCell(1, 2, QStringLiteral("pair"));
    // Plain placeholder texts are saved first and then swapped in the raw bytes for escapes JSON
    // writers would not produce themselves.
    ASSERT_TRUE(tablefile::saveToFile(sample, path));
    QByteArray text = readAll(path);
    // A high surrogate followed by a plain letter, a low surrogate on its own, and a valid pair.
    text.replace("\"high\"", "\"\\ud83dx\"");
    text.replace("\"low\"", "\"\\ude00\"");
    text.replace("\"pair\"", "\"\\ud83d\\ude00\"");
    writeAll(path, text);

    GridModel loaded;
    ASSERT_TRUE(tablefile::loadFromFile(loaded, path));
    EXPECT_EQ(loaded.getCell(1, 0), QString(QChar::ReplacementCharacter) + u'x');
    EXPECT_EQ(loaded.getCell(1, 1), QString(QChar::ReplacementCharacter));
    EXPECT_EQ(loaded.getCell(1, 2), QString::fromUtf16(u"\U0001F600"));

    // Saving the loaded grid and loading it again must give the same snapshot.
    ASSERT_TRUE(tablefile::saveToFile(loaded, path));
    GridModel again;
    ASSERT_TRUE(tablefile::loadFromFile(again, path));
    EXPECT_EQ(snapshot(again), snapshot(loaded));
}

namespace {

// One malformed-file case: a name for the test output and a function that spoils a good file's
// bytes.
struct BrokenCase
{
    const char *name;
    // Turns the bytes of a good file into a broken one.
    std::function<QByteArray(const QByteArray &good)> spoil;
};

void PrintTo(const BrokenCase &c, std::ostream *os)
{
    *os << c.name;
}

// Parses the good file, applies the edit and writes the object back as well-formed JSON, so the
// load must refuse it for its table content, not for its syntax.
QByteArray edited(const QByteArray &good, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject root = QJsonDocument::fromJson(good).object();
    edit(root);
    return QJsonDocument(root).toJson();
}

// insert replaces an existing key, so this swaps one top-level value of the good file.
QByteArray withValue(const QByteArray &good, const QString &key, const QJsonValue &value)
{
    return edited(good, [&](QJsonObject &root) { root.insert(key, value); });
}

class BrokenTableFileTest : public testing::TestWithParam<BrokenCase>
{
};

} // namespace

TEST_P(BrokenTableFileTest, IsRefusedAndTheGridStaysAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.kqb"));
    GridModel sample;
    buildSample(sample);
    ASSERT_TRUE(tablefile::saveToFile(sample, path));
    // The spoiled bytes overwrite the good file at the same path.
    writeAll(path, GetParam().spoil(readAll(path)));

    GridModel grid;
    grid.setColumnCount(3);
    grid.setRowCount(3);
    grid.setCell(1, 1, QStringLiteral("keep"));
    grid.setBackColour({1, 1, 1, 1}, 0x00FF00);
    grid.mergeCells({0, 1, 0, 2});
    // The grid's own text, format and merge are recorded first, so a load that applied only part
    // of a file would show in the comparison.
    const QJsonObject before = snapshot(grid);

    QString error;
    EXPECT_FALSE(tablefile::loadFromFile(grid, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(snapshot(grid), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenTableFileTest,
    testing::Values(
        BrokenCase{"truncated", [](const QByteArray &good) { return good.left(good.size() / 2); }},
        BrokenCase{"notJson", [](const QByteArray &) { return QByteArray("name,hours\n张三,8\n"); }},
        BrokenCase{"empty", [](const QByteArray &) { return QByteArray(); }},
        BrokenCase{"trailingText", [](const QByteArray &good) { return good + "x"; }},
        BrokenCase{"trailingComma",
                   [](const QByteArray &good) {
                       QByteArray bad = good;
                       // Puts a comma before the last closing brace, after the last member.
                       return bad.insert(bad.lastIndexOf('}'), ",");
                   }},
        BrokenCase{"notUtf8",
                   [](const QByteArray &good) {
                       QByteArray bad = good;
                       // Bytes that are not valid UTF-8 in place of a title.
                       return bad.replace("姓名", "\xff\xfe");
                   }},
        BrokenCase{"lineBreakInsideText",
                   [](const QByteArray &good) {
                       QByteArray bad = good;
                       // A raw line break inside a JSON string, which JSON does not allow.
                       return bad.replace("张三", "张\n三");
                   }},
        BrokenCase{"unknownEscape",
                   [](const QByteArray &good) {
                       QByteArray bad = good;
                       // \x is not a JSON escape.
                       return bad.replace("张三", "张\\x三");
                   }},
        BrokenCase{"nestedTooDeep",
                   [](const QByteArray &good) {
                       QByteArray bad = good;
                       // 200 nested arrays under an unknown key: unknown keys are otherwise
                       // ignored, yet this depth is refused.
                       return bad.insert(1, "\"deep\":" + QByteArray(200, '[') + QByteArray(200, ']') + ",");
                   }},
        BrokenCase{
            "wrongFormatName",
            [](const QByteArray &good) { return withValue(good, QStringLiteral("format"), QStringLiteral("other")); }},
        BrokenCase{"newerVersion",
                   [](const QByteArray &good) { return withValue(good, QStringLiteral("version"), 2); }},
        BrokenCase{
            "countAsText",
            [](const QByteArray &good) { return withValue(good, QStringLiteral("rowCount"), QStringLiteral("6")); }},
        BrokenCase{"tooManyRows",
                   [](const QByteArray &good) { return withValue(good, QStringLiteral("rowCount"), 2'000'001); }},
        BrokenCase{"tooManyCellsInAll",
                   [](const QByteArray &good) {
                       // 2,000,000 rows and 100 columns pass alone, as tooManyRows and
                       // tooManyColumns show one more than each is refused, and the widths match
                       // the 100 columns, so only their product is at fault.
                       return edited(good, [](QJsonObject &root) {
                           QJsonArray widths;
                           for (int i = 0; i < 100; ++i)
                               widths.append(64);
                           root.insert(QStringLiteral("rowCount"), 2'000'000);
                           root.insert(QStringLiteral("columnCount"), 100);
                           root.insert(QStringLiteral("columnWidths"), widths);
                       });
                   }},
        BrokenCase{"tooManyColumns",
                   [](const QByteArray &good) { return withValue(good, QStringLiteral("columnCount"), 10'001); }},
        BrokenCase{"missingWidths",
                   [](const QByteArray &good) {
                       // Without columnWidths the file is refused.
                       return edited(good, [](QJsonObject &root) { root.remove(QStringLiteral("columnWidths")); });
                   }},
        BrokenCase{"cellRowOutOfRange",
                   [](const QByteArray &good) {
                       // Each cells entry is a row number and that row's texts; row 6 is past the
                       // sample's rows 0 to 5.
                       return withValue(good, QStringLiteral("cells"),
                                        QJsonArray{QJsonArray{6, QJsonArray{QStringLiteral("x")}}});
                   }},
        BrokenCase{"tooManyCellsInARow",
                   [](const QByteArray &good) {
                       QJsonArray texts;
                       for (int i = 0; i < 6; ++i)
                           texts.append(QStringLiteral("x"));
                       // Six texts for the sample's five columns.
                       return withValue(good, QStringLiteral("cells"), QJsonArray{QJsonArray{1, texts}});
                   }},
        BrokenCase{"cellTextNotAString",
                   [](const QByteArray &good) {
                       return withValue(good, QStringLiteral("cells"), QJsonArray{QJsonArray{1, QJsonArray{7}}});
                   }},
        BrokenCase{"formatOutsideTheGrid",
                   [](const QByteArray &good) {
                       // Column 5 is past the sample's columns 0 to 4.
                       return withValue(good, QStringLiteral("formats"),
                                        QJsonArray{QJsonObject{{QStringLiteral("row"), 1},
                                                               {QStringLiteral("column"), 5},
                                                               {QStringLiteral("fontStyle"), 1}}});
                   }},
        BrokenCase{"mergeOutsideTheGrid",
                   [](const QByteArray &good) {
                       // The merge ends at row 6, past the last row 5.
                       return withValue(good, QStringLiteral("merges"), QJsonArray{QJsonArray{4, 0, 6, 1}});
                   }},
        BrokenCase{"overlappingMerges",
                   [](const QByteArray &good) {
                       // The two merges share cell (1,1).
                       return withValue(good, QStringLiteral("merges"),
                                        QJsonArray{QJsonArray{0, 0, 1, 1}, QJsonArray{1, 1, 2, 2}});
                   }},
        BrokenCase{"mergeOfOneCell",
                   [](const QByteArray &good) {
                       return withValue(good, QStringLiteral("merges"), QJsonArray{QJsonArray{1, 1, 1, 1}});
                   }},
        BrokenCase{"overlapBetweenFirstAndLastMerge",
                   [](const QByteArray &good) {
                       // The third merge overlaps the first at (1,0) but not the second one just
                       // before it, so checking a merge only against its neighbour would pass this
                       // file.
                       return withValue(
                           good, QStringLiteral("merges"),
                           QJsonArray{QJsonArray{0, 0, 1, 0}, QJsonArray{2, 1, 3, 1}, QJsonArray{1, 0, 2, 0}});
                   }},
        BrokenCase{"colourNegative",
                   [](const QByteArray &good) {
                       return edited(good, [](QJsonObject &root) {
                           QJsonObject colours = root.value(QStringLiteral("colours")).toObject();
                           // A negative colour is refused.
                           colours.insert(QStringLiteral("line"), -1);
                           root.insert(QStringLiteral("colours"), colours);
                       });
                   }}),
    [](const testing::TestParamInfo<BrokenCase> &info) { return std::string(info.param.name); });

namespace {

// Ways to make a write fail; each returns false when it cannot be set up here.
struct WriteBlock
{
    const char *name;
    std::function<bool(const QString &folder)> block;
    std::function<void(const QString &folder)> unblock;
};

void PrintTo(const WriteBlock &c, std::ostream *os)
{
    *os << c.name;
}

class FailedSaveTest : public testing::TestWithParam<WriteBlock>
{
};

// The limit the diskFull block replaces, kept here because its block and unblock lambdas capture
// nothing.
rlimit savedFileSizeLimit;

} // namespace

TEST_P(FailedSaveTest, FailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tables"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file that a failed save must leave as it is.
    const QString path = QDir(folder).filePath(QStringLiteral("old.kqb"));
    GridModel small;
    small.setCell(0, 0, QStringLiteral("old"));
    ASSERT_TRUE(tablefile::saveToFile(small, path));
    const QByteArray old = readAll(path);

    GridModel bigger;
    buildSample(bigger);
    // A 5000-character text makes the new file far larger than the 256-byte limit diskFull sets.
    bigger.setCell(3, 3, QString(5000, QLatin1Char('y')));
    if (!GetParam().block(folder))
        GTEST_SKIP() << "this write cannot be made to fail here";
    QString error;
    const bool saved = tablefile::saveToFile(bigger, path, &error);
    // The block is undone straight after the save, so the following reads and the removal of the
    // temporary folder run without it.
    GetParam().unblock(folder);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), old);
    // Only the old file remains: a failed save leaves no partial or temporary file in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("old.kqb")});
}

INSTANTIATE_TEST_SUITE_P(Blocks, FailedSaveTest,
                         testing::Values(WriteBlock{"readOnlyFolder",
                                                    [](const QString &folder) {
                                                        // Owner read and search only, so no file can be
                                                        // created in the folder.
                                                        QFile::setPermissions(folder,
                                                                              QFile::ReadOwner | QFile::ExeOwner);
                                                        // The superuser writes into read-only folders anyway.
                                                        QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
                                                        // If the probe cannot be created the block works; if
                                                        // it can, the probe is removed and the case is
                                                        // skipped.
                                                        if (!probe.open(QIODevice::WriteOnly))
                                                            return true;
                                                        probe.remove();
                                                        return false;
                                                    },
                                                    [](const QString &folder) {
                                                        QFile::setPermissions(folder, QFile::ReadOwner |
                                                                                          QFile::WriteOwner |
                                                                                          QFile::ExeOwner);
                                                    }},
                                         // A full disk, as far as this process can tell: writes past a few bytes fail.
                                         WriteBlock{"diskFull",
                                                    [](const QString &) {
                                                        // With SIGXFSZ ignored, a write past the limit fails
                                                        // with an error instead of ending the process.
                                                        std::signal(SIGXFSZ, SIG_IGN);
                                                        getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
                                                        rlimit limit = savedFileSizeLimit;
                                                        // Only the soft limit drops to 256 bytes; the hard
                                                        // limit stays, so unblock can raise it back.
                                                        limit.rlim_cur = 256;
                                                        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
                                                    },
                                                    [](const QString &) {
                                                        // Restores the saved limit and the default SIGXFSZ
                                                        // handling for the tests that follow.
                                                        setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
                                                        std::signal(SIGXFSZ, SIG_DFL);
                                                    }}),
                         [](const testing::TestParamInfo<WriteBlock> &info) { return std::string(info.param.name); });
