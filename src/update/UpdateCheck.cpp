#include "update/UpdateCheck.h"

#include <memory>
#include <utility>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "common/Clock.h"
#include "common/Logging.h"

namespace quorvel {

namespace {

// A server that sends nothing for this long has gone.
constexpr int answerTimeoutMs = 10000;

QString text(const char16_t *characters)
{
    return QString::fromUtf16(characters);
}

UpdateCheck::Outcome refusal(const char16_t *reason)
{
    return {std::nullopt, text(reason)};
}

// What the complete answer offers.
UpdateCheck::Outcome evaluate(const QByteArray &body, const UpdateSettings &settings)
{
    std::optional<UpdateOffer> offer = update::parseAnswer(body);
    if (!offer) {
        qCDebug(lcUpdate) << "no update offered";
        return {};
    }
    const update::OfferCheck check =
        update::checkOffer(*offer, settings.publicKey, settings.installedRelease, clock::now());
    if (check.refusal == update::Refusal::SameRelease) {
        qCDebug(lcUpdate) << "the installed release is the newest";
        return {};
    }
    if (!check.manifest)
        return refusal(update::refusalText(check.refusal));
    offer->downloadFolderUrl = settings.downloadFolderUrl();
    return {offer, {}};
}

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
        // The answer may move on its own server, never to another one.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        QNetworkReply *reply = network->get(request);
        // Qt holds no more of the answer than this until it is read.
        reply->setReadBufferSize(update::maxAnswerBytes);
        // Receives the reply's signals, so that ending the check cuts exactly these.
        auto *reader = new QObject(reply);
        auto body = std::make_shared<QByteArray>();
        auto ended = std::make_shared<bool>(false);

        const auto end = [this, reply, reader, ended](const Outcome &outcome) {
            if (std::exchange(*ended, true))
                return;
            reply->disconnect(reader);
            reader->deleteLater();
            // Not from inside the reply's own signal: it is stopped once control is back in the loop.
            QTimer::singleShot(0, reply, [reply] {
                reply->abort();
                reply->deleteLater();
            });
            QMetaObject::invokeMethod(
                this, [this, outcome] { deliver(outcome); }, Qt::QueuedConnection);
        };
        // Reads what has arrived; false once the answer is longer than an answer can be.
        const auto take = [reply, body] {
            body->append(reply->read(update::maxAnswerBytes + 1 - body->size()));
            return body->size() <= update::maxAnswerBytes;
        };

        auto *deadline = new QTimer(reader);
        deadline->setSingleShot(true);
        // A coarse timer may fire up to a twentieth early.
        deadline->setTimerType(Qt::PreciseTimer);
        connect(deadline, &QTimer::timeout, reader, [end] { end(refusal(update::failedCheckDeadline)); });
        deadline->start(settings.deadlines.check);

        connect(reply, &QNetworkReply::metaDataChanged, reader, [reply, end] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > update::maxAnswerBytes)
                end(refusal(update::failedAnswerTooLong));
        });
        connect(reply, &QNetworkReply::readyRead, reader, [take, end] {
            if (!take())
                end(refusal(update::failedAnswerTooLong));
        });
        connect(reply, &QNetworkReply::finished, reader, [reply, body, take, end, settings] {
            if (!take())
                return end(refusal(update::failedAnswerTooLong));
            if (reply->error() == QNetworkReply::InsecureRedirectError)
                return end(refusal(update::failedRedirect));
            if (reply->error() != QNetworkReply::NoError) {
                qCInfo(lcUpdate).noquote() << "update check failed:" << reply->errorString();
                return end({});
            }
            end(evaluate(*body, settings));
        });
    });
}

void UpdateCheck::deliver(const Outcome &outcome)
{
    m_thread.quit();
    if (outcome.offer)
        Q_EMIT offerFound(*outcome.offer);
    if (!outcome.refusal.isEmpty()) {
        qCWarning(lcUpdate).noquote() << "update offer refused:" << outcome.refusal;
        Q_EMIT refused(outcome.refusal);
    }
    Q_EMIT finished();
}

} // namespace quorvel
