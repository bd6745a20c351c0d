#include "roster/NameCompleterWidget.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

namespace quorvel::roster {

namespace {

QCompleter *namesCompleter(const QStringList &names, QObject *parent)
{
    auto *completer = new QCompleter(names, parent);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(12);
    return completer;
}

} // namespace

void offerNames(QLineEdit *box, const QStringList &names)
{
    QCompleter *old = box->completer();
    if (names.isEmpty()) {
        box->setCompleter(nullptr);
    } else if (old && qobject_cast<QStringListModel *>(old->model())) {
        qobject_cast<QStringListModel *>(old->model())->setStringList(names);
        return;
    } else {
        box->setCompleter(namesCompleter(names, box));
    }
    if (old && old != box->completer())
        old->deleteLater();
}

void offerNames(QComboBox *box, const QStringList &names, const QString &firstEntry)
{
    const QString typed = box->currentText();
    box->clear();
    box->addItem(firstEntry);
    box->addItems(names);
    box->setEditText(typed);
    // The combo box's own completer only completes from the start of a name.
    if (!names.isEmpty())
        box->setCompleter(namesCompleter(names, box));
}

} // namespace quorvel::roster
