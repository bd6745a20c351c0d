#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;

namespace quorvel::roster {

// A name box offers the roster's workers and narrows them down as one types: any part of a name
// matches ("三" finds 张三). The box still takes a name that is not offered. An empty list takes
// the offer away (a book without a roster).
void offerNames(QLineEdit *box, const QStringList &names);
// An editable combo box also lists the names in its drop-down, after an entry of its own
// (empty, or a choice such as 所有).
void offerNames(QComboBox *box, const QStringList &names, const QString &firstEntry = {});

} // namespace quorvel::roster
