#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>

#include "update/UpdateAnswer.h"
#include "update/UpdateInstaller.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorvel {

class IniFile;

// Offers a new version: "更新" downloads and installs it, "暂不更新" closes the window.
// A started update goes on when the window is closed; once the restart script runs,
// endProgram ends this program.
class UpdateWindow : public QDialog
{
    Q_OBJECT

public:
    UpdateWindow(UpdateOffer offer, QByteArray publicKey, UpdateTarget target, std::function<void()> endProgram,
                 QWidget *parent = nullptr);

    // The "更新" action.
    void startUpdate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshProgress();
    void showFailure(const QString &message);

    UpdateOffer m_offer;
    QByteArray m_publicKey;
    UpdateTarget m_target;
    std::function<void()> m_endProgram;
    QPointer<UpdateInstaller> m_installer;
    bool m_shown = false;

    QLabel *m_version = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_later = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_timer = nullptr;
};

// The update check of this run, at the end of start-up: when the server offers another version,
// the update window opens without an owner and leaves the main window usable. Off when the
// build has no update key. The check and the window end with the owner. An update asks
// closeProgram to close the program normally before it restarts it (see UpdateTarget).
void startUpdateCheck(const IniFile &ini, const QString &runDir, QObject *owner,
                      std::function<bool()> closeProgram = {});

} // namespace quorvel
