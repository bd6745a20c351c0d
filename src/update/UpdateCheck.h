#pragma once

#include <optional>

#include <QObject>
#include <QThread>

#include "update/UpdateAnswer.h"
#include "update/UpdateSettings.h"

namespace quorvel {

// Asks the update server, on a thread of its own, whether another version is published.
// The offer comes back on the thread that owns this object. Every failure is silent.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCheck(UpdateSettings settings, QObject *parent = nullptr);
    // Stops a check still under way and waits for its thread.
    ~UpdateCheck() override;

    // Starts the check once; later calls do nothing, and so does a check that is switched off.
    void start();

Q_SIGNALS:
    void offerFound(const quorvel::UpdateOffer &offer);
    // The check has ended, after offerFound when there was an offer.
    void finished();

private:
    void deliver(const std::optional<UpdateOffer> &offer);

    UpdateSettings m_settings;
    QThread m_thread;
    bool m_started = false;
};

} // namespace quorvel
