#pragma once

#include <functional>

#include <QDialog>

#include "context/MainShell.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

// The small window that says what long work is doing: its text, a count or a moving bar, and
// 取消 where stopping changes nothing.
class WorkDialog : public QDialog
{
    Q_OBJECT

public:
    WorkDialog(const LongWork &work, WorkProgress &progress, QWidget *parent);

    // Shows the progress's current count.
    void refresh();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    LongWork m_work;
    WorkProgress &m_progress;
    QLabel *m_text;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_cancel = nullptr;
};

// Runs the body on a thread of its own until it ends. Meanwhile the window's thread goes on
// with its events (painting, moving, timers) but no input reaches another window, so no other
// command starts; after about half a second the work dialog shows. An exception of the body is
// thrown again here. False when the body stopped because 取消 was pressed.
bool runWithProgress(const LongWork &work, const std::function<void(WorkProgress &)> &body, QWidget *parent);

// True while runWithProgress waits for work.
bool isWorkRunning();

} // namespace quorvel
