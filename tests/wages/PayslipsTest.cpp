#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "WageRecords.h"
#include "Workspace.h"
#include "wages/Money.h"
#include "wages/Payslips.h"
#include "wages/WageComputation.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("二月");

// Workers 工1, 工2, … in February 2013, worker n with n hours.
std::vector<WageRecord> workers(int count)
{
    std::vector<WageRecord> records;
    for (int n = 1; n <= count; ++n) {
        WageRecord r;
        r.name = QStringLiteral("工%1").arg(n);
        r.year = 2013;
        r.month = 2;
        r.regular = n;
        records.push_back(r);
    }
    return records;
}

wages::WageTable tableOf(Workspace &ws, const std::vector<WageRecord> &records, const wages::WageRates &rates,
                         wages::MoneyRounding rounding)
{
    const QString file = ws.path(QStringLiteral("w.mdb"));
    EXPECT_TRUE(makeWageDatabase(file, sheetName, QStringLiteral("pw"), records));
    EXPECT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    return wages::computeWages(ws.db, sheetName,
                               wages::periodCondition(QStringLiteral("2013"), QStringLiteral("2"), {}),
                               QString::fromUtf16(wages::allEmployees), rates, rounding);
}

struct SlipCase
{
    int workers;
    int slipsPerPage;
    int pages;
};

// Every slip whole on one page, in order, as many to a page as asked; the totals after the last.
TEST(Payslips, EveryWorkerOnOneSlipNeverSplitAcrossPages)
{
    const SlipCase cases[] = {{1, 3, 1}, {3, 3, 1}, {4, 3, 2}, {7, 3, 3}, {5, 2, 3}};
    for (const SlipCase &c : cases) {
        Workspace ws;
        wages::WageRates rates;
        rates.regularRate = 10.5;
        const wages::WageTable table = tableOf(ws, workers(c.workers), rates, wages::MoneyRounding::Fen);
        const QString pdf = ws.path(QStringLiteral("slips.pdf"));
        QString error;
        ASSERT_TRUE(wages::savePayslipPdf(pdf, table, rates, &error, c.slipsPerPage)) << error.toStdString();

        const auto pages = pdfPages(pdf);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->size(), c.pages) << c.workers << " workers";
        for (int n = 1; n <= c.workers; ++n) {
            const int page = (n - 1) / c.slipsPerPage;
            const QString text = pages->value(page);
            // The name with its period, and the total in figures, on the slip's own page.
            EXPECT_TRUE(text.contains(QStringLiteral("姓名：工%1").arg(n))) << n;
            EXPECT_TRUE(text.contains(
                QStringLiteral("实发工资：%1 元").arg(wages::moneyText(n * 10.5, wages::MoneyRounding::Fen))))
                << n;
            for (int other = 0; other < pages->size(); ++other) {
                if (other != page) {
                    EXPECT_FALSE(pages->at(other).contains(QStringLiteral("姓名：工%1 ").arg(n))) << n;
                }
            }
        }
        // One slip's parts all lie on its page: as many titles and rate lines as names there.
        for (const QString &text : *pages)
            EXPECT_EQ(text.count(QStringLiteral("工资条")), text.count(QStringLiteral("工资标准：")));
        EXPECT_TRUE(pages->constLast().contains(QStringLiteral("合计：%1人").arg(c.workers)));
    }
}

