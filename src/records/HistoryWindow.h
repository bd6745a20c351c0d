#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quorvel {

struct AppContext;

// "变更记录": the recorded changes of the book, newest first (time, sheet, command, records),
// and "撤销" of the newest ones down to the selected one.
class HistoryWindow : public QDialog
{
    Q_OBJECT

public:
    HistoryWindow(AppContext &ctx, QWidget *parent);

    QTableWidget *list() const { return m_list; }
    QPushButton *undoButton() const { return m_undo; }

    // Reads the history again.
    void reload();

protected:
    // Shown again from the menu: the history may have grown meanwhile.
    void showEvent(QShowEvent *event) override;

private:
    void undoSelected();

    AppContext &m_ctx;
    QTableWidget *m_list;
    QLabel *m_hint;
    QPushButton *m_undo;
    QPushButton *m_refresh;
    // The connection the list was read on: another book's changes are never taken back by number.
    quint64 m_listedSerial = 0;
};

} // namespace quorvel
