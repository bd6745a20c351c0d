#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quorvel {

struct AppContext;

// "变更记录": the recorded changes of the book, newest first (time, sheet, command, records),
// what the selected one did to each record, and "撤销" of the newest ones down to the selected one.
class HistoryWindow : public QDialog
{
    Q_OBJECT

public:
    HistoryWindow(AppContext &ctx, QWidget *parent);

    QTableWidget *list() const { return m_list; }
    QPlainTextEdit *details() const { return m_details; }
    QPushButton *undoButton() const { return m_undo; }

    // Reads the history again.
    void reload();

protected:
    // Shown again from the menu: the history may have grown meanwhile.
    void showEvent(QShowEvent *event) override;

private:
    void undoSelected();
    void showDetails();

    AppContext &m_ctx;
    QTableWidget *m_list;
    QPlainTextEdit *m_details;
    QLabel *m_hint;
    QPushButton *m_undo;
    QPushButton *m_refresh;
    // The connection the list was read on: another book's changes are never taken back by number.
    quint64 m_listedSerial = 0;
};

} // namespace quorvel
