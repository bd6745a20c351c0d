#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvel {

struct AppContext;

// "备份设置": whether the book is backed up by itself, where the dated copies go and how many
// of them are kept.
class BackupSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    BackupSettingsWindow(AppContext &ctx, QWidget *parent);

private:
    void chooseFolder();
    void save();
    void enableControls();

    AppContext &m_ctx;
    QCheckBox *m_enabled;
    QLineEdit *m_folder;
    QPushButton *m_browse;
    QSpinBox *m_daily;
    QSpinBox *m_monthly;
};

} // namespace quorvel
