/*
 * Builds the wage dialog row by row, fills the six rate boxes and the rounding from the ini file,
 * and takes the period, the employee list, the overtime rule and the multipliers from the clock
 * and the database. ruleChanged keeps the enabled boxes, the red multiplier message and the period
 * note in step with the rule, multiplier and date boxes. Each action first calls rules(), which
 * refreshes the stored pay-period start. compute writes the table into the grid, printPayslips
 * hands it to a preview window, and showChart charts the grid after a successful compute. The
 * destructor writes the rates and rounding back to the ini file.
 */
#include "wages/WageWindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "calendar/BookSettings.h"
#include "common/Clock.h"
#include "common/DateChoices.h"
#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "roster/NameCompleterWidget.h"
#include "roster/Roster.h"
#include "wages/Money.h"
#include "wages/PayslipPreviewWindow.h"
#include "wages/WageChart.h"
#include "wages/WageChartWindow.h"

namespace quorvel {

// m_ini is initialised as a member of its own, so the destructor saves through it and not through
// the context.
WageWindow::WageWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_ini(ctx.ini())
{
    setWindowTitle(QStringLiteral("计算工资"));
    // Closing the dialog, the 关闭 button included, deletes it, and the destructor then saves the
    // rates and the rounding.
    setAttribute(Qt::WA_DeleteOnClose);
    // Laid out by rows, so that every text fits whatever the font and the screen's scale.
    auto *rows = new QVBoxLayout(this);
    // Each call appends a horizontal layout below the previous row, with 4 pixels between its
    // widgets.
    auto newRow = [rows] {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
        return row;
    };
    // Every label is parented to the dialog and given an object name, as are the combos and edits
    // below.
    auto label = [this](QHBoxLayout *row, const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        row->addWidget(l);
        return l;
    };
    // Editable, so a value that is not in the list can be typed; AdjustToContents widens the box
    // to its longest item.
    auto combo = [this](QHBoxLayout *row, const char16_t *name, const QStringList &items) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromUtf16(name));
        box->setEditable(true);
        box->addItems(items);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row->addWidget(box);
        return box;
    };
    // Only the characters of a real number, full-width ones too; a stored text is shown as it is.
    auto *numberCharacters =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9０-９+＋\\-－.．eEｅＥ]*")), this);
    // All boxes share one validator, which checks characters only and not their order, so a text
    // such as "1e-" passes; turning texts into numbers is left to wages::toRates.
    auto edit = [this, numberCharacters](QHBoxLayout *row, const char16_t *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(name));
        box->setValidator(numberCharacters);
        // The minimum and maximum widths are equal, so each box is fixed at the width of "0000.00"
        // plus 12 pixels and never stretches with the row.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 12);
        box->setMaximumWidth(box->minimumWidth());
        row->addWidget(box);
        return box;
    };

    QHBoxLayout *row = newRow();
    label(row, QStringLiteral("标签1"), QStringLiteral("日期："));
    m_year = combo(row, u"组合框_年", datechoices::years());
    label(row, QStringLiteral("标签1_年"), QStringLiteral("年"));
    m_month = combo(row, u"组合框_月", datechoices::months());
    label(row, QStringLiteral("标签1_月"), QStringLiteral("月"));
    m_day = combo(row, u"组合框_日", datechoices::days());
    label(row, QStringLiteral("标签1_日"), QStringLiteral("日"));
    row->addSpacing(12);
    label(row, QStringLiteral("标签6"), QStringLiteral("员工："));
    // The all-employees entry comes first, followed by the names that employeeNames returns for
    // the current sheet.
    m_employee = combo(row, u"组合框_员工", {QString::fromUtf16(wages::allEmployees)});
    m_employee->addItems(employeeNames(ctx.db, ctx.state.sheetName));
    row->addStretch();

    row = newRow();
    label(row, QStringLiteral("标签3"), QStringLiteral("正班费："));
    m_regular = edit(row, u"编辑框_正班");
    label(row, QStringLiteral("标签2"), QStringLiteral("元 加班费："));
    m_overtime = edit(row, u"编辑框_加班");
    label(row, QStringLiteral("标签2_元"), QStringLiteral("元"));
    row->addSpacing(12);
    label(row, QStringLiteral("标签7"), QStringLiteral("每："));
    m_piecesPerUnit = edit(row, u"编辑框_件单位");
    label(row, QStringLiteral("标签7_件"), QStringLiteral("件"));
    m_piece = edit(row, u"编辑框_计件");
    label(row, QStringLiteral("标签8"), QStringLiteral("元"));
    row->addStretch();

    row = newRow();
    label(row, QStringLiteral("标签5"), QStringLiteral("旷工1天扣除工资："));
    m_absence = edit(row, u"编辑框_旷工");
    label(row, QStringLiteral("标签5_元"), QStringLiteral("元"));
    row->addSpacing(12);
    label(row, QStringLiteral("标签4"), QStringLiteral("迟到1分扣除工资："));
    m_late = edit(row, u"编辑框_迟到");
    label(row, QStringLiteral("标签4_元"), QStringLiteral("元"));
    row->addStretch();

    row = newRow();
    label(row, QStringLiteral("标签9"), QStringLiteral("金额取整："));
    m_rounding = new QComboBox(this);
    m_rounding->setObjectName(QStringLiteral("组合框_取整"));
    // Each choice carries its enum value as int data, which is how rounding() and the findData
    // call below map it back.
    for (const wages::MoneyRounding choice : wages::allRoundings)
        m_rounding->addItem(wages::roundingName(choice), static_cast<int>(choice));
    m_rounding->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_rounding);
    row->addSpacing(12);
    label(row, QStringLiteral("标签_加班规则"), QStringLiteral("加班规则："));
    m_rule = new QComboBox(this);
    m_rule->setObjectName(QStringLiteral("组合框_加班规则"));
    // Only these two rules are offered; ruleChanged and rules() read the chosen one back from the
    // item's int data.
    for (const settings::OvertimeRule rule : {settings::OvertimeRule::None, settings::OvertimeRule::Law})
        m_rule->addItem(settings::overtimeRuleText(rule), static_cast<int>(rule));
    m_rule->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_rule);
    row->addStretch();

    row = newRow();
    label(row, QStringLiteral("标签_倍数"), QStringLiteral("倍数：平日加班"));
    m_workdayMultiplier = edit(row, u"编辑框_平日倍数");
    label(row, QStringLiteral("标签_休息日倍数"), QStringLiteral("休息日"));
    m_restDayMultiplier = edit(row, u"编辑框_休息日倍数");
    label(row, QStringLiteral("标签_节假日倍数"), QStringLiteral("节假日"));
    m_holidayMultiplier = edit(row, u"编辑框_节假日倍数");
    row->addStretch();
    // Shown in red, and only when ruleChanged finds a problem with the multipliers.
    m_multiplierProblem = new QLabel(this);
    m_multiplierProblem->setObjectName(QStringLiteral("标签_倍数说明"));
    m_multiplierProblem->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    rows->addWidget(m_multiplierProblem);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("标签_日历说明"));
    m_note->setWordWrap(true);
    rows->addWidget(m_note);

    rows->addSpacing(12);
    row = newRow();
    auto *computeButton = new QPushButton(QStringLiteral("计算"), this);
    computeButton->setObjectName(QStringLiteral("按钮1"));
    // As the default button, 计算 is the one that Enter presses.
    computeButton->setDefault(true);
    auto *payslipButton = new QPushButton(QStringLiteral("打印工资条"), this);
    payslipButton->setObjectName(QStringLiteral("按钮3"));
    auto *chartButton = new QPushButton(QStringLiteral("工资图表"), this);
    chartButton->setObjectName(QStringLiteral("按钮_图表"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("按钮2"));
    row->addStretch();
    row->addWidget(computeButton);
    row->addSpacing(24);
    row->addWidget(payslipButton);
    row->addSpacing(24);
    row->addWidget(chartButton);
    row->addSpacing(24);
    row->addWidget(closeButton);
    row->addStretch();
    // compute's bool result is discarded by this connection; only showChart uses it.
    connect(computeButton, &QPushButton::clicked, this, &WageWindow::compute);
    connect(payslipButton, &QPushButton::clicked, this, &WageWindow::printPayslips);
    connect(chartButton, &QPushButton::clicked, this, &WageWindow::showChart);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // The dialog cannot be resized below what its rows need.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);

    const wages::RateTexts rates = wages::readRates(m_ini);
    m_regular->setText(rates.regular);
    m_overtime->setText(rates.overtime);
    m_piece->setText(rates.piece);
    m_piecesPerUnit->setText(rates.piecesPerUnit);
    m_late->setText(rates.late);
    m_absence->setText(rates.absence);
    // The stored rounding is matched by its int data.
    m_rounding->setCurrentIndex(m_rounding->findData(static_cast<int>(wages::readRounding(m_ini))));

    // The year and month come from today's date; the day is left empty.
    const auto [year, month] = wages::defaultPeriod(clock::today());
    m_year->setCurrentText(year);
    m_month->setCurrentText(month);
    m_day->setCurrentText(QString());
    m_employee->setCurrentText(QString::fromUtf16(wages::allEmployees));
    // With a roster the box lists its workers after 所有, those who left too (their last pay is
    // worked out here), and narrows them down as one types.
    if (const auto roster = ctx.db.isOpen() ? roster::readRoster(ctx.db) : std::nullopt; roster && !roster->empty()) {
        QStringList names;
        for (const roster::Worker &worker : roster->workers)
            names.append(worker.name);
        roster::offerNames(m_employee, names, QString::fromUtf16(wages::allEmployees));
    }

    // The rule and multipliers are the book's, shared by every clerk.
    const settings::BookSettings book = settings::readBookSettings(ctx.db).value_or(settings::BookSettings());
    // Kept only for the note shown by ruleChanged; rules() replaces it each time it succeeds.
    m_payPeriodStart = book.payPeriodStart;
    m_rule->setCurrentIndex(m_rule->findData(static_cast<int>(book.overtimeRule)));
    m_workdayMultiplier->setText(numbers::formatDouble(book.multipliers.workday));
    m_restDayMultiplier->setText(numbers::formatDouble(book.multipliers.restDay));
    m_holidayMultiplier->setText(numbers::formatDouble(book.multipliers.holiday));
    // The connections are made after the boxes are filled, so filling them does not call
    // ruleChanged once per box; the single call at the end sets the initial state.
    connect(m_rule, &QComboBox::currentIndexChanged, this, &WageWindow::ruleChanged);
    for (QLineEdit *box : {m_workdayMultiplier, m_restDayMultiplier, m_holidayMultiplier})
        connect(box, &QLineEdit::textChanged, this, &WageWindow::ruleChanged);
    for (QComboBox *box : {m_year, m_month, m_day})
        connect(box, &QComboBox::currentTextChanged, this, &WageWindow::ruleChanged);
    ruleChanged();
}