TEST(Payslips, ShowTheSumsAmountsCapitalTotalAndRates)
{
    Workspace ws;
    WageRecord r;
    r.name = QStringLiteral("欧阳明月");
    r.year = 2013;
    r.month = 2;
    r.regular = 16;
    r.overtime = 2;
    r.pieces = 30;
    r.late = 22.5;
    wages::WageRates rates;
    rates.regularRate = 10;
    rates.overtimeRate = 15.625;
    rates.piecesPerUnit = 4;
    rates.pieceRate = 1.5;
    rates.lateDeduction = 0.5;
    // 160 + 31.25 + 11.25 - 11.25
    const wages::WageTable table = tableOf(ws, {r}, rates, wages::MoneyRounding::Fen);
    ASSERT_EQ(table.lines.size(), 1u);
    ASSERT_EQ(table.lines[0].figures.total, 191.25);

    const QString pdf = ws.path(QStringLiteral("slips.pdf"));
    ASSERT_TRUE(wages::savePayslipPdf(pdf, table, rates));
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1);
    const QString text = pages->at(0);
    for (const QString &shown :
         {QStringLiteral("欧阳明月"), QStringLiteral("2013年2月"), QStringLiteral("正班工时"),
          QStringLiteral("请假天数"), QStringLiteral("计件工资(元)"), QStringLiteral("31.25"), QStringLiteral("22.5"),
          QStringLiteral("实发工资：191.25 元"), QStringLiteral("壹佰玖拾壹元贰角伍分"),
          QStringLiteral("正班 10 元/小时"), QStringLiteral("计件 1.5 元/4 件"), QStringLiteral("金额取整到分")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
}

// Amounts to the 分 show their two decimals; a rates line or a totals line too long for the
// width goes on in a second line, broken between its items, instead of being cut off.
TEST(Payslips, LongLinesWrapBetweenItemsAndAmountsShowTheirDecimals)
{
    Workspace ws;
    WageRecord r;
    r.name = QStringLiteral("甲");
    r.year = 2013;
    r.month = 2;
    r.regular = 7.75;
    r.late = 3;
    wages::WageRates rates;
    rates.regularRate = 10;
    rates.overtimeRate = 15.123456789012;
    rates.piecesPerUnit = 1234567.5;
    rates.pieceRate = 1.123456789012;
    rates.absenceDeduction = 100.123456789;
    rates.lateDeduction = 0.123456789012;
    const wages::WageTable table = tableOf(ws, {r}, rates, wages::MoneyRounding::Fen);
    const QString pdf = ws.path(QStringLiteral("slips.pdf"));
    ASSERT_TRUE(wages::savePayslipPdf(pdf, table, rates));
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1);
    const QString text = pages->at(0);
    // 77.5 - 0.37, and the 0.00 of what was not earned.
    for (const QString &shown : {QStringLiteral("77.50"), QStringLiteral("0.37"), QStringLiteral("0.00"),
                                 QStringLiteral("实发工资：77.13 元"), QStringLiteral("迟到扣 0.123456789012 元/分钟"),
                                 QStringLiteral("金额取整到分"), QStringLiteral("总工资 77.13 元")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x2026))) << "nothing is cut off with an ellipsis";
}

// A PDF that cannot be written leaves nothing behind, and an older one as it was.
TEST(Payslips, AFailedSaveLeavesNoHalfWrittenFile)
{
    Workspace ws;
    wages::WageRates rates;
    rates.regularRate = 1;
    const wages::WageTable table = tableOf(ws, workers(2), rates, wages::MoneyRounding::None);

    const QString notAFolder = ws.path(QStringLiteral("file"));
    ASSERT_TRUE(writeAll(notAFolder, "x"));
    QString error;
    EXPECT_FALSE(wages::savePayslipPdf(notAFolder + QStringLiteral("/slips.pdf"), table, rates, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入"))) << error.toStdString();
    EXPECT_EQ(readAll(notAFolder), QByteArray("x"));

    const QString older = ws.path(QStringLiteral("old.pdf"));
    ASSERT_TRUE(writeAll(older, "older slips"));
    EXPECT_FALSE(wages::savePayslipPdf(older, wages::WageTable{}, rates, &error));
    EXPECT_EQ(error, QStringLiteral("没有可打印的工资条"));
    EXPECT_EQ(readAll(older), QByteArray("older slips"));
    EXPECT_EQ(QDir(ws.dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.pdf")});
}

} // namespace
