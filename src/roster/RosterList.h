#pragma once

#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "roster/Roster.h"

// What the roster window lists, worked out apart from the window.
namespace quorvel::roster {

// The titles of the list's columns: 工号, 姓名, 班组, 入职日期, 离职日期, 考勤卡号, 曾用名, 备注.
QStringList listTitles();
// A worker's line under those titles; dates as 2026-03-05, former names joined with "、".
QStringList listLine(const Worker &worker);

// The workers the list shows, in roster order: those employed today or later unless the ones who
// have left are asked for too, and only those one of whose texts (name, former name, 工号, 班组,
// 考勤卡号, 备注) contains the search text, letter case aside.
std::vector<const Worker *> listedWorkers(const Roster &roster, const QString &search, bool showLeft,
                                          const QDate &today);

// The teams the roster knows (every team a worker had), each once, sorted.
QStringList knownTeams(const Roster &roster);

// "导出名册": the roster as CSV (UTF-8) or .xlsx, by the path's ending, written beside the target
// and renamed into place; false with the reason in Chinese.
bool exportRoster(const Roster &roster, bool all, const QDate &today, const QString &path, QString &reason);

// "2026-03-05": the one form in which the roster window and its files show a date.
QString dayText(const QDate &date);

} // namespace quorvel::roster