// Workday, rest-day and holiday texts joined by commas, e.g. "1.5,2,3".
QString WageWindow::multipliersText() const
{
    return QStringList{m_workdayMultiplier->text(), m_restDayMultiplier->text(), m_holidayMultiplier->text()}.join(
        QLatin1Char(','));
}

void WageWindow::ruleChanged()
{
    const auto rule = static_cast<settings::OvertimeRule>(m_rule->currentData().toInt());
    const bool byDayType = rule == settings::OvertimeRule::Law;
    // Under the law's rule overtime is paid from the regular rate: the overtime rate is not used.
    m_overtime->setEnabled(!byDayType);
    for (QLineEdit *box : {m_workdayMultiplier, m_restDayMultiplier, m_holidayMultiplier})
        box->setEnabled(byDayType);
    QString problem;
    // The multipliers are checked only under the law's rule; only the problem text is used and the
    // parsed values are discarded, so under the other rule the message stays empty and hidden.
    if (byDayType)
        settings::parseMultipliers(multipliersText(), &problem);
    m_multiplierProblem->setText(problem);
    m_multiplierProblem->setVisible(!problem.isEmpty());
    wages::PayRules rules;
    rules.overtimeRule = rule;
    rules.payPeriodStart = m_payPeriodStart;
    // Only the rule and the pay-period start are set; the other fields of PayRules keep their
    // defaults for the note.
    m_note->setText(wages::periodNote(m_ctx.db, period(), rules));
    m_note->setVisible(!m_note->text().isEmpty());
}

