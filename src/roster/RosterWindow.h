#pragma once

#include <optional>

#include <QDialog>

#include "roster/Roster.h"
#include "roster/RosterEdit.h"
#include "roster/RosterFiles.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace quorvel {

struct AppContext;

// "员工名册": the book's workers with a search box and a "显示离职员工" switch; add, change, 离职,
// delete and 改名 a worker; the 工资标准 of each worker and team; 导入名册 with a preview,
// 从考勤表生成名册 and 导出名册. The roster's own functions do the work and say what went wrong;
// this window shows it through the Prompter.
class RosterWindow : public QDialog
{
    Q_OBJECT

public:
    RosterWindow(AppContext &ctx, QWidget *parent);

    // Reads the roster again and shows it; the selected worker stays selected.
    void refresh();
    // Selects the worker of this current name in the list; false when the list does not show one.
    bool selectWorker(const QString &name);
    // The worker selected in the list; nothing when none is.
    std::optional<roster::Worker> selectedWorker() const;

    // The buttons' work with the values their dialogs gather; each says what happened and
    // returns true when the roster changed.
    bool addWorker(const roster::WorkerFields &fields);
    bool editWorker(qint64 workerId, const roster::WorkerChanges &changes);
    // Asks for the leaving date / the new name / whether to delete, through the Prompter.
    bool leaveSelected();
    bool renameSelected();
    bool deleteSelected();
    bool addRateSet(const roster::RateOwner &owner, const QDate &from, const roster::GivenRates &given);
    bool deleteSelectedRateSet();
    // Shows the preview and, when the user imports, writes every row or none.
    bool importPreview(const roster::ImportPreview &preview, const QString &title);
    // 导入名册 from this file (a CSV or an .xlsx).
    bool importFile(const QString &path);
    bool generateFromSheet();
    bool exportTo(const QString &path);

    QLineEdit *searchBox() const { return m_search; }
    QCheckBox *showLeftBox() const { return m_showLeft; }
    QTableWidget *workerList() const { return m_list; }
    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *ownerBox() const { return m_owner; }
    QTableWidget *rateList() const { return m_rates; }

private:
    void showWorkers();
    void showRates();
    void addWorkerByDialog();
    void editWorkerByDialog();
    void addRateSetByDialog();
    void importByDialog();
    void exportByDialog();
    // The owner chosen in the 工资标准 tab; nothing when none is.
    std::optional<roster::RateOwner> chosenOwner() const;
    // The wage window's rates, for the items a rate set leaves out; nothing, after a warning, when
    // kqbpz.ini holds one that is no number.
    std::optional<roster::AllRates> windowRates();
    // Says the result: a confirmation, or why nothing changed. True when the roster changed.
    bool tell(const roster::EditResult &result);

    AppContext &m_ctx;
    roster::Roster m_roster;
    QLineEdit *m_search;
    QCheckBox *m_showLeft;
    QTabWidget *m_tabs;
    QTableWidget *m_list;
    QComboBox *m_owner;
    QTableWidget *m_rates;
};

} // namespace quorvel
