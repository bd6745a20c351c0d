#include "app/cli/CommandSupport.h"

#include <ostream>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include "app/cli/CommandContext.h"
#include "common/Logging.h"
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

void writeMessage(std::ostream &err, const QString &message)
{
    // One line, so that a script or a cron mail reads one message per run.
    QString line = message.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    writeText(err, QStringLiteral("quorvel: ") + line + QLatin1Char('\n'));
    err.flush();
}

int fail(std::ostream &err, const QString &message)
{
    writeMessage(err, message);
    return failed;
}

QString outputFailedMessage()
{
    return QStringLiteral("无法写入标准输出，输出不完整");
}

int exportFailed(std::ostream &err, const QString &file, const QString &reason)
{
    qCWarning(lcApp).noquote() << "cannot write" << QDir::toNativeSeparators(file) << "-" << reason;
    return fail(err, QStringLiteral("导出失败：无法写入 %1").arg(QDir::toNativeSeparators(file)));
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
    return db.hasTable(name).value_or(false);
}

QString noSheetMessage(const QString &sheetName, const QString &book)
{
    return QStringLiteral("考勤数据库中没有考勤表“%1”：%2").arg(sheetName, QDir::toNativeSeparators(book));
}

std::optional<QString> missingSheetOption(const Invocation &invocation)
{
    if (invocation.isSet(options::sheet.name))
        return std::nullopt;
    return QStringLiteral("缺少 --sheet 考勤表");
}

std::optional<QString> periodOptionError(const Invocation &invocation)
{
    // A period no record can have would print an empty table as if all were well.
    const struct
    {
        const Option &option;
        const char16_t *what;
        qint64 last;
    } parts[] = {{options::year, u"年份", 9999}, {options::month, u"月份", 12}, {options::day, u"日", 31}};
    for (const auto &part : parts) {
        if (!invocation.isSet(part.option.name))
            continue;
        const QString text = invocation.value(part.option.name);
        const auto number = numbers::typedWholeNumber(text);
        if (!numbers::isWholeNumberLiteral(text) || !number || *number < 1 || *number > part.last)
            return QStringLiteral("--%1 须为1到%2的%3：%4")
                .arg(part.option.name)
                .arg(part.last)
                .arg(QString::fromUtf16(part.what), text);
    }
    return std::nullopt;
}

std::optional<QDate> dateOption(const Invocation &invocation, QString &message)
{
    if (!invocation.isSet(options::date.name)) {
        message = QStringLiteral("缺少 --date YYYY-MM-DD");
        return std::nullopt;
    }
    const QString text = invocation.value(options::date.name);
    const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        message = QStringLiteral("日期无效：%1（须为 YYYY-MM-DD 形式的真实日期）").arg(text);
        return std::nullopt;
    }
    return day;
}

std::optional<QString> valueOptionError(const Invocation &invocation, const QList<Option> &valueOptions)
{
    for (const Option &option : valueOptions) {
        if (!invocation.isSet(option.name))
            continue;
        const QString text = invocation.value(option.name);
        if (!numbers::isNumberLiteral(text))
            return QStringLiteral("--%1：%2须为数字：%3").arg(option.name, option.valueName, text);
        if (!numbers::typedNumber(text))
            return QStringLiteral("--%1：%2超出数值范围：%3").arg(option.name, option.valueName, text);
    }
    return std::nullopt;
}

std::optional<TableOutput> tableOutput(const Invocation &invocation, QString &message)
{
    const QString format = invocation.optionalValue(options::format.name).value_or(QStringLiteral("csv"));
    if (format != QStringLiteral("csv") && format != QStringLiteral("xlsx")) {
        message = QStringLiteral("--format 须为 csv 或 xlsx");
        return std::nullopt;
    }
    TableOutput output{format == QStringLiteral("xlsx"), invocation.optionalValue(options::output.name)};
    // A workbook is no text for a terminal or a pipe.
    if (output.xlsx && !output.file) {
        message = QStringLiteral("--format xlsx 须与 --output 文件 同用");
        return std::nullopt;
    }
    return output;
}

std::optional<int> openSheetForWriting(Invocation &run, CommandContext &session)
{
    session.prompter.sink = [&run](const QString &message) { writeMessage(run.err, message); };
    if (!session.db.openDatabase(run.book, run.password))
        return fail(run.err, cannotOpenMessage(session.db, run.book));
    const QString sheetName = run.value(options::sheet.name);
    if (!sheetExists(session.db, sheetName))
        return fail(run.err, noSheetMessage(sheetName, run.book));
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