// When wages::keepPayRules accepts the rule and multipliers, its pay-period start is stored and
// ruleChanged reruns so the note matches; otherwise nothing changes and nothing is returned.
std::optional<wages::PayRules> WageWindow::rules()
{
    const auto rule = static_cast<settings::OvertimeRule>(m_rule->currentData().toInt());
    auto rules = wages::keepPayRules(m_ctx, rule, multipliersText());
    if (rules) {
        m_payPeriodStart = rules->payPeriodStart;
        ruleChanged();
    }
    return rules;
}

WageWindow::~WageWindow()
{
    // Saved from whatever the boxes hold when the dialog is destroyed, whether or not it was
    // computed.
    wages::saveRates(m_ini, rateTexts());
    wages::saveRounding(m_ini, rounding());
}

wages::RateTexts WageWindow::rateTexts() const
{
    wages::RateTexts texts;
    texts.regular = m_regular->text();
    texts.overtime = m_overtime->text();
    texts.piecesPerUnit = m_piecesPerUnit->text();
    texts.piece = m_piece->text();
    texts.absence = m_absence->text();
    texts.late = m_late->text();
    return texts;
}

RecordCondition WageWindow::period() const
{
    // Built from the three date boxes' current texts, typed ones included.
    return wages::periodCondition(m_year->currentText(), m_month->currentText(), m_day->currentText());
}

