/*
 * Lays out payslips on any paged paint device, and wraps that into an in-memory PDF and an atomic
 * file write. printPayslips scales the painter so all geometry is in points, wraps each row's
 * rates text first to find the tallest slip, and from that height derives how many slips share a
 * page. Each slip is drawn by drawSlip in its own clipped slot, with a dashed cut line above every
 * slot but the first, and the table's totals finish at the foot of the last page or a new one.
 * payslipPdf runs the same painting into a QPdfWriter over a QBuffer, and savePayslipPdf writes
 * those bytes, turning each failure into a Chinese reason.
 */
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
#include "common/TextWrap.h"
#include "wages/Money.h"
#include "wages/WageComputation.h"

namespace quorvel::wages {
namespace {

// The slips are laid out in points (1/72 inch), whatever the device's resolution.
constexpr double pointsPerInch = 72.0;
// Vertical spacing in points: padding above and below a slip, gap between its blocks, and the
// height of one cell row, a titled cell being two of these.
constexpr double padding = 8.0;
constexpr double gap = 5.0;
constexpr double cellRowHeight = 17.0;

// Pixel sizes are used so that, under the painter's scale, text comes out in points whatever the
// device's resolution.
QFont slipFont(int pixels, bool bold = false)
{
    // The font the program's Chinese texts are drawn with; others fall back to it for Han.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Built once per printPayslips call and shared by every slip, by the height calculation and by the
// line wrapping.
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

// "实发工资：… 元": the amount its capital numerals say, to the 分. A figure with more decimals
// (不取整) is shown rounded, and says so and what was computed.
QString paidLine(double total, MoneyRounding rounding)
{
    // Rounded modes print through moneyText. With no rounding, an amount exact to the fen prints
    // as computed, while e.g. 1234.567 prints 1234.57 with the computed value after it; when
    // roundedDecimal gives nothing, the plain figure is printed.
    if (rounding != MoneyRounding::None)
        return text(u"实发工资：%1 元").arg(moneyText(total, rounding));
    const std::optional<QString> fen = roundedDecimal(total, 2);
    if (!fen || figure(fen->toDouble()) == figure(total))
        return text(u"实发工资：%1 元").arg(figure(total));
    return text(u"实发工资：%1 元（按分取整，计算值 %2）").arg(*fen, figure(total));
}

// "12月16日", with the year when the slip's dates lie in several years.
QString dayText(const QDate &day, bool withYear)
{
    if (!day.isValid())
        return text(u"无日期");
    return withYear ? text(u"%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day())
                    : text(u"%1月%2日").arg(day.month()).arg(day.day());
}

// The items of one set of rates, in the words of the slip.
QStringList rateItems(const WageRates &rates, const PayRules &rules)
{
    QStringList items;
    items << text(u"正班 %1 元/小时").arg(figure(rates.regularRate));
    // Under 按劳动法 overtime has no rate of its own: it is the regular rate times the multipliers,
    // listed with '/' between them instead of ','.
    if (rules.byDayType())
        items << text(u"加班按劳动法 %1 倍")
                     .arg(settings::multipliersText(rules.multipliers).replace(QLatin1Char(','), QLatin1Char('/')));
    else
        items << text(u"加班 %1 元/小时").arg(figure(rates.overtimeRate));
    items << text(u"计件 %1 元/%2 件").arg(figure(rates.pieceRate), figure(rates.piecesPerUnit))
          << text(u"旷工扣 %1 元/天").arg(figure(rates.absenceDeduction))
          << text(u"迟到扣 %1 元/分钟").arg(figure(rates.lateDeduction));
    return items;
}

// The rates of a row paid by the roster: one set as one list; several, each stretch of days with
// its dates, the later ones with only what changed ("12月1日–12月15日 正班 20 元/小时，…；12月16日–
// 12月31日 正班 22 元/小时").
QString rosterRatesText(const WageLine &line, const PayRules &rules)
{
    const std::vector<RatePeriod> &periods = line.ratePeriods;
    if (periods.size() == 1)
        return text(u"工资标准：") + rateItems(periods.front().rates, rules).join(text(u"，"));
    // The year goes on every date once any period starts in another year than the first period, or
    // any period crosses a year end.
    bool severalYears = false;
    for (const RatePeriod &period : periods)
        severalYears = severalYears ||
                       (period.first.isValid() && period.first.year() != periods.front().first.year()) ||
                       (period.last.isValid() && period.last.year() != period.first.year());
    QStringList parts;
    QStringList previous;
    // Items are compared by position with the previous period's; rateItems always yields five
    // items in one order for the same rules, so the indexes line up.
    for (const RatePeriod &period : periods) {
        const QStringList items = rateItems(period.rates, rules);
        QStringList changed;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (previous.isEmpty() || previous.at(i) != items.at(i))
                changed << items.at(i);
        }
        // A period whose rates all match the previous one is still listed, as 同前, so every stretch
        // of days appears.
        if (changed.isEmpty())
            changed << text(u"同前");
        // An invalid first date marks the entry rateRows adds for undated records.
        const QString days = period.first.isValid()
                                 ? dayText(period.first, severalYears) + text(u"–") + dayText(period.last, severalYears)
                                 : text(u"无日期的记录");
        parts << days + QLatin1Char(' ') + changed.join(text(u"，")) +
                     (period.fallback ? text(u"（未在名册中设定，按计算工资窗口的标准）") : QString());
        previous = items;
    }
    return text(u"工资标准：") + parts.join(text(u"；"));
}

// "底薪 3000 × 11/30 = 1100.00；补贴 200；其他扣款 150 × 11/30 = 55.00", each month named when there
// are several.
QString monthlyText(const WageLine &line)
{
    // Indexes 0..2 follow the same order as MonthlyShare's values and amounts.
    const char16_t *names[3] = {u"底薪", u"补贴", u"其他扣款"};
    QStringList parts;
    for (size_t item = 0; item < 3; ++item) {
        QStringList shares;
        for (const MonthlyShare &share : line.monthly) {
            // A month with a zero prorated amount is left out of that item, and an item with no
            // amounts in any month is left out entirely.
            if (share.amounts[item] == 0.0)
                continue;
            QString part = figure(share.values[item]);
            // The proration shows only for a partial month; e.g. 3000 for 11 of 30 days gives
            // "3000 × 11/30 = 1100.00".
            if (share.employed != share.days)
                part += text(u" × %1/%2 = %3")
                            .arg(share.employed)
                            .arg(share.days)
                            .arg(moneyText(share.amounts[item], MoneyRounding::Fen));
            if (line.monthly.size() > 1)
                part = (share.first.day() == 1
                            ? text(u"%1月 ").arg(share.last.month())
                            : text(u"%1–%2 ").arg(dayText(share.first, false), dayText(share.last, false))) +
                       part;
            shares << part;
        }
        if (!shares.isEmpty())
            parts << text(names[item]) + QLatin1Char(' ') + shares.join(text(u"，"));
    }
    return parts.join(text(u"；"));
}

// The rates a slip was paid at: the row's own under a roster, else those of the wage window.
QString ratesText(const WageRates &rates, const WageTable &table, const WageLine *row = nullptr)
{
    QStringList parts;
    // A row with rate periods lists them; no row at all (one set of rates for every slip) or a row
    // off the roster gets the window's rates; a roster row without periods gets no rate list.
    if (row && !row->ratePeriods.empty())
        parts << rosterRatesText(*row, table.rules);
    else if (!row || !row->onRoster)
        parts << text(u"工资标准：") + rateItems(rates, table.rules).join(text(u"，"));
    // A worker of the roster without records was paid no rate, only the monthly items.
    if (table.rounding != MoneyRounding::None)
        parts << text(u"金额取整到%1").arg(roundingName(table.rounding));
    if (row && !row->monthly.empty())
        parts << monthlyText(*row);
    return parts.join(text(u"；"));
}

QString totalsLine(const WageTable &table)
{
    // The table's summary, drawn once after the last slip.
    const WageTotals totals = totalsOf(table);
    QString line = text(u"%1：%2人，正班工时 %3，加班工时 %4，件数 %5，总工资 %6 元")
                       .arg(text(wages::totalsText), QString::number(totals.employees), figure(totals.sums.regular),
                            figure(totals.sums.overtime), figure(totals.sums.pieces),
                            moneyText(totals.sums.total, table.rounding));
    if (table.monthlyItems)
        line += text(u"，应发工资 %1 元").arg(moneyText(totals.sums.payable, table.rounding));
    return line;
}

double lineHeight(const QFont &font)
{
    // The line pitch is 1.3 times the font height, used for measuring and drawing alike so the
    // counted heights match what is drawn.
    return QFontMetricsF(font).height() * 1.3;
}

// A line of items in as many lines as the width needs, broken between its items.
QStringList wrapped(const QString &line, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    // Widths are measured in the font the lines are drawn in, so each wrapped line fits the page
    // width.
    return textwrap::wrapBetweenItems(line, width,
                                      [&metrics](const QString &part) { return metrics.horizontalAdvance(part); });
}

void drawLines(QPainter &painter, const QFont &font, double top, double width, const QStringList &lines)
{
    painter.setFont(font);
    const double height = lineHeight(font);
    for (const QString &line : lines) {
        painter.drawText(QRectF(0, top, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += height;
    }
}

// One row of titled cells, the titles above the values, across the width.
double drawCells(QPainter &painter, const Fonts &fonts, double top, double width, const QStringList &titles,
                 const QStringList &values)
{
    // Inside the width by a line's breadth, so that the right edge is not clipped away.
    const double cellWidth = (width - 1.0) / static_cast<double>(titles.size());
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));
    // Cells start at x = 0.5 so the 0.5-point border stroke is not clipped at the slot's left
    // edge; e.g. a width of 523 with six titles gives cells 87 points wide.
    for (int i = 0; i < titles.size(); ++i) {
        const QRectF title(0.5 + i * cellWidth, top, cellWidth, cellRowHeight);
        const QRectF value(0.5 + i * cellWidth, top + cellRowHeight, cellWidth, cellRowHeight);
        painter.fillRect(title, QColor(0xEE, 0xEE, 0xEE));
        painter.drawRect(title);
        painter.drawRect(value);
        painter.setFont(fonts.heading);
        // Titles are elided to leave 2 points on each side; values are drawn unelided.
        painter.drawText(title, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(fonts.heading).elidedText(titles.at(i), Qt::ElideRight, cellWidth - 4));
        painter.setFont(fonts.body);
        painter.drawText(value, Qt::AlignCenter | Qt::TextSingleLine, values.at(i));
    }
    // Restores the pen saved above so the borders' pen does not carry over to later drawing.
    painter.restore();
    // Returns the y just below the value row; callers add the gap themselves.
    return top + 2 * cellRowHeight;
}

// The rates take as many lines as they need; under 按劳动法 a row of cells gives the overtime of
// the three kinds, with monthly items another gives them and 应发工资.
double slipHeight(const Fonts &fonts, int rateLines, bool byDayType, bool monthly)
{
    // Must add up the same steps drawSlip takes (title, two cell blocks, the optional day-type and
    // monthly blocks, total line, rate lines), or slips would overlap their slots; e.g. with
    // neither option it is 8 + title + 5 + 34 + 5 + 34 + 5 + total + the rate lines + 8.
    return padding + lineHeight(fonts.title) + gap + 2 * cellRowHeight + gap + 2 * cellRowHeight + gap +
           (byDayType ? 2 * cellRowHeight + gap : 0.0) + (monthly ? 2 * cellRowHeight + gap : 0.0) +
           lineHeight(fonts.total) + rateLines * lineHeight(fonts.small) + padding;
}

void drawSlip(QPainter &painter, const Fonts &fonts, double width, const WageLine &line, MoneyRounding rounding,
              const QStringList &rates, bool byDayType, bool monthly)
{
    const auto money = [rounding](double amount) { return moneyText(amount, rounding); };
    const WageFigures &f = line.figures;
    double y = padding;
    const double titleHeight = lineHeight(fonts.title);
    painter.setFont(fonts.title);
    const QString title = text(u"工资条");
    painter.drawText(QRectF(0, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    // The employee details start 24 points past the title and are elided to the rest of the line.
    const double titleWidth = QFontMetricsF(fonts.title).horizontalAdvance(title) + 24;
    painter.setFont(fonts.body);
    QString who = text(u"姓名：%1").arg(line.name);
    if (!line.number.isEmpty())
        who += text(u"    工号：%1").arg(line.number);
    if (!line.team.isEmpty())
        who += text(u"    班组：%1").arg(line.team);
    who += text(u"        期间：%1").arg(line.period);
    painter.drawText(QRectF(titleWidth, y, width - titleWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(fonts.body).elidedText(who, Qt::ElideRight, width - titleWidth));
    y += titleHeight + gap;

    // Counts are plain figures and the money row uses the rounding mode, so hours and pieces are
    // never rounded like money.
    y = drawCells(
        painter, fonts, y, width,
        {text(u"正班工时"), text(u"加班工时"), text(u"件数"), text(u"旷工天数"), text(u"迟到分钟"), text(u"请假天数")},
        {figure(f.regular), figure(f.overtime), figure(f.pieces), figure(f.absence), figure(f.late), figure(f.leave)});
    y += gap;
    y = drawCells(painter, fonts, y, width,
                  {text(u"正班工资(元)"), text(u"加班工资(元)"), text(u"计件工资(元)"), text(u"扣除工资(元)"),
                   text(u"总工资(元)")},
                  {money(f.regularPay), money(f.overtimePay), money(f.piecePay), money(f.deductions), money(f.total)});
    y += gap;
    // These optional blocks must follow the same flags slipHeight was given.
    if (byDayType) {
        QStringList titles;
        for (const char16_t *title : dayTypeColumnTitles)
            titles << text(title);
        const OvertimeKinds &k = f.kinds;
        y = drawCells(painter, fonts, y, width, titles,
                      {figure(k.workdayHours), figure(k.restDayHours), figure(k.holidayHours), money(k.workdayPay),
                       money(k.restDayPay), money(k.holidayPay)});
        y += gap;
    }
    if (monthly) {
        QStringList titles;
        for (const char16_t *title : monthlyColumnTitles)
            titles << text(title);
        y = drawCells(painter, fonts, y, width, titles,
                      {money(f.base), money(f.allowance), money(f.otherDeduction), money(f.payable)});
        y += gap;
    }

    const double totalHeight = lineHeight(fonts.total);
    painter.setFont(fonts.total);
    // With monthly items what is paid is 应发工资.
    const double paid = monthly ? f.payable : f.total;
    QString total = paidLine(paid, rounding);
    // The capital-numeral form is appended only when capitalAmount gives text for the amount.
    if (const QString capital = capitalAmount(paid); !capital.isEmpty())
        total += text(u"        大写：") + capital;
    painter.drawText(QRectF(0, y, width, totalHeight), Qt::AlignLeft | Qt::AlignVCenter, total);
    y += totalHeight;
    // The rate lines come wrapped from printPayslips, so their height is already in the slip
    // height.
    drawLines(painter, fonts.small, y, width, rates);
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
    // An empty table is not painted at all, not even its totals.
    if (table.lines.empty())
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Device pixels are scaled to points, so width and height become the page's printable area in
    // points; e.g. at 300 dpi the scale is 300/72, about 4.17.
    const double scaleX = device.logicalDpiX() / pointsPerInch;
    const double scaleY = device.logicalDpiY() / pointsPerInch;
    painter.scale(scaleX, scaleY);
    const double width = device.width() / scaleX;
    const double height = device.height() / scaleY;

    const Fonts fonts;
    const bool byDayType = table.rules.byDayType();
    // Under a roster each slip has its own rates; the slips are as high as the one with most lines.
    std::vector<QStringList> rateLines;
    int mostLines = 0;
    for (const WageLine &line : table.lines) {
        // With byRoster each slip gets its own row's rates; otherwise every slip shows the same
        // window rates.
        rateLines.push_back(wrapped(ratesText(rates, table, table.byRoster ? &line : nullptr), fonts.small, width));
        mostLines = std::max(mostLines, static_cast<int>(rateLines.back().size()));
    }
    const double slip = slipHeight(fonts, mostLines, byDayType, table.monthlyItems);
    // As many as asked for, or fewer when they would not fit; a slip is never cut.
    const int perPage = std::clamp(static_cast<int>(height / slip), 1, std::max(slipsPerPage, 1));
    // The page is split into equal slots, so spare height is shared out between the slips.
    const double slot = height / perPage;

    int onPage = 0;
    size_t index = 0;
    for (const WageLine &line : table.lines) {
        // A new page is started only when another slip comes, so none follows the last slip.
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
        // The clip keeps a slip's drawing inside its slot.
        painter.setClipRect(QRectF(0, 0, width, slot));
        drawSlip(painter, fonts, width, line, table.rounding, rateLines[index++], byDayType, table.monthlyItems);
        painter.restore();
        ++onPage;
    }

    // The period's totals at the foot of the last page, or on a page of their own.
    const QStringList totals = wrapped(totalsLine(table), fonts.body, width);
    const double totalsHeight = static_cast<double>(totals.size()) * lineHeight(fonts.body) + gap;
    // The bottom of the last slip on the current page; the totals go at the foot of this page
    // unless that slip reaches within a gap of them.
    const double lastSlipEnd = (onPage - 1) * slot + slip;
    if (lastSlipEnd + gap > height - totalsHeight) {
        if (!device.newPage())
            return false;
    } else if (onPage < perPage) {
        drawCutLine(painter, onPage * slot, width);
    }
    // The first totals line starts a gap below height − totalsHeight, so the last one ends at the
    // foot of the page.
    drawLines(painter, fonts.body, height - totalsHeight + gap, width, totals);
    // Ending the painter finishes the pages on the device; its result is the function's result.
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
        // The layout is in points, so the resolution only sets how finely it is rendered.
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
    // Sets *error only when a pointer was given, and returns false for use as the function's
    // result.
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Checked here too, so the empty table gets its own reason instead of the general layout
    // failure.
    if (table.lines.empty())
        return fail(QString::fromUtf16(u"没有可打印的工资条"));
    const std::optional<QByteArray> pdf = payslipPdf(table, rates, slipsPerPage);
    if (!pdf) {
        qCWarning(lcWages) << "the payslips could not be laid out as a PDF";
        return fail(QString::fromUtf16(u"工资条无法生成"));
    }
    // Nothing was written when this fails; the reason names the path in the platform's separators.
    if (!safefile::writeAtomically(path, *pdf))
        return fail(QString::fromUtf16(u"无法写入 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace quorvel::wages
