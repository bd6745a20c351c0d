/*
 * Builds the hours dialog, with the name list on the left and the day's values and the choice of
 * target on the right. The constructor lays out the controls, fills the list and the three
 * remembered boxes, and then connects the signals. A one-second timer and window activation both
 * call refreshNames, which rereads the list only when the NamesSource snapshot (book, open state,
 * sheet, change count, date) differs from the last one. Pressing 添加 refreshes the names first,
 * gathers every control into an AddHoursRequest and passes it to records::addHours. Typing in the
 * regular, overtime or pieces box writes that box to the ini file.
 */
#include "records/AddHoursWindow.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include "calendar/BookCalendar.h"
#include "common/Clock.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "db/Database.h"
#include "records/AddHours.h"
#include "records/DateCalendarWidget.h"
#include "records/NameChoicesWidget.h"
#include "records/RosterNames.h"

namespace quorvel {

namespace {

// The pale tint of a name box that is not in use (0xF3FCE4 as the program stores colours).
const QColor unusedBoxColour(0xE4, 0xFC, 0xF3);

// A box is disabled and tinted at the same time, so only the box the chosen target uses looks
// editable.
void setBoxInUse(QLineEdit *box, bool inUse)
{
    box->setEnabled(inUse);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, inUse ? QColor(Qt::white) : unusedBoxColour);
    box->setPalette(palette);
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression, as the member initialisers do.
template <typename Widget> Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    return named(new QLabel(text, parent), name);
}

// How often the open window looks whether the names may have changed (the look itself costs nothing).
constexpr int namesCheckMs = 1000;

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(false); // Enter in a box adds nothing
    return b;
}

} // namespace

