/*
 * Shows a dialog of two bar charts drawn from WageChartData: pay per worker on one tab, and
 * regular and overtime hours side by side on the other. barChart builds each chart's series, axes
 * and view, parented to the tab widget. The save button asks the Prompter for a path, renders the
 * tab shown as a PNG through picture(), and passes it to wages::savePicture. A failure is reported
 * in the log and to the user.
 */
#include "wages/WageChartWindow.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QPushButton>
#include <QTabWidget>
#include <QValueAxis>

#include "common/Logging.h"
#include "common/SafeFile.h"
#include "context/Prompter.h"

namespace quorvel {

namespace {

QChartView *barChart(const QString &title, const QStringList &names,
                     const std::vector<std::pair<QString, const std::vector<double> *>> &sets, QWidget *parent)
{
    auto *series = new QBarSeries;
    // Both bounds start at 0, so the value axis always includes zero. A negative value, say a
    // total of -50, pulls bottom below it.
    double top = 0;
    double bottom = 0;
    for (const auto &[caption, values] : sets) {
        auto *set = new QBarSet(caption);
        set->setLabelColor(Qt::black);
        for (double value : *values) {
            *set << value;
            top = std::max(top, value);
            bottom = std::min(bottom, value);
        }
        series->append(set);
    }
    // Each bar's value above it, while the bars are wide enough for one.
    series->setLabelsVisible(names.size() * static_cast<qsizetype>(sets.size()) <= 12);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(10);
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(names);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    // The 10% headroom leaves space for the labels above the bars. When every value is 0, top
    // equals bottom and the range becomes 0 to 1, so the axis still has a span.
    axisY->setRange(bottom, top > bottom ? top * 1.1 : bottom + 1);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->setVisible(sets.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(560, 360);
    return view;
}

} // namespace

WageChartWindow::WageChartWindow(const wages::WageChartData &data, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("工资图表"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    const QString period = data.period.isEmpty() ? QString() : QStringLiteral("（%1）").arg(data.period);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("图表"));
    // "总工资(元)" or "应发工资(元)": the bars' title and the tab's are the figure's name.
    const QString paid = data.totalTitle.left(data.totalTitle.indexOf(QLatin1Char('(')));
    m_tabs->addTab(barChart(QStringLiteral("每人%1（元）").arg(paid) + period, data.names,
                            {{data.totalTitle, &data.totals}}, m_tabs),
                   paid);
    m_tabs->addTab(barChart(QStringLiteral("每人工时") + period, data.names,
                            {{QStringLiteral("正班工时"), &data.regular}, {QStringLiteral("加班工时"), &data.overtime}},
                            m_tabs),
                   QStringLiteral("工时"));

    auto *save = new QPushButton(QStringLiteral("保存图片"), this);
    save->setObjectName(QStringLiteral("保存图片"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("关闭"));
    connect(save, &QPushButton::clicked, this, &WageChartWindow::savePicture);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
}

QByteArray WageChartWindow::picture() const
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Only the current tab's chart view is rendered. If encoding fails the result is empty, which
    // savePicture treats as a failure.
    if (!m_tabs->currentWidget()->grab().save(&buffer, "PNG"))
        return {};
    return png;
}

void WageChartWindow::savePicture()
{
    const auto path = m_prompter.chooseFile(FileDialogKind::Save, QStringLiteral("保存图片"),
                                            QStringLiteral("PNG 图片(*.png)"), QStringLiteral("png"));
    // A cancelled file dialog saves nothing and shows nothing.
    if (!path)
        return;
    QString error;
    // An empty error is shown as a picture that could not be made. Any other failure shows the
    // write-failure text for the path, and the detailed reason stays in the log.
    if (!wages::savePicture(picture(), *path, &error)) {
        qCWarning(lcWages).noquote() << "cannot save the chart to" << *path << "-" << error;
        m_prompter.inform(
            QStringLiteral("保存失败：%1")
                .arg(error.isEmpty() ? QStringLiteral("图片无法生成") : safefile::writeFailureText(*path)),
            MessageIcon::Warning);
    }
}

} // namespace quorvel
