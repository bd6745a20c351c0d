#pragma once

#include <optional>

#include <QObject>
#include <QThread>

#include "update/UpdateAnswer.h"
#include "update/UpdateSettings.h"

namespace quorvel {

// Asks the update server, on a thread of its own, whether a newer release is published.
// The offer comes back on the thread that owns this object. Nothing is shown to the user when
// there is none: an unreachable server is silent, a refused offer is logged with its reason.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCheck(UpdateSettings settings, QObject *parent = nullptr);
    // Stops a check still under way and waits for its thread.
    ~UpdateCheck() override;

    // Starts the check once; later calls do nothing, and so does a check that is switched off.
    void start();

    struct Outcome
    {
        std::optional<UpdateOffer> offer; // checked: signed, newer, not expired
        QString refusal;                  // why an answer was not taken; "" when there was none to take
    };

Q_SIGNALS:
    void offerFound(const quorvel::UpdateOffer &offer);
    // The server answered, but not with an offer that may be taken.
    void refused(const QString &reason);
    // The check has ended, after offerFound or refused.
    void finished();

private:
    void deliver(const Outcome &outcome);

    UpdateSettings m_settings;
    QThread m_thread;
    bool m_started = false;
};

} // namespace quorvel
