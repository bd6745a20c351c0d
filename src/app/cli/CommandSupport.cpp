#include "app/cli/CommandSupport.h"

#include <ostream>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include "app/cli/CommandContext.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "db/Database.h"
#include "db/SheetSchema.h"

namespace quorvel::cli {

bool Invocation::isSet(const QString &option) const
{
    return parser.isSet(option);
}

QString Invocation::value(const QString &option) const
{
    return parser.value(option);
}

std::optional<QString> Invocation::optionalValue(const QString &option) const
{
    return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
}

void writeText(std::ostream &stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    stream.write(bytes.constData(), bytes.size());
}

int fail(std::ostream &err, const QString &message)
{
    writeText(err, QStringLiteral("quorvel: ") + message + QLatin1Char('\n'));
    return failed;
}

QString cannotOpenMessage(const Database &book, const QString &path)
{
    return openFailureMessage(book.lastOpenFailure(), path);
}

bool sheetExists(Database &db, const QString &name)
{
    // The program's own tables (the change history) are no sheets.
    if (!sheet::isValidName(name))
        return false;
    Recordset *found =
        db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
    const bool exists = found && !found->isEof();
    db.closeRecordset(found);
    return exists;
}

std::optional<QString> missingSheetOption(const Invocation &invocation)
{
    if (invocation.isSet(options::sheet.name))
        return std::nullopt;
    return QStringLiteral("--sheet NAME is required");
}

std::optional<QString> periodOptionError(const Invocation &invocation)
{
    for (const Option *part : {&options::year, &options::month, &options::day}) {
        if (invocation.isSet(part->name) && !numbers::isWholeNumberLiteral(invocation.value(part->name)))
            return QStringLiteral("--%1 must be a whole number").arg(part->name);
    }
    return std::nullopt;
}

std::optional<TableOutput> tableOutput(const Invocation &invocation, QString &message)
{
    const QString format = invocation.optionalValue(options::format.name).value_or(QStringLiteral("csv"));
    if (format != QStringLiteral("csv") && format != QStringLiteral("xlsx")) {
        message = QStringLiteral("--format must be csv or xlsx");
        return std::nullopt;
    }
    TableOutput output{format == QStringLiteral("xlsx"), invocation.optionalValue(options::output.name)};
    // A workbook is no text for a terminal or a pipe.
    if (output.xlsx && !output.file) {
        message = QStringLiteral("--format xlsx needs --output FILE");
        return std::nullopt;
    }
    return output;
}

std::optional<int> openSheetForWriting(Invocation &run, CommandContext &session)
{
    session.prompter.sink = [&run](const QString &message) {
        writeText(run.err, QStringLiteral("quorvel: ") + message + QLatin1Char('\n'));
    };
    if (!session.db.openDatabase(run.book, run.password))
        return fail(run.err, cannotOpenMessage(session.db, run.book));
    const QString sheetName = run.value(options::sheet.name);
    if (!sheetExists(session.db, sheetName))
        return fail(run.err, QStringLiteral("no sheet \"%1\" in %2").arg(sheetName, run.book));
    session.state.dbPath = run.book;
    session.state.sheetName = sheetName;
    return std::nullopt;
}

OutputFile::OutputFile(QString path) : m_path(std::move(path)) {}

OutputFile::~OutputFile()
{
    if (m_temporary) {
        m_stream.close();
        QFile::remove(*m_temporary);
    }
}

std::ostream *OutputFile::open(QString &reason)
{
    m_temporary = safefile::reserveBeside(m_path, &reason);
    if (!m_temporary)
        return nullptr;
    m_stream.open(QFile::encodeName(*m_temporary).toStdString(), std::ios::binary | std::ios::trunc);
    if (!m_stream) {
        reason = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(*m_temporary));
        return nullptr;
    }
    return &m_stream;
}

bool OutputFile::commit(QString &reason)
{
    m_stream.close();
    if (!m_stream) {
        reason = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(*m_temporary));
        return false;
    }
    if (!safefile::replaceWith(*m_temporary, m_path, &reason))
        return false;
    m_temporary.reset();
    return true;
}

} // namespace quorvel::cli