AddHoursWindow::AddHoursWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_list(named(new QTreeWidget(this), QStringLiteral("超级列表框1"))),
      m_teamLabel(named(new QLabel(QStringLiteral("选择班组："), this), QStringLiteral("标签_班组"))),
      m_team(named(new QComboBox(this), QStringLiteral("组合框_班组"))),
      m_date(named(new QDateEdit(this), QStringLiteral("日期框1"))),
      m_dayType(named(new QLabel(this), QStringLiteral("标签_日期类型"))),
      m_regular(named(new QLineEdit(this), QStringLiteral("正班框"))),
      m_overtime(named(new QLineEdit(this), QStringLiteral("加班框"))),
      m_pieces(named(new QLineEdit(this), QStringLiteral("计件框"))),
      m_absent(named(new QLineEdit(QStringLiteral("0"), this), QStringLiteral("旷工框"))),
      m_late(named(new QLineEdit(QStringLiteral("0"), this), QStringLiteral("迟到框"))),
      m_all(named(new QRadioButton(QStringLiteral("给所有员工添加"), this), QStringLiteral("单选框_所有"))),
      m_selected(named(new QRadioButton(QStringLiteral("给左框选中员工添加"), this), QStringLiteral("单选框_选中"))),
      m_named(named(new QRadioButton(QStringLiteral("给指定员工添加"), this), QStringLiteral("单选框_指定"))),
      m_exclusion(named(new QLineEdit(this), QStringLiteral("编辑框_排除"))),
      m_namedBox(named(new QLineEdit(this), QStringLiteral("编辑框_指定员工")))
{
    setWindowTitle(QStringLiteral("添加工时"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(307, 476);

    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("员工列表"), QStringLiteral("班组")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // 110 is only the starting width: refreshNames sets the width again on every reread and never
    // goes below 110.
    m_list->setFixedWidth(110);
    // The 班组 column shows only when the listed workers have teams.
    m_list->setColumnHidden(1, true);

    m_date->setCalendarPopup(true);
    m_date->setCalendarWidget(new DateCalendarWidget(m_date));
    m_date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_date->setDate(clock::today());
    // The longest date ("2026年12月28日") shows whole.
    m_date->setMinimumWidth(m_date->sizeHint().width());

    auto *values = new QFormLayout;
    values->addRow(label(QStringLiteral("标签6"), QStringLiteral("添加日期："), this), m_date);
    // The chosen date's day type right under it: work on a holiday or a rest day pays more.
    values->addRow(label(QStringLiteral("标签_类型"), QStringLiteral("日期类型："), this), m_dayType);
    values->addRow(label(QStringLiteral("标签2"), QStringLiteral("正班工时："), this), m_regular);
    values->addRow(label(QStringLiteral("标签3"), QStringLiteral("加班工时："), this), m_overtime);
    values->addRow(label(QStringLiteral("标签8"), QStringLiteral("件数："), this), m_pieces);
    values->addRow(label(QStringLiteral("标签5"), QStringLiteral("旷工天数："), this), m_absent);
    values->addRow(label(QStringLiteral("标签7"), QStringLiteral("迟到分钟："), this), m_late);

    auto *group = named(new QGroupBox(QStringLiteral("要加工时员工"), this), QStringLiteral("分组框1"));
    auto *exclusionRow = new QHBoxLayout;
    exclusionRow->addWidget(label(QStringLiteral("标签4"), QStringLiteral("排除员工："), group));
    exclusionRow->addWidget(m_exclusion);
    auto *namedRow = new QHBoxLayout;
    namedRow->addWidget(label(QStringLiteral("标签1"), QStringLiteral("姓名："), group));
    namedRow->addWidget(m_namedBox);
    auto *targets = new QVBoxLayout(group);
    targets->addWidget(m_all);
    targets->addLayout(exclusionRow);
    targets->addWidget(m_selected);
    auto *teamRow = new QHBoxLayout;
    teamRow->addWidget(m_teamLabel);
    teamRow->addWidget(m_team, 1);
    targets->addLayout(teamRow);
    targets->addWidget(m_named);
    targets->addLayout(namedRow);

    auto *add = button(QStringLiteral("按钮1"), QStringLiteral("添加"), this);
    auto *close = button(QStringLiteral("按钮2"), QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(close);

    auto *right = new QVBoxLayout;
    right->addLayout(values);
    right->addWidget(group);
    right->addStretch(1);
    right->addLayout(buttons);

    // The list fills the left side from top to bottom, 5 pixels short of the bottom edge.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 6, 5);
    layout->addWidget(m_list);
    layout->addLayout(right, 1);

    // Checking 给所有员工添加 before calling targetChanged enables the exclusion box and disables the
    // name box; false leaves the focus where Qt puts it.
    m_all->setChecked(true);
    targetChanged(false);

    // fill runs before the textChanged connections below exist, and it also sets m_loading, so
    // loading the saved values never writes them back.
    fill();

    // remember finds the ini key by comparing the box pointer, so only these three boxes are
    // remembered; 旷工 and 迟到 start at "0" each time.
    for (QLineEdit *box : {m_regular, m_overtime, m_pieces})
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString &text) { remember(box, text); });
    for (QRadioButton *radio : {m_all, m_selected, m_named})
        connect(radio, &QRadioButton::clicked, this, [this] { targetChanged(true); });
    connect(add, &QPushButton::clicked, this, &AddHoursWindow::add);
    // Both dateChanged slots run on each date change: first the day type label, then a reread,
    // because the date is part of the names snapshot.
    connect(m_date, &QDateEdit::dateChanged, this, &AddHoursWindow::showDayType);
    // With a roster the list holds the workers employed on the chosen day.
    connect(m_date, &QDateEdit::dateChanged, this, &AddHoursWindow::refreshNames);
    // activated fires only on a user's choice and not on the setCurrentText call in refreshNames,
    // so rebuilding the combo box changes no selection.
    connect(m_team, &QComboBox::activated, this, [this] { selectTeam(m_team->currentText()); });
    // setDate ran before this connection existed, so the label for the initial date is filled by
    // this one direct call.
    showDayType();
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // The window stays open while other windows add workers, edit names or open another sheet.
    auto *namesCheck = new QTimer(this);
    connect(namesCheck, &QTimer::timeout, this, [this] {
        // Never in the middle of another command's question or batch.
        if (isVisible() && !QApplication::activeModalWidget() && !m_ctx.db.inTransaction())
            refreshNames();
    });
    namesCheck->start(namesCheckMs);
}

bool AddHoursWindow::event(QEvent *event)
{
    // Coming back to the window rereads the names at once instead of waiting up to a second for
    // the timer; this is skipped while a transaction is open.
    if (event->type() == QEvent::WindowActivate && !m_ctx.db.inTransaction())
        refreshNames();
    return QDialog::event(event);
}

AddHoursWindow::NamesSource AddHoursWindow::namesSource() const
{
    // totalChanges moves with each write on the connection, so any insert or update since the last
    // read makes the snapshot differ. The date is included because, with a roster, the list
    // depends on the day.
    return {m_ctx.db.openSerial(), m_ctx.db.isOpen(), m_ctx.state.sheetName, m_ctx.db.totalChanges(), m_date->date()};
}

void AddHoursWindow::refreshNames()
{
    const NamesSource source = namesSource();
    // An equal snapshot means there is nothing to reread, which keeps the timer's check cheap.
    if (source == m_namesSource)
        return;
    m_namesSource = source;
    // The selection is kept by name. After clear() the items are rebuilt, a name that is still
    // listed is selected again, and a name that is gone drops out of the selection.
    QSet<QString> selected;
    for (const QTreeWidgetItem *item : m_list->selectedItems())
        selected.insert(item->text(0));
    m_list->clear();
    const std::vector<records::ListedWorker> workers = records::workersToList(m_ctx, source.day);
    for (const records::ListedWorker &worker : workers) {
        auto *item = new QTreeWidgetItem(m_list, QStringList{worker.name, worker.team});
        item->setSelected(selected.contains(worker.name));
    }
    const QStringList teams = records::teamsOf(workers);
    const QString chosenTeam = m_team->currentText();
    m_team->clear();
    // The empty first entry stands for no team. The previously chosen team stays chosen only if it
    // is still among the teams; otherwise the box falls back to empty.
    m_team->addItem(QString());
    m_team->addItems(teams);
    m_team->setCurrentText(teams.contains(chosenTeam) ? chosenTeam : QString());
    m_team->setVisible(!teams.isEmpty());
    m_teamLabel->setVisible(!teams.isEmpty());
    m_list->setColumnHidden(1, teams.isEmpty());
    if (!teams.isEmpty()) {
        m_list->resizeColumnToContents(0);
        m_list->resizeColumnToContents(1);
    }
    const int teamWidth = teams.isEmpty() ? 0 : m_list->columnWidth(1);
    // Without teams the width is 110. With teams, a name column of 60 and a team column of 50 give
    // 60 + 50 + 8 = 118, and any sum below 110 still gives 110.
    m_list->setFixedWidth(std::max(110, m_list->columnWidth(0) * (teams.isEmpty() ? 0 : 1) + teamWidth + 8));
    // The name box offers the roster's current workers (none without a roster).
    records::offerNameChoices(m_ctx, m_namedBox);
}

void AddHoursWindow::selectTeam(const QString &team)
{
    // Choosing the empty entry leaves both the selection and the target untouched.
    if (team.isEmpty())
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // This replaces the whole selection: members of other teams are deselected, so choosing a
        // two-member team leaves exactly those two selected.
        item->setSelected(item->text(1) == team);
    }
    // setChecked emits no clicked signal, so targetChanged is called by hand; false leaves the
    // focus on the combo box.
    m_selected->setChecked(true);
    targetChanged(false);
}

