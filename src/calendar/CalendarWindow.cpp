#include "calendar/CalendarWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "calendar/BookCalendar.h"
#include "calendar/BookSettings.h"
#include "calendar/CalendarCommands.h"
#include "calendar/PayPeriod.h"
#include "common/Clock.h"
#include "common/DateText.h"
#include "context/AppContext.h"
#include "context/Prompter.h"

namespace quorvel {

namespace {

using calendar::DayType;

constexpr int gridRows = 6;
constexpr int cellWidth = 64;
constexpr int cellHeight = 40;
const char16_t *const weekdayTitles[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
// The mark of a day whose type the clerk chose.
const QString chosenMark = QStringLiteral("*");

struct TypeLook
{
    DayType type;
    QColor back;
    QColor text;
};

const TypeLook looks[] = {
    {DayType::Workday, QColor(0xFF, 0xFF, 0xFF), QColor(0x20, 0x20, 0x20)},
    {DayType::RestDay, QColor(0xDD, 0xE4, 0xEC), QColor(0x30, 0x40, 0x50)},
    {DayType::Statutory, QColor(0xF6, 0xC6, 0xC6), QColor(0xA0, 0x00, 0x00)},
    {DayType::MakeUpWorkday, QColor(0xFF, 0xEC, 0xB0), QColor(0x70, 0x4A, 0x00)},
};

const TypeLook &lookOf(DayType type)
{
    for (const TypeLook &look : looks) {
        if (look.type == type)
            return look;
    }
    return looks[0];
}

QString styleOf(const TypeLook &look)
{
    return QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid #999; padding: 1px 6px; }")
        .arg(look.back.name(), look.text.name());
}

} // namespace

CalendarWindow::CalendarWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_year(new QSpinBox(this)), m_month(new QSpinBox(this)), m_note(new QLabel(this)),
      m_grid(new QTableWidget(gridRows, 7, this)), m_chosen(new QLabel(this)), m_type(new QComboBox(this)),
      m_apply(new QPushButton(QStringLiteral("应用"), this)),
      m_import(new QPushButton(QStringLiteral("导入年份安排…"), this)), m_payPeriod(new QComboBox(this)),
      m_save(new QPushButton(QStringLiteral("保存设置"), this))
{
    setWindowTitle(QStringLiteral("工作日历"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *previous = new QPushButton(QStringLiteral("上月"), this);
    auto *next = new QPushButton(QStringLiteral("下月"), this);
    m_year->setRange(1900, 2200);
    m_year->setSuffix(QStringLiteral("年"));
    m_month->setRange(1, 12);
    m_month->setSuffix(QStringLiteral("月"));
    m_month->setWrapping(true);
    auto *navigation = new QHBoxLayout;
    navigation->addWidget(previous);
    navigation->addWidget(m_year);
    navigation->addWidget(m_month);
    navigation->addWidget(next);
    navigation->addStretch(1);

    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("QLabel { color: #A05000; }"));

    QStringList titles;
    for (const char16_t *title : weekdayTitles)
        titles << QString::fromUtf16(title);
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->horizontalHeader()->setMinimumSectionSize(cellWidth);
    m_grid->setMinimumSize(7 * cellWidth + 4,
                           gridRows * cellHeight + m_grid->horizontalHeader()->sizeHint().height() + 4);
    m_grid->setWordWrap(true);

    m_type->addItem(QStringLiteral("按日历"));
    for (const DayType type : {DayType::Workday, DayType::RestDay, DayType::Statutory, DayType::MakeUpWorkday})
        m_type->addItem(calendar::dayTypeText(type), static_cast<int>(type));
    m_chosen->setWordWrap(true);
    m_chosen->setMinimumWidth(m_chosen->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月28日 法定节假日")));

    auto *legend = new QVBoxLayout;
    legend->setSpacing(3);
    legend->addWidget(new QLabel(QStringLiteral("图例："), this));
    for (const TypeLook &look : looks) {
        QString text = calendar::dayTypeText(look.type);
        if (look.type == DayType::MakeUpWorkday)
            text += QStringLiteral("（班）");
        auto *swatch = new QLabel(text, this);
        swatch->setStyleSheet(styleOf(look));
        legend->addWidget(swatch);
    }
    legend->addWidget(new QLabel(chosenMark + QStringLiteral(" 为手动设定的日子"), this));

    auto *change = new QGroupBox(QStringLiteral("所选日期"), this);
    auto *changeLayout = new QVBoxLayout(change);
    changeLayout->addWidget(m_chosen);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("设为："), change));
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(m_apply);
    changeLayout->addLayout(typeRow);

    auto *side = new QVBoxLayout;
    side->addWidget(change);
    side->addLayout(legend);
    side->addStretch(1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addLayout(side);

    auto *settingsGroup = new QGroupBox(QStringLiteral("本账簿设置"), this);
    auto *settingsLayout = new QHBoxLayout(settingsGroup);
    settingsLayout->addWidget(new QLabel(QStringLiteral("工作日："), settingsGroup));
    for (int day = 1; day <= 7; ++day) {
        m_week[static_cast<size_t>(day - 1)] =
            new QCheckBox(QStringLiteral("周") + QString::fromUtf16(weekdayTitles[day - 1]), settingsGroup);
        settingsLayout->addWidget(m_week[static_cast<size_t>(day - 1)]);
    }
    settingsLayout->addSpacing(12);
    settingsLayout->addWidget(new QLabel(QStringLiteral("工资周期："), settingsGroup));
    for (int start = 1; start <= payperiod::latestStart; ++start)
        m_payPeriod->addItem(payperiod::startText(start), start);
    m_payPeriod->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    settingsLayout->addWidget(m_payPeriod);
    settingsLayout->addStretch(1);
    settingsLayout->addWidget(m_save);

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addWidget(m_note);
    layout->addLayout(middle, 1);
    layout->addWidget(settingsGroup);
    layout->addLayout(buttons);

    for (QPushButton *button : {previous, next, m_apply, m_import, m_save, close})
        button->setAutoDefault(false);
    connect(previous, &QPushButton::clicked, this, [this] {
        const QDate first = QDate(m_year->value(), m_month->value(), 1).addMonths(-1);
        showMonth(first.year(), first.month());
    });
    connect(next, &QPushButton::clicked, this, [this] {
        const QDate first = QDate(m_year->value(), m_month->value(), 1).addMonths(1);
        showMonth(first.year(), first.month());
    });
    connect(m_year, &QSpinBox::valueChanged, this, &CalendarWindow::refresh);
    connect(m_month, &QSpinBox::valueChanged, this, &CalendarWindow::refresh);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &CalendarWindow::selectionChanged);
    connect(m_apply, &QPushButton::clicked, this, &CalendarWindow::applyType);
    connect(m_import, &QPushButton::clicked, this, &CalendarWindow::importYear);
    connect(m_save, &QPushButton::clicked, this, &CalendarWindow::saveSettings);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    loadSettings();
    const QDate today = clock::today();
    showMonth(today.year(), today.month());
}

void CalendarWindow::showMonth(int year, int month)
{
    const QSignalBlocker yearBlocker(m_year);
    const QSignalBlocker monthBlocker(m_month);
    m_year->setValue(year);
    m_month->setValue(month);
    refresh();
}

QDate CalendarWindow::dateAt(int row, int column) const
{
    const QDate date = m_firstShown.addDays(row * 7 + column);
    return date.month() == m_month->value() && date.year() == m_year->value() ? date : QDate();
}

void CalendarWindow::refresh()
{
    const QDate first(m_year->value(), m_month->value(), 1);
    m_firstShown = first.addDays(1 - first.dayOfWeek());
    const QDate last = m_firstShown.addDays(gridRows * 7 - 1);
    m_days = calendar::readCalendar(m_ctx.db, m_firstShown, last);
    if (!m_days)
        m_note->setText(QStringLiteral("考勤数据库的工作日历不能读取"));
    else
        m_note->setText(calendar::yearNote(*m_days, first.year()));
    m_note->setVisible(!m_note->text().isEmpty());

    const QSignalBlocker blocker(m_grid);
    const QDate keep = selectedDate();
    m_grid->clearSelection();
    for (int row = 0; row < gridRows; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QDate date = m_firstShown.addDays(row * 7 + column);
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (date.month() != first.month()) {
                item->setFlags(Qt::NoItemFlags);
                m_grid->setItem(row, column, item);
                continue;
            }
            QString text = QString::number(date.day());
            if (m_days) {
                const calendar::DayInfo day = m_days->day(date);
                const TypeLook &look = lookOf(day.type);
                if (day.chosen)
                    text += chosenMark;
                if (day.type == DayType::MakeUpWorkday)
                    text += QStringLiteral(" 班");
                if (!day.name.isEmpty())
                    text += QLatin1Char('\n') + day.name;
                item->setBackground(look.back);
                item->setForeground(look.text);
                item->setToolTip(calendar::dayTypeText(day.type));
            }
            item->setText(text);
            m_grid->setItem(row, column, item);
            if (date == keep)
                item->setSelected(true);
        }
    }
    selectionChanged();
}

QDate CalendarWindow::selectedDate() const
{
    const QList<QTableWidgetItem *> items = m_grid->selectedItems();
    return items.isEmpty() ? QDate() : dateAt(items.first()->row(), items.first()->column());
}

void CalendarWindow::selectionChanged()
{
    const QDate date = selectedDate();
    const bool chosen = date.isValid() && m_days;
    m_type->setEnabled(chosen);
    m_apply->setEnabled(chosen);
    if (!chosen) {
        m_chosen->setText(QStringLiteral("请在月历中选择一天"));
        return;
    }
    const calendar::DayInfo day = m_days->day(date);
    QString text = dateText(date.year(), date.month(), date.day()) + QLatin1Char(' ') + calendar::dayTypeText(day.type);
    if (!day.name.isEmpty())
        text += QStringLiteral("（%1）").arg(day.name);
    if (day.chosen)
        text += QStringLiteral("，手动设定");
    m_chosen->setText(text);
    m_type->setCurrentIndex(day.chosen ? m_type->findData(static_cast<int>(day.type)) : 0);
}

void CalendarWindow::applyType()
{
    const QDate date = selectedDate();
    if (!date.isValid())
        return;
    const QVariant data = m_type->currentData();
    const std::optional<DayType> type =
        data.isValid() ? std::optional<DayType>(static_cast<DayType>(data.toInt())) : std::nullopt;
    calendar::chooseDayCommand(m_ctx, date, type);
    refresh();
}

void CalendarWindow::importYear()
{
    calendar::importNoticeCommand(m_ctx);
    refresh();
}

void CalendarWindow::loadSettings()
{
    const auto settings = settings::readBookSettings(m_ctx.db);
    const settings::BookSettings shown = settings.value_or(settings::BookSettings());
    for (int day = 1; day <= 7; ++day)
        weekBox(day)->setChecked(shown.week.works(day));
    m_payPeriod->setCurrentIndex(m_payPeriod->findData(shown.payPeriodStart));
    m_save->setEnabled(settings.has_value());
}

void CalendarWindow::saveSettings()
{
    std::vector<int> days;
    for (int day = 1; day <= 7; ++day) {
        if (weekBox(day)->isChecked())
            days.push_back(day);
    }
    if (days.empty()) {
        m_ctx.prompter.inform(QStringLiteral("请至少选择一个工作日"), MessageIcon::Warning);
        return;
    }
    if (calendar::saveCalendarSettingsCommand(m_ctx, calendar::WorkingWeek::fromDays(days),
                                              m_payPeriod->currentData().toInt()))
        m_ctx.prompter.inform(QStringLiteral("设置已保存"), MessageIcon::Information);
    loadSettings();
    refresh();
}

} // namespace quorvel
