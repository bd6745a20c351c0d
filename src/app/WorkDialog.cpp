#include "app/WorkDialog.h"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace quorvel {
namespace {

// Long work that ends sooner than this shows no window at all.
constexpr int showAfterMs = 500;
constexpr int refreshEveryMs = 100;

bool workRunning = false;

// Drops input meant for any window but the work dialog while work runs: before the dialog is
// shown (and so before it blocks the others) a click or a key would start another command.
class InputGate : public QObject
{
public:
    explicit InputGate(QWidget *open) : m_open(open) { qApp->installEventFilter(this); }
    ~InputGate() override { qApp->removeEventFilter(this); }
    InputGate(const InputGate &) = delete;
    InputGate &operator=(const InputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod: // text an input method commits, as Chinese is typed
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return !isInsideOpenWindow(watched);
        default:
            return false;
        }
    }

private:
    // Input reaches the window system's window of a dialog first, then its widgets.
    bool isInsideOpenWindow(QObject *watched) const
    {
        if (watched->isWindowType())
            return watched == static_cast<QObject *>(m_open->windowHandle());
        if (watched->isWidgetType())
            return static_cast<QWidget *>(watched)->window() == m_open;
        return false;
    }

    QWidget *m_open;
};

} // namespace

WorkDialog::WorkDialog(const LongWork &work, WorkProgress &progress, QWidget *parent)
    : QDialog(parent), m_work(work), m_progress(progress), m_text(new QLabel(work.what, this)),
      m_count(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("进度窗口"));
    setWindowTitle(QStringLiteral("请稍候"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowCloseButtonHint, work.cancellable);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    m_count->setVisible(!work.countCaption.isEmpty());
    layout->addWidget(m_count);
    m_bar->setRange(0, 0); // a moving bar until a total is known
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(260);
    layout->addWidget(m_bar);
    if (work.cancellable) {
        auto *buttons = new QDialogButtonBox(this);
        m_cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, this, &WorkDialog::reject);
        layout->addWidget(buttons);
    }
    refresh();
}

void WorkDialog::refresh()
{
    const qint64 count = m_progress.count();
    const qint64 total = m_progress.total();
    if (!m_work.countCaption.isEmpty())
        m_count->setText(m_work.countCaption.arg(count));
    if (total > 0) {
        // The bar counts in thousandths, so that totals beyond an int fit.
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(std::min<qint64>(1000, count * 1000 / total)));
    }
}

void WorkDialog::reject()
{
    // The dialog stays until the work has stopped; the window's thread only asks.
    if (!m_work.cancellable)
        return;
    m_progress.requestStop();
    if (m_cancel)
        m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("正在取消…"));
}

void WorkDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
    reject();
}

bool runWithProgress(const LongWork &work, const std::function<void(WorkProgress &)> &body, QWidget *parent)
{
    WorkProgress progress;
    std::exception_ptr thrown;
    QThread *thread = QThread::create([&] {
        try {
            body(progress);
        } catch (...) {
            thrown = std::current_exception();
        }
    });

    WorkDialog dialog(work, progress, parent);
    const InputGate gate(&dialog);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &dialog, [&dialog] { dialog.show(); });
    QTimer refreshTimer;
    QObject::connect(&refreshTimer, &QTimer::timeout, &dialog, &WorkDialog::refresh);

    workRunning = true;
    thread->start();
    showTimer.start(showAfterMs);
    refreshTimer.start(refreshEveryMs);
    // The loop ends when the thread does: the window's events go on meanwhile, and the gate
    // keeps every command out.
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
    workRunning = false;
    if (thrown)
        std::rethrow_exception(thrown);
    return !progress.stopRequested();
}

bool isWorkRunning()
{
    return workRunning;
}

} // namespace quorvel
