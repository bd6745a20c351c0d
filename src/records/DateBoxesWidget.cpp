/*
 * Lays out three editable combo boxes for year, month and day, each filled from the date choice
 * lists and followed by its unit label. year(), month() and day() hand back each box's current
 * text, and setTexts puts texts into all three boxes at once.
 */
#include "records/DateBoxesWidget.h"

#include <utility>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "common/DateChoices.h"

namespace quorvel {

namespace {

QComboBox *makeBox(const QString &name, const QStringList &items, int characters, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert); // Enter must not add what was typed to the list
    box->addItems(items);
    // Wide enough for its longest entry in whatever font and skin is in use.
    box->setMinimumContentsLength(characters);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A fixed size policy keeps each box at its content width instead of growing with the window.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

DateBoxesWidget::DateBoxesWidget(QWidget *parent)
    : QWidget(parent), m_year(makeBox(QStringLiteral("组合框_年"), datechoices::years(), 4, this)),
      m_month(makeBox(QStringLiteral("组合框_月"), datechoices::months(), 2, this)),
      m_day(makeBox(QStringLiteral("组合框_日"), datechoices::days(), 2, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_year);
    layout->addWidget(new QLabel(QStringLiteral("年"), this));
    layout->addWidget(m_month);
    layout->addWidget(new QLabel(QStringLiteral("月"), this));
    layout->addWidget(m_day);
    layout->addWidget(new QLabel(QStringLiteral("日"), this));
    // The trailing stretch takes any spare width, so the boxes and labels stay packed to the left.
    layout->addStretch(1);
}

QString DateBoxesWidget::year() const
{
    return m_year->currentText();
}

QString DateBoxesWidget::month() const
{
    return m_month->currentText();
}

QString DateBoxesWidget::day() const
{
    return m_day->currentText();
}

void DateBoxesWidget::setTexts(const QString &year, const QString &month, const QString &day)
{
    // A text found in a box's list selects that entry; any other text goes into the box's edit
    // field as it stands, so it is still shown even though no list entry matches it.
    for (const auto &[box, text] : {std::pair{m_year, &year}, std::pair{m_month, &month}, std::pair{m_day, &day}}) {
        const int index = box->findText(*text);
        if (index >= 0)
            box->setCurrentIndex(index);
        else
            box->setEditText(*text);
    }
}

} // namespace quorvel
