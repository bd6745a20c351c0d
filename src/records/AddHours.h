#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace quorvel {

struct AppContext;

namespace records {

enum class HoursTarget {
    AllEmployees,  // every employee of the list, less the excluded ones
    ListSelection, // the names selected in the list
    NamedEmployee, // one typed name, listed or not
};

// One press of "添加" in the hours window: everything it reads from its controls.
struct AddHoursRequest
{
    QDate date;
    QString regular;
    QString overtime;
    QString pieces;
    QString absent;
    QString late;
    HoursTarget target = HoursTarget::AllEmployees;
    QStringList selected; // the names selected in the list, top to bottom
    QString exclusion;    // names separated by blanks
    QString namedEmployee;
    // A statement that fails undoes the whole batch instead of only itself (the command line).
    bool allOrNothing = false;
};

// The sheet's employees: each distinct name once, in the order of its first record.
QStringList employeeNames(AppContext &ctx);

// True when the name stands as a whole word in the blank-separated exclusion text (any run of
// blanks, also full-width ones, counts as one).
bool isExcluded(const QString &exclusion, const QString &name);

// The words of the exclusion text that exclude none of the sheet's names, each once.
QStringList unknownExclusions(const QString &exclusion, const QStringList &sheetNames);
// The names that the sheet does not have, each once, in their order.
QStringList namesNotInSheet(const QStringList &names, const QStringList &sheetNames);
// "排除员工“李思”不在考勤表中，请检查姓名。"
QString unknownExclusionsMessage(const QStringList &names);
// "“老王”、“老李”不在考勤表中"
QString notInSheetText(const QStringList &names);
// "“老王”不在考勤表中，作为新员工添加吗？": one question for all of them.
QString newNamesQuestion(const QStringList &names);

struct HoursOutcome
{
    QString message;        // as shown; "" when the command stopped before running anything
    bool succeeded = false; // every employee's statement ran and the batch was committed
};

// Refuses an exclusion that names nobody of the sheet, asks for confirmation, and asks once
// more before a name the sheet does not have becomes a new worker. Then adds the values to each
// target's record of that day (found by its 年, 月 and 日) or inserts one, all in one
// transaction; a statement that fails is undone alone and its name reported. A batch that cannot
// be committed is undone whole, and so is one whose date lies in a closed month. "给所有员工添加"
// means the sheet's names at this moment. The records as they were go into the change history
// with the batch. The grid then shows the day's records (lastQuery stays).
// With a roster in the book the workers are the roster's: "给所有员工添加" means every worker
// employed on the date (an exclusion must name a worker, by a current or former name), a worker
// not employed on the date is refused, and a name that is no worker's is asked about and then
// put on the roster from the date, in the batch's transaction.
HoursOutcome addHours(AppContext &ctx, const AddHoursRequest &request);

} // namespace records
} // namespace quorvel
