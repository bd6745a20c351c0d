#pragma once

#include <QDialog>

class QComboBox;

namespace quorvel {

struct AppContext;

// "打开考勤表": picks another sheet of the current database.
class OpenSheetWindow : public QDialog
{
    Q_OBJECT

public:
    OpenSheetWindow(AppContext &ctx, QWidget *parent);

    QComboBox *sheetBox() const { return m_sheets; }

private:
    void openChosen();

    AppContext &m_ctx;
    QComboBox *m_sheets;
};

} // namespace quorvel
