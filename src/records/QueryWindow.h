#pragma once

#include <QDialog>

class QComboBox;

namespace quorvel {

struct AppContext;
class DateBoxesWidget;

// "查询员工考勤信息": a slim bar over the bottom edge of the main window that chooses which
// records the grid shows, and makes that choice the grid's refresh query.
class QueryWindow : public QDialog
{
    Q_OBJECT

public:
    QueryWindow(AppContext &ctx, QWidget *parent);

    // Lays the window over the bottom edge of its parent, centred; done anew on every opening.
    void placeOverParent();

private:
    void runQuery();

    AppContext &m_ctx;
    QComboBox *m_name;
    DateBoxesWidget *m_date;
};

} // namespace quorvel
