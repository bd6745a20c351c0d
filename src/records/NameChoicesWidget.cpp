/*
 * Fills a record window's name box: the roster's current workers first, then the sheet's other
 * employee names, each once.
 */
#include "records/NameChoicesWidget.h"

#include <QComboBox>

#include "records/AddHours.h"
#include "records/RosterNames.h"
#include "roster/NameCompleterWidget.h"

namespace quorvel::records {

void offerNameChoices(AppContext &ctx, QComboBox *box)
{
    const QStringList workers = currentWorkerNames(ctx);
    QStringList names = workers;
    for (const QString &name : employeeNames(ctx)) {
        if (!names.contains(name))
            names.append(name);
    }
    // With current workers the roster helper sets up the box; otherwise a plain list whose first
    // entry is empty.
    if (!workers.isEmpty()) {
        roster::offerNames(box, names);
        return;
    }
    box->clear();
    box->addItem(QString());
    box->addItems(names);
}

void offerNameChoices(AppContext &ctx, QLineEdit *box)
{
    roster::offerNames(box, currentWorkerNames(ctx));
}

} // namespace quorvel::records
