#include "wages/WageWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/Clock.h"
#include "common/DateChoices.h"
#include "context/AppContext.h"

namespace quorvel {

WageWindow::WageWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_ini(ctx.ini())
{
    setWindowTitle(QStringLiteral("计算工资"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(408, 208);

    auto label = [this](const QString &name, const QString &text, int x, int y, int w, int h) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, h);
        return l;
    };
    // The unit after a box sits right beside it, whatever the width of the font's blanks.
    auto unitAfter = [this, &label](QWidget *box, const char16_t *unit, const QString &name) {
        const QString text = QString::fromUtf16(unit);
        label(name, text, box->geometry().right() + 3, box->y(), fontMetrics().horizontalAdvance(text) + 4,
              box->height());
    };
    auto combo = [this](const char16_t *name, const QStringList &items, int x, int y, int w, int h) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromUtf16(name));
        box->setEditable(true);
        box->addItems(items);
        box->setGeometry(x, y, w, h);
        return box;
    };
    // Only the characters of a real number, full-width ones too; a stored text is shown as it is.
    auto *numberCharacters =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9０-９+＋\\-－.．eEｅＥ]*")), this);
    auto edit = [this, numberCharacters](const char16_t *name, int x, int y) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(name));
        box->setValidator(numberCharacters);
        box->setGeometry(x, y, 40, 22);
        return box;
    };

    label(QStringLiteral("标签1"), QStringLiteral("日期："), 9, 12, 40, 16);
    m_year = combo(u"组合框_年", datechoices::years(), 46, 9, 55, 20);
    unitAfter(m_year, u"年", QStringLiteral("标签1_年"));
    m_month = combo(u"组合框_月", datechoices::months(), 121, 9, 40, 20);
    unitAfter(m_month, u"月", QStringLiteral("标签1_月"));
    m_day = combo(u"组合框_日", datechoices::days(), 180, 9, 40, 20);
    unitAfter(m_day, u"日", QStringLiteral("标签1_日"));
    // A little to the right, to leave room for the day's unit.
    label(QStringLiteral("标签6"), QStringLiteral("员工："), 238, 7, 36, 24);
    m_employee = combo(u"组合框_员工", {QString::fromUtf16(wages::allEmployees)}, 274, 9, 103, 22);
    label(QStringLiteral("标签3"), QStringLiteral("正班费："), 10, 39, 48, 22);
    m_regular = edit(u"编辑框_正班", 59, 39);
    label(QStringLiteral("标签2"), QStringLiteral("元 加班费："), 104, 39, 66, 22);
    m_overtime = edit(u"编辑框_加班", 171, 39);
    unitAfter(m_overtime, u"元", QStringLiteral("标签2_元"));
    label(QStringLiteral("标签7"), QStringLiteral("每："), 241, 39, 25, 22);
    m_piecesPerUnit = edit(u"编辑框_件单位", 266, 39);
    unitAfter(m_piecesPerUnit, u"件", QStringLiteral("标签7_件"));
    m_piece = edit(u"编辑框_计件", 332, 39);
    label(QStringLiteral("标签8"), QStringLiteral("元"), 378, 38, 17, 24);
    label(QStringLiteral("标签5"), QStringLiteral("旷工1天扣除工资："), 11, 72, 103, 22);
    m_absence = edit(u"编辑框_旷工", 114, 72);
    unitAfter(m_absence, u"元", QStringLiteral("标签5_元"));
    label(QStringLiteral("标签4"), QStringLiteral("迟到1分扣除工资："), 186, 72, 103, 22);
    m_late = edit(u"编辑框_迟到", 289, 72);
    unitAfter(m_late, u"元", QStringLiteral("标签4_元"));

    auto *computeButton = new QPushButton(QStringLiteral("计算"), this);
    computeButton->setObjectName(QStringLiteral("按钮1"));
    computeButton->setGeometry(114, 125, 70, 32);
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("按钮2"));
    closeButton->setGeometry(215, 125, 70, 32);
    connect(computeButton, &QPushButton::clicked, this, &WageWindow::compute);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    const wages::RateTexts rates = wages::readRates(m_ini);
    m_regular->setText(rates.regular);
    m_overtime->setText(rates.overtime);
    m_piece->setText(rates.piece);
    m_piecesPerUnit->setText(rates.piecesPerUnit);
    m_late->setText(rates.late);
    m_absence->setText(rates.absence);

    const auto [year, month] = wages::defaultPeriod(clock::today());
    m_year->setCurrentText(year);
    m_month->setCurrentText(month);
    m_day->setCurrentText(QString());
    m_employee->setCurrentText(QString::fromUtf16(wages::allEmployees));
}

WageWindow::~WageWindow()
{
    wages::saveRates(m_ini, rateTexts());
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

void WageWindow::compute()
{
    const RecordCondition period =
        wages::periodCondition(m_year->currentText(), m_month->currentText(), m_day->currentText());
    wages::computeIntoGrid(m_ctx, period, m_employee->currentText(), wages::toRates(rateTexts()));
}

} // namespace quorvel
