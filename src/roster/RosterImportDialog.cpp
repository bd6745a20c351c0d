/*
 * Shows an import preview as a read-only table with one line per row, a summary of the file's and
 * rows' problems, and an 导入 button that is enabled only when the preview is writable. The dialog
 * writes nothing: pressing 导入 just accepts it, and the caller, seeing Accepted, does the import.
 * The preview is read only while the constructor runs and is not kept.
 */
#include "roster/RosterImportDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "roster/RosterList.h"

namespace quorvel {

// All three widgets get the dialog as parent, so Qt deletes them with it.
RosterImportDialog::RosterImportDialog(const roster::ImportPreview &preview, const QString &title, QWidget *parent)
    : QDialog(parent), m_rows(new QTableWidget(this)), m_summary(new QLabel(this)),
      m_import(new QPushButton(QStringLiteral("导入"), this))
{
    setWindowTitle(title);
    m_rows->setObjectName(QStringLiteral("预览表"));
    m_summary->setObjectName(QStringLiteral("标签_结果"));
    m_summary->setWordWrap(true);
    m_import->setObjectName(QStringLiteral("按钮_导入"));

    // The order of these titles must match the order of `cells` below, cell for cell; changing one
    // without the other shifts every column.
    const QStringList titles{QStringLiteral("行"),       QStringLiteral("姓名"),     QStringLiteral("工号"),
                             QStringLiteral("班组"),     QStringLiteral("入职日期"), QStringLiteral("考勤卡号"),
                             QStringLiteral("工资标准"), QStringLiteral("问题")};
    m_rows->setColumnCount(static_cast<int>(titles.size()));
    m_rows->setHorizontalHeaderLabels(titles);
    m_rows->setRowCount(static_cast<int>(preview.rows.size()));
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->verticalHeader()->hide();
    for (int r = 0; r < static_cast<int>(preview.rows.size()); ++r) {
        const roster::ImportRow &row = preview.rows[static_cast<size_t>(r)];
        const QStringList cells{row.line > 0 ? QString::number(row.line) : QString(),
                                row.worker.name,
                                row.worker.number,
                                row.worker.team,
                                roster::dayText(row.worker.hired),
                                row.worker.card,
                                row.hasRates() ? QStringLiteral("有") : QString(),
                                row.problem};
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Every cell of a row with a problem is painted dark red, not just the 问题 cell, so bad
            // rows stand out as a whole.
            if (!row.problem.isEmpty())
                item->setForeground(QColor(0xB0, 0, 0));
            m_rows->setItem(r, c, item);
        }
    }
    m_rows->resizeColumnsToContents();
    m_rows->horizontalHeader()->setStretchLastSection(true);

    QStringList summary;
    if (!preview.problem.isEmpty())
        summary << preview.problem;
    if (!preview.unknownTitles.isEmpty())
        summary << QStringLiteral("未知的列：") + preview.unknownTitles.join(QStringLiteral("、"));
    // Writable means no problems, so it gets the plain count. Otherwise, with row problems it
    // gives both counts, e.g. 12 rows of which 3 have problems gives "共 12 行，其中 3 行有问题". A preview
    // blocked only by a whole-file problem shows just that problem and the unknown titles.
    if (preview.writable())
        summary << QStringLiteral("共 %1 行，可以导入。").arg(preview.rows.size());
    else if (preview.problemCount() > 0)
        summary << QStringLiteral("共 %1 行，其中 %2 行有问题；请改正后再导入，有问题时一行也不导入。")
                       .arg(preview.rows.size())
                       .arg(preview.problemCount());
    m_summary->setText(summary.join(u'\n'));
    // The button follows writable() exactly, so a preview that cannot be written cannot be
    // accepted through it.
    m_import->setEnabled(preview.writable());

    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_rows, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 420);
}

} // namespace quorvel
