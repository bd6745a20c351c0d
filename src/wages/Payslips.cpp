#include "wages/Payslips.h"

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "common/Logging.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "wages/Money.h"
#include "wages/WageComputation.h"

namespace quorvel::wages {
namespace {

// The slips are laid out in points (1/72 inch), whatever the device's resolution.
constexpr double pointsPerInch = 72.0;
constexpr double padding = 8.0;
constexpr double gap = 5.0;
constexpr double cellRowHeight = 17.0;

QFont slipFont(int pixels, bool bold = false)
{
    // The font the program's Chinese texts are drawn with; others fall back to it for Han.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

struct Fonts
{
    QFont title = slipFont(13, true);
    QFont body = slipFont(10);
    QFont heading = slipFont(9);
    QFont total = slipFont(11, true);
    QFont small = slipFont(9);
};

QString figure(double value)
{
    return numbers::formatDouble(value);
}

QString text(const char16_t *chinese)
{
    return QString::fromUtf16(chinese);
}

QString ratesText(const WageRates &rates, const WageTable &table)
{
    const MoneyRounding rounding = table.rounding;
    QString line;
    if (table.rules.byDayType()) {
        const settings::Multipliers &m = table.rules.multipliers;
        // The multipliers of workday overtime, rest days and holidays, as the book keeps them.
        line =
            text(u"工资标准：正班 %1 元/小时，加班按劳动法 %2 倍，计件 %3 元/%4 件，旷工扣 %5 元/天，迟到扣 %6 "
                 u"元/分钟")
                .arg(figure(rates.regularRate),
                     settings::multipliersText(m).replace(QLatin1Char(','), QLatin1Char('/')), figure(rates.pieceRate),
                     figure(rates.piecesPerUnit), figure(rates.absenceDeduction), figure(rates.lateDeduction));
    } else {
        line = text(u"工资标准：正班 %1 元/小时，加班 %2 元/小时，计件 %3 元/%4 件，旷工扣 %5 元/天，迟到扣 %6 元/分钟")
                   .arg(figure(rates.regularRate), figure(rates.overtimeRate), figure(rates.pieceRate),
                        figure(rates.piecesPerUnit), figure(rates.absenceDeduction), figure(rates.lateDeduction));
    }
    if (rounding != MoneyRounding::None)
        line += text(u"；金额取整到%1").arg(roundingName(rounding));
    return line;
}

QString totalsLine(const WageTable &table)
{
    const WageTotals totals = totalsOf(table);
    return text(u"%1：%2人，正班工时 %3，加班工时 %4，件数 %5，总工资 %6 元")
        .arg(text(wages::totalsText), QString::number(totals.employees), figure(totals.sums.regular),
             figure(totals.sums.overtime), figure(totals.sums.pieces), figure(totals.sums.total));
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height() * 1.3;
}

// One row of titled cells, the titles above the values, across the width.
double drawCells(QPainter &painter, const Fonts &fonts, double top, double width, const QStringList &titles,
                 const QStringList &values)
{
    // Inside the width by a line's breadth, so that the right edge is not clipped away.
    const double cellWidth = (width - 1.0) / static_cast<double>(titles.size());
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));
    for (int i = 0; i < titles.size(); ++i) {
        const QRectF title(0.5 + i * cellWidth, top, cellWidth, cellRowHeight);
        const QRectF value(0.5 + i * cellWidth, top + cellRowHeight, cellWidth, cellRowHeight);
        painter.fillRect(title, QColor(0xEE, 0xEE, 0xEE));
        painter.drawRect(title);
        painter.drawRect(value);
        painter.setFont(fonts.heading);
        painter.drawText(title, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(fonts.heading).elidedText(titles.at(i), Qt::ElideRight, cellWidth - 4));
        painter.setFont(fonts.body);
        painter.drawText(value, Qt::AlignCenter | Qt::TextSingleLine, values.at(i));
    }
    painter.restore();
    return top + 2 * cellRowHeight;
}

// Under 按劳动法 a third row of cells gives the overtime of the three kinds.
double slipHeight(const Fonts &fonts, bool byDayType)
{
    return padding + lineHeight(fonts.title) + gap + 2 * cellRowHeight + gap + 2 * cellRowHeight + gap +
           (byDayType ? 2 * cellRowHeight + gap : 0.0) + lineHeight(fonts.total) + lineHeight(fonts.small) + padding;
}

void drawSlip(QPainter &painter, const Fonts &fonts, double width, const WageLine &line, const QString &rates,
              bool byDayType)
{
    const WageFigures &f = line.figures;
    double y = padding;
    const double titleHeight = lineHeight(fonts.title);
    painter.setFont(fonts.title);
    const QString title = text(u"工资条");
    painter.drawText(QRectF(0, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    const double titleWidth = QFontMetricsF(fonts.title).horizontalAdvance(title) + 24;
    painter.setFont(fonts.body);
    const QString who = text(u"姓名：%1        期间：%2").arg(line.name, line.period);
    painter.drawText(QRectF(titleWidth, y, width - titleWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(fonts.body).elidedText(who, Qt::ElideRight, width - titleWidth));
    y += titleHeight + gap;

    y = drawCells(
        painter, fonts, y, width,
        {text(u"正班工时"), text(u"加班工时"), text(u"件数"), text(u"旷工天数"), text(u"迟到分钟"), text(u"请假天数")},
        {figure(f.regular), figure(f.overtime), figure(f.pieces), figure(f.absence), figure(f.late), figure(f.leave)});
    y += gap;
    y = drawCells(
        painter, fonts, y, width,
        {text(u"正班工资(元)"), text(u"加班工资(元)"), text(u"计件工资(元)"), text(u"扣除工资(元)"),
         text(u"总工资(元)")},
        {figure(f.regularPay), figure(f.overtimePay), figure(f.piecePay), figure(f.deductions), figure(f.total)});
    y += gap;
    if (byDayType) {
        QStringList titles;
        for (const char16_t *title : dayTypeColumnTitles)
            titles << text(title);
        const OvertimeKinds &k = f.kinds;
        y = drawCells(painter, fonts, y, width, titles,
                      {figure(k.workdayHours), figure(k.restDayHours), figure(k.holidayHours), figure(k.workdayPay),
                       figure(k.restDayPay), figure(k.holidayPay)});
        y += gap;
    }

    const double totalHeight = lineHeight(fonts.total);
    painter.setFont(fonts.total);
    QString total = text(u"实发工资：%1 元").arg(figure(f.total));
    if (const QString capital = capitalAmount(f.total); !capital.isEmpty())
        total += text(u"        大写：") + capital;
    painter.drawText(QRectF(0, y, width, totalHeight), Qt::AlignLeft | Qt::AlignVCenter, total);
    y += totalHeight;
    painter.setFont(fonts.small);
    painter.drawText(QRectF(0, y, width, lineHeight(fonts.small)), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(fonts.small).elidedText(rates, Qt::ElideRight, width));
}

void drawCutLine(QPainter &painter, double y, double width)
{
    painter.save();
    painter.setPen(QPen(Qt::gray, 0.6, Qt::DashLine));
    painter.drawLine(QPointF(0, y), QPointF(width, y));
    painter.restore();
}

} // namespace

bool printPayslips(const WageTable &table, const WageRates &rates, QPagedPaintDevice &device, int slipsPerPage)
{
    if (table.lines.empty())
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double scaleX = device.logicalDpiX() / pointsPerInch;
    const double scaleY = device.logicalDpiY() / pointsPerInch;
    painter.scale(scaleX, scaleY);
    const double width = device.width() / scaleX;
    const double height = device.height() / scaleY;

    const Fonts fonts;
    const bool byDayType = table.rules.byDayType();
    const double slip = slipHeight(fonts, byDayType);
    // As many as asked for, or fewer when they would not fit; a slip is never cut.
    const int perPage = std::clamp(static_cast<int>(height / slip), 1, std::max(slipsPerPage, 1));
    const double slot = height / perPage;
    const QString rateLine = ratesText(rates, table);

    int onPage = 0;
    for (const WageLine &line : table.lines) {
        if (onPage == perPage) {
            if (!device.newPage())
                return false;
            onPage = 0;
        }
        const double top = onPage * slot;
        if (onPage > 0)
            drawCutLine(painter, top, width);
        painter.save();
        painter.translate(0, top);
        painter.setClipRect(QRectF(0, 0, width, slot));
        drawSlip(painter, fonts, width, line, rateLine, byDayType);
        painter.restore();
        ++onPage;
    }

    // The period's totals at the foot of the last page, or on a page of their own.
    const double totalsHeight = lineHeight(fonts.body) + gap;
    const double lastSlipEnd = (onPage - 1) * slot + slip;
    if (lastSlipEnd + gap > height - totalsHeight) {
        if (!device.newPage())
            return false;
    } else if (onPage < perPage) {
        drawCutLine(painter, onPage * slot, width);
    }
    painter.setFont(fonts.body);
    painter.drawText(QRectF(0, height - lineHeight(fonts.body), width, lineHeight(fonts.body)),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(fonts.body).elidedText(totalsLine(table), Qt::ElideRight, width));
    return painter.end();
}

std::optional<QByteArray> payslipPdf(const WageTable &table, const WageRates &rates, int slipsPerPage)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(QString::fromUtf16(u"工资条"));
        pdf.setCreator(QStringLiteral("Quorvel"));
        if (!printPayslips(table, rates, pdf, slipsPerPage))
            return std::nullopt;
    }
    return bytes;
}

bool savePayslipPdf(const QString &path, const WageTable &table, const WageRates &rates, QString *error,
                    int slipsPerPage)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (table.lines.empty())
        return fail(QString::fromUtf16(u"没有可打印的工资条"));
    const std::optional<QByteArray> pdf = payslipPdf(table, rates, slipsPerPage);
    if (!pdf) {
        qCWarning(lcWages) << "the payslips could not be laid out as a PDF";
        return fail(QString::fromUtf16(u"工资条无法生成"));
    }
    if (!safefile::writeAtomically(path, *pdf))
        return fail(QString::fromUtf16(u"无法写入 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace quorvel::wages
