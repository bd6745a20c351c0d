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
// work on a bare thread that is simply waited for and once as the window runs it (on a thread,
// with the event loop going, the work dialog and its progress), the latter under a timer that ticks every 10 ms; the
// longest time between two ticks is how long the window could not paint or move.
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
        explicit Figure(const char *figureName) : name(figureName) {}
        const char *name;
        std::vector<double> inPlace;    // seconds, work on a bare thread
        std::vector<double> background; // seconds, work on its own thread
        std::vector<double> stall;      // seconds, the longest gap between ticks in the background
        std::vector<double> ratio;      // background / inPlace of each round
    };
    void measure(Figure &figure, int round, const std::function<bool(AppContext &)> &command);

    AppContext &m_ctx;
    QString m_sheetName;
    int m_year;
    QString m_tablePath;
    Figure m_wholeSheet{"whole sheet"};
    Figure m_wages{"wages, one year"};
    Figure m_backup{"backup"};
    Figure m_tableSave{"table file save, whole sheet"};
};

} // namespace quorvel::bench
