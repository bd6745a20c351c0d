#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "app/cli/Command.h"
#include "roster/Roster.h"
#include "roster/RosterEdit.h"

namespace quorvel {
class Database;
}

// What the roster's commands share: their options, the worker named by --name, and how an edit's
// outcome ends the command.
namespace quorvel::cli::rosteroptions {

inline const Option number{QStringLiteral("number"), QStringLiteral("工号")};
inline const Option team{QStringLiteral("team"), QStringLiteral("班组")};
inline const Option hired{QStringLiteral("hired"), QStringLiteral("YYYY-MM-DD")};
inline const Option left{QStringLiteral("left"), QStringLiteral("YYYY-MM-DD")};
inline const Option card{QStringLiteral("card"), QStringLiteral("考勤卡号")};
inline const Option note{QStringLiteral("note"), QStringLiteral("备注")};

// The option's YYYY-MM-DD day: nothing when it is not given; a message when it is no real day.
std::optional<QDate> dayOption(const Invocation &run, const Option &option, QString &message);

// Opens --db for writing; the status of the refusal otherwise, with its message written.
std::optional<int> openBook(Invocation &run, Database &db);

// The worker whose current name is --name; nothing, with the message, otherwise.
std::optional<roster::Worker> namedWorker(Invocation &run, Database &db, QString &message);

// Says the outcome's message on standard error: 0 when it was done, the failure status otherwise.
int finish(Invocation &run, const roster::EditResult &result);

// The wage window's rates, as kqbpz.ini of the run directory (--data-dir, else as the window finds
// it) holds them: what a rate set takes for the items it leaves out and that no earlier set has.
std::optional<roster::AllRates> windowRates(const Invocation &run, QString &message);

} // namespace quorvel::cli::rosteroptions
