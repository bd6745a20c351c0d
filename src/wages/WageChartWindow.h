#pragma once

#include <QDialog>

#include "wages/WageChart.h"

class QTabWidget;

namespace quorvel {

class Prompter;

// "工资图表": a bar per worker of the computed wage table, total pay on one tab and regular and
// overtime hours on the other; "保存图片" writes the tab shown as a PNG file.
class WageChartWindow : public QDialog
{
    Q_OBJECT

public:
    WageChartWindow(const wages::WageChartData &data, Prompter &prompter, QWidget *parent);

    QTabWidget *tabs() const { return m_tabs; }
    // The tab shown, as a PNG picture.
    QByteArray picture() const;
    void savePicture();

private:
    Prompter &m_prompter;
    QTabWidget *m_tabs;
};

} // namespace quorvel
