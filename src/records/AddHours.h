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
    QStringList listed;   // the list's names, top to bottom
    QStringList selected; // the selected ones among them, top to bottom
    QString exclusion;    // names separated by blanks
    QString namedEmployee;
    // A statement that fails undoes the whole batch instead of only itself (the command line).
    bool allOrNothing = false;
};

// The sheet's employees: each distinct name once, in the order of its first record.
QStringList employeeNames(AppContext &ctx);

// True when the name stands as a whole word in the blank-separated exclusion text.
bool isExcluded(const QString &exclusion, const QString &name);

struct HoursOutcome
{
    QString message;        // as shown; "" when the command stopped before running anything
    bool succeeded = false; // every employee's statement ran and the batch was committed
};

// Asks for confirmation, then adds the values to each target's record of that date or inserts
// one, all in one transaction; a statement that fails is undone alone and its name reported. A
// batch that cannot be committed is undone whole, and so is one whose date lies in a closed month.
// The records as they were go into the change history with the batch. The grid then shows the
// date's records (lastQuery stays).
HoursOutcome addHours(AppContext &ctx, const AddHoursRequest &request);

} // namespace records
} // namespace quorvel
