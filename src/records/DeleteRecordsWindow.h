#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace quorvel {

struct AppContext;
class DateBoxesWidget;

// "删除指定记录": deletes the records of a name and date parts typed into its boxes.
class DeleteRecordsWindow : public QDialog
{
    Q_OBJECT

public:
    DeleteRecordsWindow(AppContext &ctx, QWidget *parent);

    QComboBox *nameBox() const { return m_name; }
    DateBoxesWidget *dateBoxes() const { return m_date; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    void deleteMatching();

    AppContext &m_ctx;
    QComboBox *m_name;
    DateBoxesWidget *m_date;
    QPushButton *m_delete;
};

} // namespace quorvel