void AddHoursWindow::fill()
{
    m_loading = true;
    refreshNames();
    const IniFile ini = m_ctx.ini();
    m_regular->setText(config::read(ini, config::regularHours));
    m_overtime->setText(config::read(ini, config::overtimeHours));
    m_pieces->setText(config::read(ini, config::pieces));
    m_loading = false;
}

// Written on every change, also while typing, so that the value is there the next time.
void AddHoursWindow::remember(const QLineEdit *box, const QString &text)
{
    if (m_loading)
        return;
    // Any box other than the regular and overtime boxes maps to pieces; only the three boxes
    // connected in the constructor reach this point.
    const config::Key &key = box == m_regular    ? config::regularHours
                             : box == m_overtime ? config::overtimeHours
                                                 : config::pieces;
    config::write(m_ctx.ini(), key, text);
}

void AddHoursWindow::showDayType()
{
    const auto day = calendar::readDay(m_ctx.db, m_date->date());
    // A date with no calendar entry leaves the label empty, with no text and no style.
    if (!day) {
        m_dayType->clear();
        return;
    }
    m_dayType->setText(calendar::dayTypeText(day->type));
    m_dayType->setToolTip(day->name);
    // A statutory holiday gets the first style and a rest day the second; every other type gets an
    // empty style sheet. special is true for both, so the middle branch only ever sees rest days.
    const bool special = day->type == calendar::DayType::Statutory || day->type == calendar::DayType::RestDay;
    m_dayType->setStyleSheet(day->type == calendar::DayType::Statutory ? QStringLiteral("QLabel { color: #B00000; }")
                             : special                                 ? QStringLiteral("QLabel { color: #305070; }")
                                                                       : QString());
}

void AddHoursWindow::targetChanged(bool focusBox)
{
    // Both boxes are switched off first and at most one is switched back on; the list-selection
    // target uses neither.
    setBoxInUse(m_namedBox, false);
    setBoxInUse(m_exclusion, false);
    QLineEdit *inUse = m_named->isChecked() ? m_namedBox : m_all->isChecked() ? m_exclusion : nullptr;
    if (!inUse)
        return;
    setBoxInUse(inUse, true);
    if (focusBox)
        inUse->setFocus();
}

void AddHoursWindow::add()
{
    // A selection of names of another sheet, or of names since changed, never reaches this one.
    refreshNames();
    records::AddHoursRequest request;
    request.date = m_date->date();
    request.regular = m_regular->text();
    request.overtime = m_overtime->text();
    request.pieces = m_pieces->text();
    request.absent = m_absent->text();
    request.late = m_late->text();
    request.target = m_named->isChecked()      ? records::HoursTarget::NamedEmployee
                     : m_selected->isChecked() ? records::HoursTarget::ListSelection
                                               : records::HoursTarget::AllEmployees;
    // The items are walked in list order instead of using selectedItems(), so request.selected is
    // top to bottom, as AddHoursRequest expects.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (const QTreeWidgetItem *item = m_list->topLevelItem(i); item->isSelected())
            request.selected.append(item->text(0));
    }
    // Both text boxes are sent whatever the target; addHours reads the one that matches
    // request.target.
    request.exclusion = m_exclusion->text();
    request.namedEmployee = m_namedBox->text();
    // allOrNothing keeps its default of false, so a failing employee's statement is undone alone
    // and the rest of the batch stays.
    records::addHours(m_ctx, request);
}

} // namespace quorvel
