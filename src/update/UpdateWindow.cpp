/*
 * Shows a found update offer in a dialog with its version and notes. On the user's click, or at
 * once when the offer asks for auto start, it runs an UpdateInstaller and polls its byte counts
 * once a second into a progress bar. A failure's text replaces the bar. startUpdateCheck builds
 * the settings, starts an UpdateCheck only when they are enabled, and opens a new window for each
 * offer the check reports. The installer belongs to the application object, so the window may
 * close while it runs. On restartStarted the installer is deleted, the program is asked to end and
 * the window closes.
 */
#include "update/UpdateWindow.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "common/Logging.h"
#include "config/IniFile.h"
#include "update/UpdateCheck.h"

namespace quorvel {

namespace {

constexpr int progressPeriodMs = 1000;

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

UpdateWindow::UpdateWindow(UpdateOffer offer, QByteArray publicKey, UpdateTarget target,
                           std::function<void()> endProgram, QWidget *parent)
    : QDialog(parent), m_offer(std::move(offer)), m_publicKey(std::move(publicKey)), m_target(std::move(target)),
      m_endProgram(std::move(endProgram))
{
    setWindowTitle(m_offer.windowCaption);
    resize(363, 230);

    auto *rows = new QVBoxLayout(this);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(label(this, QStringLiteral("透明标签1"), QStringLiteral("检测到最新版本：")));
    m_version = label(this, QStringLiteral("标签_版本"), m_offer.newestVersion);
    versionRow->addWidget(m_version);
    versionRow->addStretch();
    rows->addLayout(versionRow);
    rows->addWidget(label(this, QStringLiteral("透明标签2"), QStringLiteral("更新内容：")));

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("超级编辑框1"));
    m_notes->setReadOnly(true);
    m_notes->setPlainText(m_offer.updateNotes.isEmpty() ? QStringLiteral("无说明")
                                                        : update::notesForDisplay(m_offer.updateNotes));
    rows->addWidget(m_notes, 1);

    m_update = button(this, QStringLiteral("按钮_更新"), QStringLiteral("更新"));
    m_update->setDefault(true);
    m_later = button(this, QStringLiteral("按钮2"), QStringLiteral("暂不更新"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_update);
    buttons->addSpacing(24);
    buttons->addWidget(m_later);
    buttons->addStretch();
    rows->addLayout(buttons);
    connect(m_update, &QPushButton::clicked, this, &UpdateWindow::startUpdate);
    connect(m_later, &QPushButton::clicked, this, &QDialog::close);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    rows->addWidget(m_progress);

    // Says what failed; takes the progress bar's place.
    m_status = label(this, QStringLiteral("标签_状态"), QString());
    m_status->setWordWrap(true);
    m_status->hide();
    rows->addWidget(m_status);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("时钟1"));
    connect(m_timer, &QTimer::timeout, this, &UpdateWindow::refreshProgress);
}

void UpdateWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent comes again on each later show. Only the first one may trigger the auto start.
    if (m_shown)
        return;
    m_shown = true;
    // Only the exact text "1" starts at once; any other value waits for the click. The start is
    // queued, so the show finishes first.
    if (m_offer.autoStart == QStringLiteral("1"))
        QTimer::singleShot(0, this, &UpdateWindow::startUpdate);
}

void UpdateWindow::startUpdate()
{
    // Guards against the auto start and a click both arriving. Once the button is disabled or an
    // installer exists, nothing more starts.
    if (m_installer || !m_update->isEnabled())
        return;
    m_update->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    m_timer->start(progressPeriodMs);

    // Not the window's child: closing the window does not stop an update under way.
    m_installer = new UpdateInstaller(m_offer, m_publicKey, m_target, QCoreApplication::instance());
    UpdateInstaller *installer = m_installer;
    connect(installer, &UpdateInstaller::failed, this, &UpdateWindow::showFailure);
    // The installer goes after a failure, while the window stays open with the message.
    connect(installer, &UpdateInstaller::failed, installer, &QObject::deleteLater);
    // The lambda holds its own copy of endProgram, not the window. The window closes through the
    // next connection, and with WA_DeleteOnClose is deleted. Slots run in connection order, so
    // endProgram is called before the close.
    connect(installer, &UpdateInstaller::restartStarted, installer, [installer, endProgram = m_endProgram] {
        installer->deleteLater();
        if (endProgram)
            endProgram();
    });
    connect(installer, &UpdateInstaller::restartStarted, this, &QDialog::close);
    installer->start();
}

void UpdateWindow::refreshProgress()
{
    // totalBytes is 0 until a file's size is known, which also keeps the division below from
    // dividing by zero.
    if (!m_installer || m_installer->totalBytes() <= 0)
        return;
    const double share = static_cast<double>(m_installer->bytesReceived()) / m_installer->totalBytes();
    // Example: 3,000,000 of 12,000,000 bytes gives 0.25, shown as 25. The clamp holds the bar
    // within 0 to 100 whatever the counts are.
    m_progress->setValue(std::clamp(qRound(share * 100), 0, 100));
}

void UpdateWindow::showFailure(const QString &message)
{
    // Stops polling an installer that is about to be deleted.
    m_timer->stop();
    m_progress->hide();
    m_status->setText(message);
    m_status->show();
}

void startUpdateCheck(const IniFile &ini, const QString &runDir, QObject *owner, std::function<bool()> closeProgram)
{
    const UpdateSettings settings = update::buildSettings(ini);
    // Logged on its own because enabled() is also false in this case and would return silently.
    if (settings.installedByPackage)
        qCDebug(lcUpdate) << "no update check: the program was installed by a package, which its package manager "
                             "updates";
    if (!settings.enabled())
        return;
    // The check is the owner's child, so it goes when the owner does.
    auto *check = new UpdateCheck(settings, owner);
    QObject::connect(check, &UpdateCheck::offerFound, owner,
                     [owner, runDir, key = settings.publicKey, closeProgram](const UpdateOffer &offer) {
                         UpdateTarget target = update::thisProgram(runDir);
                         target.closeProgram = closeProgram;
                         auto *window = new UpdateWindow(offer, key, target, [] { QCoreApplication::exit(0); });
                         window->setAttribute(Qt::WA_DeleteOnClose);
                         // The main window alone decides when the program ends.
                         window->setAttribute(Qt::WA_QuitOnClose, false);
                         // The window has no parent, so it is deleted here when the owner is
                         // destroyed. The window is the connection's context, so the connection
                         // drops once the window closes and deletes itself.
                         QObject::connect(owner, &QObject::destroyed, window, [window] { delete window; });
                         window->show();
                     });
    check->start();
}

} // namespace quorvel
