#pragma once

#include <QDialog>

#include "roster/RosterFiles.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace quorvel {

// The preview of "导入名册" and "从考勤表生成名册": every row with its problem, and 导入 only when
// nothing stands in the way of writing them all.
class RosterImportDialog : public QDialog
{
    Q_OBJECT

public:
    RosterImportDialog(const roster::ImportPreview &preview, const QString &title, QWidget *parent);

    QTableWidget *rowsTable() const { return m_rows; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *importButton() const { return m_import; }

private:
    QTableWidget *m_rows;
    QLabel *m_summary;
    QPushButton *m_import;
};

} // namespace quorvel
