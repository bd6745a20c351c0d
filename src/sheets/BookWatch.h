#pragma once

#include <QString>

namespace quorvel {

class Database;

// Whether another program has changed the sheet on screen, or replaced the whole book, since the
// window last showed it: asked between commands, and cheap. The engine counts the commits of
// other connections (PRAGMA data_version); the change history tells which sheet they changed. A
// commit the history does not explain (an earlier version, a closed month) counts as a change.
class BookWatch
{
public:
    enum class Change {
        None,
        Sheet,    // another program committed changes to the sheet on screen
        Replaced, // another program put a new file in place of the book (a restore, a password change)
    };

    // The book as the window shows it now.
    void reset(Database &db, const QString &sheet);
    // What happened since reset or the last check that found something; each change is told once.
    Change check(Database &db, const QString &sheet);

private:
    struct Seen
    {
        qint64 dataVersion = -1;
        qint64 allChanges = -1; // the history's newest change number and size, for every sheet
        qint64 allCount = -1;
        qint64 sheetChanges = -1; // and for the sheet on screen
        qint64 sheetCount = -1;
    };
    static Seen look(Database &db, const QString &sheet);

    quint64 m_openSerial = 0;
    QString m_sheet;
    Seen m_seen;
    bool m_replacedTold = false;
};

} // namespace quorvel
