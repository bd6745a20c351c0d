#include "wages/WageWindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/Clock.h"
#include "common/DateChoices.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/RecordQuery.h"
#include "wages/Money.h"
#include "wages/PayslipPreviewWindow.h"
#include "wages/WageChart.h"
#include "wages/WageChartWindow.h"

namespace quorvel {

WageWindow::WageWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_ini(ctx.ini())
{
    setWindowTitle(QStringLiteral("计算工资"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Laid out by rows, so that every text fits whatever the font and the screen's scale.
    auto *rows = new QVBoxLayout(this);
    auto newRow = [rows] {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
        return row;
    };
    auto label = [this](QHBoxLayout *row, const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        row->addWidget(l);
        return l;
    };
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
    auto edit = [this, numberCharacters](QHBoxLayout *row, const char16_t *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(name));
        box->setValidator(numberCharacters);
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
    for (const wages::MoneyRounding choice : wages::allRoundings)
        m_rounding->addItem(wages::roundingName(choice), static_cast<int>(choice));
    m_rounding->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_rounding);
    row->addStretch();

    rows->addSpacing(12);
    row = newRow();
    auto *computeButton = new QPushButton(QStringLiteral("计算"), this);
    computeButton->setObjectName(QStringLiteral("按钮1"));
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
    connect(computeButton, &QPushButton::clicked, this, &WageWindow::compute);
    connect(payslipButton, &QPushButton::clicked, this, &WageWindow::printPayslips);
    connect(chartButton, &QPushButton::clicked, this, &WageWindow::showChart);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    layout()->setSizeConstraint(QLayout::SetMinimumSize);

    const wages::RateTexts rates = wages::readRates(m_ini);
    m_regular->setText(rates.regular);
    m_overtime->setText(rates.overtime);
    m_piece->setText(rates.piece);
    m_piecesPerUnit->setText(rates.piecesPerUnit);
    m_late->setText(rates.late);
    m_absence->setText(rates.absence);
    m_rounding->setCurrentIndex(m_rounding->findData(static_cast<int>(wages::readRounding(m_ini))));

    const auto [year, month] = wages::defaultPeriod(clock::today());
    m_year->setCurrentText(year);
    m_month->setCurrentText(month);
    m_day->setCurrentText(QString());
    m_employee->setCurrentText(QString::fromUtf16(wages::allEmployees));
}

WageWindow::~WageWindow()
{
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
    return wages::periodCondition(m_year->currentText(), m_month->currentText(), m_day->currentText());
}

wages::MoneyRounding WageWindow::rounding() const
{
    return static_cast<wages::MoneyRounding>(m_rounding->currentData().toInt());
}

bool WageWindow::compute()
{
    return wages::computeIntoGrid(m_ctx, period(), m_employee->currentText(), wages::toRates(rateTexts()), rounding());
}

void WageWindow::printPayslips()
{
    const wages::WageRates rates = wages::toRates(rateTexts());
    std::optional<wages::WageTable> table =
        wages::computeForWindow(m_ctx, period(), m_employee->currentText(), rates, rounding());
    if (!table)
        return;
    if (table->lines.empty()) {
        m_ctx.prompter.inform(QString::fromUtf16(wages::nothingToComputeText), MessageIcon::None);
        return;
    }
    // One preview at a time: the slips of the latest figures.
    delete m_payslipWindow;
    m_payslipWindow = new PayslipPreviewWindow(std::move(*table), rates, m_ctx.prompter, this);
    m_payslipWindow->show();
}

void WageWindow::showChart()
{
    if (!compute())
        return;
    auto *chart = new WageChartWindow(wages::chartOf(m_ctx.grid), m_ctx.prompter, parentWidget());
    chart->show();
}

} // namespace quorvel
