#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace quorvel {

struct AppContext;

// "打开考勤表": picks another sheet of the current database, or deletes one.
class OpenSheetWindow : public QDialog
{
    Q_OBJECT

public:
    OpenSheetWindow(AppContext &ctx, QWidget *parent);

    QComboBox *sheetBox() const { return m_sheets; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    void openChosen();
    void deleteChosen();

    AppContext &m_ctx;
    QComboBox *m_sheets;
    QPushButton *m_delete;
};

} // namespace quorvel
