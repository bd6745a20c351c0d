#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "Report.h"

namespace quorvel {
struct AppContext;
}

namespace quorvel::bench {

// How the window fares while long commands run at one size: each command is run once with its
// work in place on the window's thread (as a single-threaded program would) and once with the
// work on a thread of its own, under a timer that ticks every 10 ms; the longest time between
// two ticks is how long the window could not paint or move.
class StallRun
{
public:
    StallRun(AppContext &ctx, QString sheetName, int year, QString tablePath)
        : m_ctx(ctx), m_sheetName(std::move(sheetName)), m_year(year), m_tablePath(std::move(tablePath))
    {
    }

    // One round of every command; round 0 fills the caches and is not counted.
    void round(int round);
    // The rows of the table; false when a target is missed.
    bool report(Table &table) const;

private:
    struct Figure
    {
        std::vector<double> inPlace;    // seconds, work on the window's thread
        std::vector<double> background; // seconds, work on its own thread
        std::vector<double> stall;      // seconds, the longest gap between ticks in the background
    };
    void measure(Figure &figure, int round, const std::function<bool(AppContext &)> &command);

    AppContext &m_ctx;
    QString m_sheetName;
    int m_year;
    QString m_tablePath;
    Figure m_wholeSheet;
    Figure m_wages;
    Figure m_backup;
    Figure m_tableSave;
};

} // namespace quorvel::bench
