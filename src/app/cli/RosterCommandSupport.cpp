/*
 * Holds the helpers shared by the roster commands. They read a date option, open the book for
 * writing, find the worker named by --name, end a command with an edit's outcome, and read the
 * fallback rates from kqbpz.ini. The commands shown check their options first, then call openBook,
 * then namedWorker where a worker is named, and end with finish.
 */
#include "app/cli/RosterCommandSupport.h"

#include <QDir>
#include <QFileInfo>

#include "app/cli/CommandSupport.h"
#include "config/IniFile.h"
#include "db/Database.h"
#include "platform/RunDirectory.h"
#include "wages/WageComputation.h"

namespace quorvel::cli::rosteroptions {

std::optional<QDate> dayOption(const Invocation &run, const Option &option, QString &message)
{
    // Cleared first, so an empty message after the call means the option was absent or valid.
    message.clear();
    if (!run.isSet(option.name))
        return std::nullopt;
    const QString text = run.value(option.name);
    // The text is trimmed first. fromString rejects days that do not exist, such as 2024-02-30.
    const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        message = QStringLiteral("--%1：日期无效：%2（须为 YYYY-MM-DD 形式的真实日期）").arg(option.name, text);
        return std::nullopt;
    }
    return day;
}

std::optional<int> openBook(Invocation &run, Database &db)
{
    // No mode is passed, unlike the ReadOnly opens of the reading commands.
    if (!db.openDatabase(run.book, run.password))
        return fail(run.err, cannotOpenMessage(db, run.book));
    return std::nullopt;
}

std::optional<roster::Worker> namedWorker(Invocation &run, Database &db, QString &message)
{
    const QString name = run.value(options::name.name).trimmed();
    if (name.isEmpty()) {
        message = QStringLiteral("请输入员工姓名（--name 姓名）");
        return std::nullopt;
    }
    const auto roster = roster::readRoster(db);
    if (!roster) {
        message = QStringLiteral("无法读取员工名册");
        // When the database gives a reason, it is added after a colon.
        const QString reason = db.lastFailureReason();
        if (!reason.isEmpty())
            message += QStringLiteral("：") + reason;
        return std::nullopt;
    }
    // A copy is returned, because the pointer points into a roster that is destroyed on return.
    if (const roster::Worker *worker = roster->workerByName(name))
        return *worker;
    message = QStringLiteral("员工名册中没有“%1”").arg(name);
    return std::nullopt;
}

int finish(Invocation &run, const roster::EditResult &result)
{
    if (!result.done())
        return fail(run.err, result.message);
    // A success also writes its message, on standard error.
    writeMessage(run.err, result.message);
    return 0;
}

std::optional<roster::AllRates> windowRates(const Invocation &run, QString &message)
{
    // With --data-dir, the directory is passed on as a two-word argument list, as on the command
    // line.
    const QString runDir = platform::runDirectory(
        run.isSet(options::dataDir.name) ? QStringList{QStringLiteral("--data-dir"), run.value(options::dataDir.name)}
                                         : QStringList());
    const QString iniPath = platform::pathIn(runDir, QStringLiteral("kqbpz.ini"));
    // A pipe or a device there would hang the read, or feed it without end.
    if (const QFileInfo info(iniPath); info.exists() && !info.isFile()) {
        message = QStringLiteral("kqbpz.ini 不是普通文件：%1").arg(QDir::toNativeSeparators(iniPath));
        return std::nullopt;
    }
    const IniFile ini(iniPath);
    const wages::RateTexts texts = wages::readRates(ini);
    if (const auto problem = wages::ratesProblem(texts)) {
        message = QStringLiteral("kqbpz.ini 中的") + *problem;
        return std::nullopt;
    }
    const wages::WageRates rates = wages::toRates(texts);
    // The last three items are set to 0 rather than taken from kqbpz.ini.
    return roster::AllRates{rates.regularRate,
                            rates.overtimeRate,
                            rates.pieceRate,
                            rates.piecesPerUnit,
                            rates.lateDeduction,
                            rates.absenceDeduction,
                            0,
                            0,
                            0};
}

} // namespace quorvel::cli::rosteroptions
