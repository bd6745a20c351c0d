#include "update/UpdateCheck.h"

#include "common/Logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace quorvel {

namespace {

constexpr int answerTimeoutMs = 10000;
// An answer is a line of text; anything longer is not one.
constexpr qint64 maxAnswerBytes = qint64{64} * 1024;

} // namespace

UpdateCheck::UpdateCheck(UpdateSettings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings))
{
    qRegisterMetaType<UpdateOffer>();
    m_thread.setObjectName(QStringLiteral("update check"));
}

UpdateCheck::~UpdateCheck()
{
    m_thread.quit();
    m_thread.wait();
}

void UpdateCheck::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_settings.enabled()) {
        Q_EMIT finished();
        return;
    }

    // Lives on the check's thread, and with it the network access and the reply.
    auto *worker = new QObject;
    worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();

    QMetaObject::invokeMethod(worker, [this, worker, settings = m_settings] {
        auto *network = new QNetworkAccessManager(worker);
        QNetworkRequest request(settings.versionInfoUrl());
        request.setTransferTimeout(answerTimeoutMs);
        QNetworkReply *reply = network->get(request);
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maxAnswerBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, worker, [this, reply, settings] {
            std::optional<UpdateOffer> offer;
            if (reply->error() == QNetworkReply::NoError) {
                offer = update::parseAnswer(reply->readAll(), settings.currentVersion);
                if (offer)
                    offer->downloadFolderUrl = settings.downloadFolderUrl();
                else
                    qCDebug(lcUpdate) << "no update offered";
            } else {
                qCInfo(lcUpdate).noquote() << "update check failed:" << reply->errorString();
            }
            reply->deleteLater();
            QMetaObject::invokeMethod(
                this, [this, offer] { deliver(offer); }, Qt::QueuedConnection);
        });
    });
}

void UpdateCheck::deliver(const std::optional<UpdateOffer> &offer)
{
    m_thread.quit();
    if (offer)
        Q_EMIT offerFound(*offer);
    Q_EMIT finished();
}

} // namespace quorvel
