#pragma once

#include <QTemporaryDir>

#include "TestSupport.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "grid/GridModel.h"

namespace quorvel::test {

// A run directory in a temporary folder with every part a command needs: real database and
// grid, a scripted Prompter and modal windows, a credential store in memory.
struct Workspace
{
    QTemporaryDir dir;
    AppState state;
    Database db;
    GridModel grid;
    ScriptedPrompter prompter;
    ScriptedModals modals;
    PlainShell shell;
    MemoryCredentialStore credentials;
    AppContext ctx{state, db, grid, prompter, modals, shell, credentials};

    Workspace();

    QString path(const QString &fileName) const { return dir.filePath(fileName); }

    // A database file holding one sheet with these records (name, date, hours): made through
    // the program's own new-sheet path, then filled with plain inserts.
    struct Record
    {
        QString name;
        int year;
        int month;
        int day;
        double regular;
    };
    bool makeDatabase(const QString &fileName, const QString &sheet, const QString &password,
                      const std::vector<Record> &records = {});
    // makeDatabase("ygkqsj.mdb", ...), opened and shown whole in the grid, its records in this
    // order in rows 1.. (the sheet's view, as after 打开考勤表).
    bool showSheet(const QString &sheet, const std::vector<Record> &records, const QString &password = {});
    // A book of 3,000 records of 2026 whose middle pages are overwritten: reading its first
    // pages works, reading on fails.
    bool makeDamagedDatabase(const QString &fileName, const QString &sheet, const QString &password);

    // The texts of the grid's rows 1.. in columns 1 (name) and 2 (date), until the first empty row.
    QStringList shownNames() const;
};

} // namespace quorvel::test