wages::MoneyRounding WageWindow::rounding() const
{
    // Read back from the int data stored with each choice.
    return static_cast<wages::MoneyRounding>(m_rounding->currentData().toInt());
}

bool WageWindow::compute()
{
    const auto chosen = rules();
    // Short-circuits: the grid is not touched when rules() returns nothing.
    return chosen && wages::computeIntoGrid(m_ctx, period(), m_employee->currentText(), wages::toRates(rateTexts()),
                                            rounding(), *chosen);
}

void WageWindow::printPayslips()
{
    // The rates are converted once, then used both for the table and for the preview.
    const wages::WageRates rates = wages::toRates(rateTexts());
    const auto chosen = rules();
    if (!chosen)
        return;
    std::optional<wages::WageTable> table =
        wages::computeForWindow(m_ctx, period(), m_employee->currentText(), rates, rounding(), *chosen);
    if (!table)
        return;
    // An empty table gives a message with no icon, and any earlier preview stays open.
    if (table->lines.empty()) {
        m_ctx.prompter.inform(QString::fromUtf16(wages::nothingToComputeText), MessageIcon::None);
        return;
    }
    // One preview at a time: the slips of the latest figures.
    delete m_payslipWindow;
    // The table is moved into the preview, which is a child of this dialog.
    m_payslipWindow = new PayslipPreviewWindow(std::move(*table), rates, m_ctx.prompter, this);
    m_payslipWindow->show();
}

void WageWindow::showChart()
{
    // The chart is built only after a successful compute, from the table it wrote into m_ctx.grid.
    if (!compute())
        return;
    // Its parent is the dialog's parent and not the dialog, so the chart stays open after this
    // window closes.
    auto *chart = new WageChartWindow(wages::chartOf(m_ctx.grid), m_ctx.prompter, parentWidget());
    chart->show();
}

} // namespace quorvel
