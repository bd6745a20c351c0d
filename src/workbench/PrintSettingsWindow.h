#pragma once

#include <QDialog>

#include "config/IniFile.h"

class QCheckBox;
class QPrinter;

namespace quorvel {

struct AppContext;

// "打印设置": whether a printout carries a title and page numbers (kept in kqbpz.ini), and the
// paper, its orientation and the margins of the printer through the system's page setup.
// 确定 saves the switch; 取消 leaves it as it was.
class PrintSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    PrintSettingsWindow(AppContext &ctx, QPrinter &printer, QWidget *parent);

    QCheckBox *titlesBox() const { return m_titles; }

    void accept() override;

private:
    void pageSetup();

    AppContext &m_ctx;
    const IniFile m_ini;
    QPrinter &m_printer;
    QCheckBox *m_titles;
};

} // namespace quorvel
