#include "db/SheetSchema.h"

#include <QStringList>

#include "db/ChangeHistory.h"
#include "db/Database.h"

namespace quorvel::sheet {

namespace {

QString columnName(const Column &column)
{
    return QString::fromUtf16(column.name);
}

bool isForbiddenCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:       // C0, C1, line feeds, tabs
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
        return true;
    default:
        return false;
    }
}

// The column with its type and the check that makes the sheet refuse what is not a value of
// that type; SQLite alone would store any text in any column.
QString columnDefinition(const Column &column)
{
    QString name = quoteIdentifier(columnName(column));
    // A number check that sees '8.5' as the number it becomes when stored, and refuses 'abc',
    // '' and '8,5' (typeof() sees the text before conversion and would refuse '8.5').
    const QString numberCheck = QStringLiteral(" CHECK(%1 IS NULL OR %1+0.0 = %1)").arg(name);
    switch (column.type) {
    case ColumnType::Counter:
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Text:
        return name + QStringLiteral(" VARCHAR(%1) CHECK(%2 IS NULL OR length(%2) <= %1)").arg(column.width).arg(name);
    case ColumnType::Double:
        return name + QStringLiteral(" DOUBLE") + numberCheck;
    case ColumnType::Single:
        return name + QStringLiteral(" REAL") + numberCheck;
    case ColumnType::Integer:
        return name + QStringLiteral(" INTEGER") + numberCheck;
    }
    return name;
}

} // namespace

bool isValidName(const QString &name)
{
    // A lone half of a surrogate pair would not survive the way into the file as UTF-8.
    if (name.isEmpty() || !name.isValidUtf16())
        return false;
    // The engine keeps names beginning with "sqlite_" for itself.
    if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive))
        return false;
    // The change history and the closed months live in tables of the program's own.
    if (history::isOwnTable(name))
        return false;
    const QList<uint> characters = name.toUcs4();
    if (characters.size() > maxNameLength)
        return false;
    for (const uint c : characters) {
        if (isForbiddenCharacter(c))
            return false;
    }
    return true;
}

bool isEditableColumn(const QString &name)
{
    // 姓名 to 请假天数: the record's own values, not its number nor the date numbers.
    for (size_t i = 1; i <= 8; ++i) {
        if (name == columnName(columns[i]))
            return true;
    }
    return false;
}

QString createStatement(const QString &sheetName)
{
    QStringList definitions;
    for (const Column &column : columns)
        definitions.append(columnDefinition(column));
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(sheetName) + QStringLiteral(" (") +
           definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList createIndexStatements(const QString &sheetName)
{
    const QString name = columnName(columns[1]);
    const QString year = columnName(columns[9]);
    const QString month = columnName(columns[10]);
    const QString day = columnName(columns[11]);
    // A day is found by its numbers, and the index carries the name as well: one employee's
    // record of one day, which the hours command looks up for every employee, is then found at
    // once instead of among all of that day's records.
    const QStringList indexes[] = {{name}, {year, month, day, name}};
    QStringList statements;
    for (const QStringList &indexColumns : indexes) {
        QStringList quoted;
        for (const QString &column : indexColumns)
            quoted.append(quoteIdentifier(column));
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS ") +
                          quoteIdentifier(sheetName + QStringLiteral("__") + indexColumns.join(u'_')) +
                          QStringLiteral(" ON ") + quoteIdentifier(sheetName) + QStringLiteral(" (") +
                          quoted.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return statements;
}

namespace {

constexpr char16_t outOfRangeSuffix[] = u"超出数值范围";

} // namespace

QString finiteValue(const QString &expression, const QString &column)
{
    QString literal = column;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QString::fromLatin1(finiteFunctionName) + QLatin1Char('(') + expression + QStringLiteral(", '") + literal +
           QStringLiteral("')");
}

QString outOfRangeMessage(const QString &field)
{
    return field + QString::fromUtf16(outOfRangeSuffix);
}

std::optional<QString> outOfRangeField(const QString &engineMessage)
{
    const QString suffix = QString::fromUtf16(outOfRangeSuffix);
    if (!engineMessage.endsWith(suffix))
        return std::nullopt;
    const QString field = engineMessage.left(engineMessage.size() - suffix.size());
    for (const Column &column : columns) {
        if (field == QString::fromUtf16(column.name))
            return field;
    }
    return std::nullopt;
}

} // namespace quorvel::sheet
