#pragma once

#include <atomic>
#include <functional>

#include <QString>

namespace quorvel {

// How far long work has got, and whether the user asked it to stop. The work updates the
// count from its own thread; the window reads it from its thread.
class WorkProgress
{
public:
    void setCount(qint64 count) { m_count.store(count, std::memory_order_relaxed); }
    // 0 when the total is not known.
    void setTotal(qint64 total) { m_total.store(total, std::memory_order_relaxed); }
    qint64 count() const { return m_count.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }

    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    // For the engine, which checks it while a statement runs.
    const std::atomic<bool> &stopFlag() const { return m_stop; }

private:
    std::atomic<qint64> m_count{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_stop{false};
};

// What the window says while long work runs.
struct LongWork
{
    QString what;             // "正在读取考勤记录…"
    QString countCaption;     // "已读取 %1 条记录"; empty when the work counts nothing
    bool cancellable = false; // stopping it changes nothing, so 取消 is offered
};

// What the core may do to the main window: its caption, its width, and long work.
class MainShell
{
public:
    virtual ~MainShell() = default;
    virtual void setCaption(const QString &caption) = 0;
    virtual int windowWidth() const = 0;
    virtual void setWindowWidth(int width) = 0;

    // Runs the work to its end. The window runs it on a thread of its own and keeps painting,
    // shows what is happening once it takes longer than about half a second, and lets no other
    // command start meanwhile. The work touches no window and no connection of the window's
    // thread. False when it stopped because the user asked it to. Without a window it runs here.
    virtual bool runLongWork(const LongWork &work, const std::function<void(WorkProgress &)> &body)
    {
        (void)work;
        WorkProgress progress;
        body(progress);
        return !progress.stopRequested();
    }
};

// A shell without a window, for command-line work and tests.
class PlainShell : public MainShell
{
public:
    void setCaption(const QString &caption) override { m_caption = caption; }
    int windowWidth() const override { return m_width; }
    void setWindowWidth(int width) override { m_width = width; }

    const QString &caption() const { return m_caption; }

private:
    QString m_caption = QStringLiteral("Quorvel");
    int m_width = 605;
};

} // namespace quorvel
