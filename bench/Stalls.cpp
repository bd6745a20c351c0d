#include "Stalls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/WorkDialog.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "db/RecordQuery.h"
#include "grid/GridModel.h"
#include "recordview/RecordGrid.h"
#include "sheets/Backups.h"
#include "wages/WageComputation.h"
#include "workbench/TableFiles.h"

namespace quorvel::bench {
namespace {

constexpr double stallLimitSeconds = 0.100;
constexpr double backgroundRatio = 1.2;
constexpr int tickMs = 10;

// A shell whose long work runs as in the program's window: on a thread, with the work dialog.
class WindowShell : public PlainShell
{
public:
    bool runLongWork(const LongWork &work, const std::function<void(WorkProgress &)> &body) override
    {
        return runWithProgress(work, body, nullptr);
    }
};

// The baseline: the same work on a thread of its own, simply waited for: no event loop, no work
// dialog, no progress shown. Running it on the window's thread instead would measure the heaps
// of two threads (the window thread's heap, grown and trimmed by everything else the window
// does, refaults its pages on every large read, by up to half the work) rather than what the
// window adds to the work.
class BareThreadShell : public PlainShell
{
public:
    bool runLongWork(const LongWork &work, const std::function<void(WorkProgress &)> &body) override
    {
        (void)work;
        WorkProgress progress;
        std::thread thread([&] { body(progress); });
        thread.join();
        return !progress.stopRequested();
    }
};

// The longest time between two ticks of a 10 ms timer, counted from start() to stop().
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(tickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stop()
    {
        tick();
        m_timer.stop();
        return double(m_longest) / 1e9;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "quorvel-bench: %s\n", message.c_str());
    std::exit(2);
}

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

void StallRun::measure(Figure &figure, int round, const std::function<bool(AppContext &)> &command)
{
    WindowShell window;
    AppContext threaded{m_ctx.state, m_ctx.db, m_ctx.grid, m_ctx.prompter, m_ctx.modals, window, m_ctx.credentials};
    BareThreadShell bare;
    AppContext plain{m_ctx.state, m_ctx.db, m_ctx.grid, m_ctx.prompter, m_ctx.modals, bare, m_ctx.credentials};

    // Each run twice, in the order A B B A (B A A B in odd rounds), and the faster of the two
    // kept: a run that writes a large file leaves the system flushing it while the next one runs,
    // which must not fall on one side only, and a passing hiccup of the disk is not the
    // command's cost. The longest stall is the longer of the two runs on a thread.
    QElapsedTimer timer;
    double inPlace = 0;
    const auto runInPlace = [&] {
        timer.start();
        if (!command(plain))
            die(std::string(figure.name) + ": the command failed with its work on a bare thread");
        const double seconds = secondsSince(timer);
        inPlace = inPlace == 0 ? seconds : std::min(inPlace, seconds);
    };
    double background = 0;
    double stall = 0;
    const auto runOnThread = [&] {
        StallMeter meter;
        meter.start();
        timer.start();
        if (!command(threaded))
            die(std::string(figure.name) + ": the command failed with its work on a thread");
        const double seconds = secondsSince(timer);
        background = background == 0 ? seconds : std::min(background, seconds);
        stall = std::max(stall, meter.stop());
    };
    if (round % 2 == 0) {
        runInPlace();
        runOnThread();
        runOnThread();
        runInPlace();
    } else {
        runOnThread();
        runInPlace();
        runInPlace();
        runOnThread();
    }
    if (round == 0)
        return;
    figure.inPlace.push_back(inPlace);
    figure.background.push_back(background);
    figure.ratio.push_back(background / inPlace);
    figure.stall.push_back(stall);
}

void StallRun::round(int round)
{
    measure(m_wholeSheet, round, [this](AppContext &ctx) {
        ctx.grid.resetGrid();
        return recordview::loadQuery(ctx, RecordQuery{m_sheetName, {}}) && !ctx.grid.getCell(1, 1).isEmpty();
    });
    measure(m_wages, round, [this](AppContext &ctx) {
        const wages::WageRates rates{12.5, 18.0, 10.0, 1.5, 100.0, 0.5};
        const RecordCondition year = wages::periodCondition(QString::number(m_year), QString(), QString());
        return wages::computeIntoGrid(ctx, year, QString::fromUtf16(wages::allEmployees), rates);
    });
    measure(m_backup, round, [](AppContext &ctx) {
        const QString path =
            backups::backupPath(ctx.state.runDir, backups::BackupKind::Manual, backups::currentBookId(ctx));
        QFile::remove(path);
        backups::backupDatabase(ctx);
        return QFileInfo(path).size() == QFileInfo(ctx.state.dbPath).size();
    });
    // The table file of the whole sheet, as the grid holds it.
    m_ctx.grid.resetGrid();
    if (!recordview::loadQuery(m_ctx, RecordQuery{m_sheetName, {}}))
        die("the whole sheet could not be read for the table file");
    // The new file replaces the last one; removing that one first, on the window's thread while
    // the system may still be writing it, would stall the window for the benchmark's own sake.
    measure(m_tableSave, round, [this](AppContext &ctx) {
        const QDateTime before = QFileInfo(m_tablePath).lastModified();
        workbench::saveTable(ctx);
        const QFileInfo after(m_tablePath);
        return after.size() > 0 && after.lastModified() != before;
    });
    m_ctx.grid.resetGrid();
}

bool StallRun::report(Table &table) const
{
    const auto rows = [&table](const std::string &name, const Figure &f) {
        const double inPlace = median(f.inPlace);
        const double background = median(f.background);
        // The ratio of each round's pair, measured minutes apart at most, rather than of the
        // medians: a machine that slows down between rounds moves both sides of a pair alike.
        const double ratio = median(f.ratio);
        table.add({name + ": on a thread", milliseconds(background), milliseconds(inPlace), fixed(ratio, 2),
                   std::string("<= ") + fixed(backgroundRatio, 1), ratio <= backgroundRatio});
        const double stall = *std::max_element(f.stall.begin(), f.stall.end());
        table.add({name + ": longest stall", milliseconds(stall), "-", "-",
                   std::string("<= ") + milliseconds(stallLimitSeconds), stall <= stallLimitSeconds});
    };
    for (const Figure *figure : {&m_wholeSheet, &m_wages, &m_backup, &m_tableSave})
        rows(figure->name, *figure);
    return table.allPass();
}

} // namespace quorvel::bench
