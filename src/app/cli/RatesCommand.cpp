/*
 * Sets or lists the roster's wage rate sets. With --list it prints every rate set as CSV.
 * Otherwise exactly one of --employee or --team picks the owner, --from gives the first day, and
 * the positional key=value text gives the items. roster::addRateSet stores the set, using
 * kqbpz.ini's rates as the fallback. Every option check runs before the book is opened for
 * writing.
 */
#include <algorithm>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "app/cli/RosterCommandSupport.h"
#include "common/Numbers.h"
#include "db/Database.h"
#include "roster/RosterEdit.h"

namespace quorvel::cli {
namespace {

using roster::RateItem;

const Option employee{QStringLiteral("employee"), QStringLiteral("姓名")};
const Option teamOption{QStringLiteral("team"), QStringLiteral("班组")};
const Option from{QStringLiteral("from"), QStringLiteral("YYYY-MM-DD")};
const Option list{QStringLiteral("list"), QString()};

// "zhenban=22,jiaban=33": the items given; nothing, with the message, for an unknown key or a
// value that is no number.
std::optional<roster::GivenRates> parsePairs(const QString &text, QString &message)
{
    // One optional per rate item, all empty at first. An item stays empty unless a pair names it.
    roster::GivenRates given{};
    QStringList keys;
    // keys is filled in RateItem order, so a key's position in keys is also its index into given.
    for (int i = 0; i < roster::rateItemCount; ++i)
        keys.append(QString::fromUtf16(roster::rateKey(static_cast<RateItem>(i))));
    // The text is passed through numbers::toHalfWidth before splitting. Empty pieces, such as one
    // after a trailing comma, are dropped.
    for (const QString &pair : numbers::toHalfWidth(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).trimmed();
        // A piece without '=' uses the whole piece as the key and an empty value. For example,
        // "jiaban" alone gives key jiaban and an empty value, which then fails as no number.
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1).trimmed();
        qsizetype index = -1;
        // Keys match without regard to case, and the first match ends the search.
        for (qsizetype i = 0; i < keys.size() && index < 0; ++i) {
            if (keys[i].compare(key, Qt::CaseInsensitive) == 0)
                index = i;
        }
        if (index < 0) {
            message = QStringLiteral("未知的工资标准“%1”（可用：%2）").arg(key, keys.join(QStringLiteral("、")));
            return std::nullopt;
        }
        const QString title = QString::fromUtf16(roster::rateTitle(static_cast<RateItem>(index)));
        // A literal that typedNumber cannot represent also yields nothing, and gets the same
        // message.
        const auto number = numbers::isNumberLiteral(value) ? numbers::typedNumber(value) : std::nullopt;
        if (!number) {
            message = QStringLiteral("%1（%2）须为数字：%3").arg(title, key, value);
            return std::nullopt;
        }
        // A key given twice keeps its last value.
        given[index] = *number;
    }
    // Also reached when the text holds only commas.
    if (std::none_of(given.begin(), given.end(), [](const auto &item) { return item.has_value(); })) {
        message = QStringLiteral("请给出工资标准，如 zhenban=22,jiaban=33");
        return std::nullopt;
    }
    return given;
}

int listRates(Invocation &run)
{
    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(database, run.book));
    const auto roster = roster::readRoster(database);
    if (!roster)
        return fail(run.err, QStringLiteral("无法读取员工名册"));
    QStringList header{QStringLiteral("员工"), QStringLiteral("班组"), QStringLiteral("起始日期")};
    for (int i = 0; i < roster::rateItemCount; ++i)
        header.append(QString::fromUtf16(roster::rateTitle(static_cast<RateItem>(i))));
    QString text = csvLine(header);
    for (const roster::RateSet &set : roster->rates) {
        // A worker's set shows the worker's name and a blank team; a team's set shows a blank
        // name. An id that is missing from the roster gives an empty name.
        const roster::Worker *worker = set.workerId ? roster->workerById(set.workerId) : nullptr;
        QStringList fields{worker ? worker->name : QString(), set.workerId ? QString() : set.team,
                           set.from.toString(QStringLiteral("yyyy-MM-dd"))};
        for (double value : set.values)
            fields.append(numbers::formatDouble(value));
        text += csvLine(fields);
    }
    writeText(run.out, text);
    return 0;
}

int rates(Invocation &run)
{
    if (run.isSet(list.name)) {
        // --list refuses every other rate option and the positional text.
        if (run.isSet(employee.name) || run.isSet(teamOption.name) || run.isSet(from.name) || !run.argument.isEmpty())
            return fail(run.err, QStringLiteral("--list 不与 --employee、--team、--from 或工资标准同用"));
        return listRates(run);
    }
    // Equal means both or neither were given, and exactly one is required.
    if (run.isSet(employee.name) == run.isSet(teamOption.name))
        return fail(run.err, QStringLiteral("请给出 --employee 姓名 或 --team 班组（二者之一）"));
    QString message;
    // As in employee-edit, a non-empty message marks an invalid date and an empty result marks a
    // missing one.
    const auto day = rosteroptions::dayOption(run, from, message);
    if (!message.isEmpty())
        return fail(run.err, message);
    if (!day)
        return fail(run.err, QStringLiteral("请输入起始日期（--from YYYY-MM-DD）"));
    if (run.argument.isEmpty())
        return fail(run.err, QStringLiteral("缺少工资标准（键=值,...）"));
    const auto given = parsePairs(run.argument, message);
    if (!given)
        return fail(run.err, message);
    // kqbpz.ini is read and checked on every run, before the book is opened, even when the given
    // items cover all of them.
    const auto fallback = rosteroptions::windowRates(run, message);
    if (!fallback)
        return fail(run.err, message);
    Database database;
    if (const auto refused = rosteroptions::openBook(run, database))
        return *refused;
    roster::RateOwner owner;
    if (run.isSet(employee.name)) {
        const auto roster = roster::readRoster(database);
        if (!roster)
            return fail(run.err, QStringLiteral("无法读取员工名册"));
        // Looked up by the trimmed text among the workers' current names.
        const roster::Worker *worker = roster->workerByName(run.value(employee.name).trimmed());
        if (!worker)
            return fail(run.err, QStringLiteral("员工名册中没有“%1”").arg(run.value(employee.name).trimmed()));
        owner.workerId = worker->id;
    } else {
        // The team text is stored as given, untrimmed.
        owner.team = run.value(teamOption.name);
    }
    return rosteroptions::finish(run, roster::addRateSet(database, owner, *day, *given, *fallback));
}

} // namespace

const Command &ratesCommand()
{
    static const Command command{
        QStringLiteral("rates"),
        CommandGroup::Writing,
        {employee, teamOption, from, list, options::dataDir},
        {QStringLiteral("--db 文件 (--employee 姓名 | --team 班组) --from YYYY-MM-DD 键=值,... [--data-dir 目录]"),
         QStringLiteral("个人或班组的工资标准，自起始日期起；键：zhenban jiaban jijianfei jijiandanwei chidaoKC"),
         QStringLiteral("kuanggongKC dixin butie qitakoukuan；未给出的沿用上一套，没有上一套时取 kqbpz.ini 的工资标准"),
         QStringLiteral("--db 文件 --list：列出所有工资标准（CSV）")},
        &rates,
        false,
        QStringLiteral("键=值,..."),
        true};
    return command;
}

} // namespace quorvel::cli
