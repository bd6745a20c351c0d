#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "context/AppState.h"
#include "db/Database.h"
#include "db/SheetSchema.h"

namespace quorvel::test {

void ScriptedPrompter::inform(const QString &text, MessageIcon icon, const QString &title)
{
    messages.push_back({text, icon, title});
}

bool ScriptedPrompter::ask(const QString &text, MessageIcon icon, const QString &title, DefaultAnswer defaultAnswer)
{
    messages.push_back({text, icon, title, defaultAnswer});
    if (whileAsking)
        whileAsking(text);
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::inputText(const QString &prompt, const QString &title)
{
    messages.push_back({prompt, MessageIcon::None, title});
    if (inputs.empty())
        return std::nullopt;
    std::optional<QString> answer = std::move(inputs.front());
    inputs.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::chooseFile(FileDialogKind, const QString &title, const QString &,
                                                    const QString &)
{
    fileTitles.push_back(title);
    if (files.empty())
        return std::nullopt;
    std::optional<QString> answer = std::move(files.front());
    files.pop_front();
    return answer;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    for (const auto &m : messages)
        result << m.text;
    return result;
}

void ScriptedModals::askPassword(AppState &state)
{
    ++passwordPrompts;
    Login answer{true, {}};
    if (!logins.empty()) {
        answer = logins.front();
        logins.pop_front();
    }
    state.loginCancelled = answer.cancel;
    state.enteredPassword = Secret(answer.cancel ? QString() : answer.password);
}

void ScriptedModals::askNewSheet(AppState &state)
{
    ++newSheetPrompts;
    NewSheet answer;
    if (!newSheets.empty()) {
        answer = newSheets.front();
        newSheets.pop_front();
    }
    state.newSheetName = answer.name;
    if (!answer.name.isEmpty()) {
        state.newSheetPassword = Secret(answer.password);
        state.newSheetDbPath = answer.dbPath;
    }
}

std::optional<QString> MemoryCredentialStore::read(const QString &name)
{
    if (!m_available)
        return std::nullopt;
    auto it = entries.find(name);
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

bool MemoryCredentialStore::write(const QString &name, const QString &secret)
{
    if (!m_available)
        return false;
    entries[name] = secret;
    return true;
}

bool MemoryCredentialStore::remove(const QString &name)
{
    if (!m_available)
        return false;
    entries.erase(name);
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

namespace {

QString zipEntry(const QString &zip, const QString &entry)
{
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
         zip, entry});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput());
}

} // namespace

XlsxContent readXlsx(const QString &path)
{
    XlsxContent content;
    content.sheetXml = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    content.stylesXml = zipEntry(path, QStringLiteral("xl/styles.xml"));
    const QString sharedXml = zipEntry(path, QStringLiteral("xl/sharedStrings.xml"));
    QStringList shared;
    static const QRegularExpression item(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
    for (auto it = item.globalMatch(sharedXml); it.hasNext();) {
        QString text = it.next().captured(1);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        shared << text;
    }
    static const QRegularExpression cell(
        QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(?:/>|>(?:<v>([^<]*)</v>)?</c>)"));
    for (auto it = cell.globalMatch(content.sheetXml); it.hasNext();) {
        const auto m = it.next();
        const QString value = m.captured(3);
        if (value.isEmpty())
            content.cells[m.captured(1)] = QString();
        else if (m.captured(2).contains(QStringLiteral("t=\"s\"")))
            content.cells[m.captured(1)] = QStringLiteral("s:") + shared.value(value.toInt());
        else
            content.cells[m.captured(1)] = QStringLiteral("n:") + value;
    }
    static const QRegularExpression merge(QStringLiteral("<mergeCell ref=\"([A-Z0-9:]+)\"/>"));
    for (auto it = merge.globalMatch(content.sheetXml); it.hasNext();)
        content.merges << it.next().captured(1);
    return content;
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

namespace {

void prepareCommand(QProcess &process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUORVEL_DATA_DIR"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // a command needs no display at all
    process.setProcessEnvironment(env);
}

} // namespace

bool ScriptedModals::askReadOnly(const QString &question)
{
    questions << question;
    if (readOnlyAnswers.empty())
        return false;
    const bool answer = readOnlyAnswers.front();
    readOnlyAnswers.pop_front();
    return answer;
}

std::optional<Secret> ScriptedModals::askCopyPassword(const QString &prompt)
{
    questions << prompt;
    if (copyPasswords.empty())
        return std::nullopt;
    std::optional<QString> answer = std::move(copyPasswords.front());
    copyPasswords.pop_front();
    return answer ? std::optional<Secret>(Secret(*answer)) : std::nullopt;
}

ProgramRun finishQuorvel(QProcess &process)
{
    ProgramRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runQuorvel(const QStringList &arguments, const QByteArray &input, const std::function<void()> &childSetup)
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    prepareCommand(process);
    process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
    process.write(input);
    process.closeWriteChannel();
    return finishQuorvel(process);
}

std::unique_ptr<QProcess> startQuorvel(const QStringList &arguments, const QByteArray &input)
{
    auto process = std::make_unique<QProcess>();
    prepareCommand(*process);
    process->start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
    process->write(input);
    process->closeWriteChannel();
    return process;
}

ProgramRun runSqlcipher(const QString &book, const QString &password, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlcipher"), {QStringLiteral("-bail"), book});
    QString script = QStringLiteral(".output /dev/null\n");
    if (!password.isEmpty())
        script += QStringLiteral("PRAGMA key = '%1';\n").arg(password);
    script += QStringLiteral(".output stdout\n") + sql + QLatin1Char('\n');
    process.write(script.toUtf8());
    process.closeWriteChannel();
    return finishQuorvel(process);
}

std::optional<QStringList> namesInCopy(const QString &path, const QString &password)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QStringList unreadable{QStringLiteral("<unreadable>")};
    if (!password.isEmpty() && readAll(path).startsWith("SQLite format 3")) {
        ADD_FAILURE() << path.toStdString() << " is plaintext";
        return unreadable;
    }
    Database copy;
    if (!copy.openDatabase(path, password, Database::OpenMode::ReadOnly)) {
        ADD_FAILURE() << path.toStdString() << " does not open: " << copy.lastError().toStdString();
        return unreadable;
    }
    Recordset *check = copy.query(QStringLiteral("PRAGMA quick_check"));
    const QString verdict = check ? check->readText(1) : copy.lastError();
    copy.closeRecordset(check);
    if (verdict != QStringLiteral("ok")) {
        ADD_FAILURE() << path.toStdString() << ": " << verdict.toStdString();
        return unreadable;
    }
    Recordset *sheet =
        copy.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                  "ORDER BY rowid LIMIT 1"));
    const QString sheetName = sheet ? sheet->readText(1) : QString();
    copy.closeRecordset(sheet);
    Recordset *rows = copy.query(QStringLiteral("SELECT 姓名 FROM %1 ORDER BY ID").arg(quoteIdentifier(sheetName)));
    if (!rows) {
        ADD_FAILURE() << path.toStdString() << ": " << copy.lastError().toStdString();
        return unreadable;
    }
    QStringList names;
    for (; !rows->isEof(); rows->moveNext())
        names << rows->readText(1);
    copy.closeRecordset(rows);
    return names;
}

bool damageMiddle(const QString &path)
{
    QByteArray bytes = readAll(path);
    if (bytes.size() < 1024 * 10)
        return false;
    const qsizetype from = bytes.size() * 2 / 5;
    const qsizetype to = bytes.size() * 3 / 5;
    for (qsizetype i = from; i < to; ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i & 0xFF));
    return writeAll(path, bytes);
}

bool makeOldFormatBook(const QString &path, const QString &password, const QString &sheet, const QString &name)
{
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    const QByteArray key = password.toUtf8();
    const QByteArray create = sheet::createStatement(sheet).toUtf8();
    const QByteArray insert = (QStringLiteral("INSERT INTO ") + quoteIdentifier(sheet) +
                               QStringLiteral(" (姓名, 日期, 正班工时, 年, 月, 日) VALUES ('") + name +
                               QStringLiteral("', '2026年1月2日', 8, 2026, 1, 2)"))
                                  .toUtf8();
    bool made =
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_key(db, key.constData(), static_cast<int>(key.size())) == SQLITE_OK;
    for (const char *sql :
         {"PRAGMA cipher_compatibility = 3", create.constData(), insert.constData(), "PRAGMA user_version = 7"})
        made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    return sqlite3_close(db) == SQLITE_OK && made;
}

std::optional<QStringList> pdfPages(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitStatus() != QProcess::NormalExit ||
        pdftotext.exitCode() != 0)
        return std::nullopt;
    // pdftotext ends every page with a form feed.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace quorvel::test
