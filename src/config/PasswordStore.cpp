#include "config/PasswordStore.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

#include <qt6keychain/keychain.h>

#include "common/Logging.h"
#include "config/Config.h"
#include "config/IniFile.h"

namespace quorvel {

namespace {

const QString &serviceName()
{
    static const QString name = QStringLiteral("Quorvel");
    return name;
}

// A locked keyring may wait for an unlock prompt that never comes; give up rather than hang.
constexpr std::chrono::milliseconds jobTimeout{5000};

// The thread that runs every keyring job of the process, with an event loop of its own for the
// jobs' D-Bus and libsecret replies. One for the whole process: QtKeychain runs its jobs one at
// a time through a single executor that lives in the thread of the first job, so all of them
// must start in that one thread. Started on first use, stopped when the application ends.
class KeyringThread
{
public:
    // The object whose thread runs posted work; nullptr without an application or once it ended.
    static QObject *context()
    {
        const std::lock_guard lock(s_mutex);
        if (!s_thread && !s_stopped && QCoreApplication::instance()) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("keyring"));
            s_context = new QObject;
            s_context->moveToThread(s_thread);
            QObject::connect(s_thread, &QThread::finished, s_context, &QObject::deleteLater);
            s_thread->start();
            qAddPostRoutine(&KeyringThread::stop);
        }
        return s_thread ? s_context : nullptr;
    }

private:
    static void stop()
    {
        const std::lock_guard lock(s_mutex);
        s_stopped = true;
        if (!s_thread)
            return;
        s_thread->quit();
        // A thread stuck in a blocking call is left to the end of the process; deleting it
        // while it runs would abort.
        if (s_thread->wait(QDeadlineTimer(jobTimeout)))
            delete s_thread;
        else
            qCWarning(lcConfig) << "the keyring thread did not stop in time";
        s_thread = nullptr;
        s_context = nullptr;
    }

    static inline std::mutex s_mutex;
    static inline QThread *s_thread = nullptr;
    static inline QObject *s_context = nullptr;
    static inline bool s_stopped = false;
};

// What a finished job said.
struct JobOutcome
{
    QKeychain::Error error = QKeychain::OtherError;
    QString message; // the backend's words for an error
    QString text;    // a read job's secret
};

class SystemCredentialStore : public CredentialStore
{
public:
    bool available() override
    {
        if (!m_available) {
            const auto outcome = run([] {
                auto *job = new QKeychain::ReadPasswordJob(serviceName());
                job->setKey(QStringLiteral("quorvel-availability-probe"));
                return job;
            });
            // Only a store that answered "not there" (or found the probe) can be trusted.
            m_available =
                outcome && (outcome->error == QKeychain::EntryNotFound || outcome->error == QKeychain::NoError);
        }
        return *m_available;
    }

    std::optional<QString> read(const QString &name) override
    {
        if (!available())
            return std::nullopt;
        const auto outcome = run([name] {
            auto *job = new QKeychain::ReadPasswordJob(serviceName());
            job->setKey(name);
            return job;
        });
        if (!outcome || outcome->error != QKeychain::NoError)
            return std::nullopt;
        return outcome->text;
    }

    bool write(const QString &name, const QString &secret) override
    {
        if (!available())
            return false;
        const auto outcome = run([name, secret] {
            auto *job = new QKeychain::WritePasswordJob(serviceName());
            job->setKey(name);
            job->setTextData(secret);
            return job;
        });
        return outcome && outcome->error == QKeychain::NoError;
    }

    bool remove(const QString &name) override
    {
        if (!available())
            return false;
        const auto outcome = run([name] {
            auto *job = new QKeychain::DeletePasswordJob(serviceName());
            job->setKey(name);
            return job;
        });
        return outcome && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound);
    }

private:
    // Makes and starts a job in the keyring thread and waits for its outcome without running
    // any event of the calling thread: no queued work of the program can run inside the
    // command that asked. Nothing when it did not finish in time, which also marks the store
    // unavailable for the rest of its life. The job deletes itself once finished; what it
    // reports to shares nothing with this store, so a late job never touches freed memory.
    template <typename MakeJob> std::optional<JobOutcome> run(MakeJob makeJob)
    {
        QObject *context = KeyringThread::context();
        if (!context) {
            m_available = false;
            return std::nullopt;
        }
        auto reply = std::make_shared<std::promise<JobOutcome>>();
        std::future<JobOutcome> outcome = reply->get_future();
        QMetaObject::invokeMethod(
            context,
            [makeJob, reply] {
                QKeychain::Job *job = makeJob();
                QObject::connect(job, &QKeychain::Job::finished, job, [reply](QKeychain::Job *done) {
                    JobOutcome finished{done->error(), done->errorString(), {}};
                    if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done);
                        read && finished.error == QKeychain::NoError)
                        finished.text = read->textData();
                    reply->set_value(std::move(finished));
                });
                job->start();
            },
            Qt::QueuedConnection);
        if (outcome.wait_for(jobTimeout) != std::future_status::ready) {
            qCWarning(lcConfig) << "the credential store did not answer within" << jobTimeout.count()
                                << "ms; it is not used again in this run";
            m_available = false;
            return std::nullopt;
        }
        JobOutcome finished = outcome.get();
        if (finished.error != QKeychain::NoError && finished.error != QKeychain::EntryNotFound)
            qCWarning(lcConfig) << "the credential store refused:" << finished.message;
        return finished;
    }

    std::optional<bool> m_available;
};

class UnavailableCredentialStore : public CredentialStore
{
public:
    bool available() override { return false; }
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool write(const QString &, const QString &) override { return false; }
    bool remove(const QString &) override { return false; }
};

} // namespace

std::unique_ptr<CredentialStore> makeSystemCredentialStore()
{
    return std::make_unique<SystemCredentialStore>();
}

std::unique_ptr<CredentialStore> makeUnavailableCredentialStore()
{
    return std::make_unique<UnavailableCredentialStore>();
}

PasswordMemory::PasswordMemory(const IniFile &ini, CredentialStore &store) : m_ini(ini), m_store(store) {}

bool PasswordMemory::canRemember()
{
    return m_store.available();
}

QString PasswordMemory::recall(const QString &baseName)
{
    if (baseName.isEmpty())
        return {};
    QString value = config::readPasswordEntry(m_ini, baseName);
    if (value.isEmpty())
        return {};
    if (value == marker())
        return m_store.read(baseName).value_or(QString());
    // A password an older version kept in clear: move it out of the file when there is a
    // store to take it; otherwise it stays usable where it is.
    if (m_store.available() && m_store.write(baseName, value))
        config::writePasswordEntry(m_ini, baseName, marker());
    return value;
}

void PasswordMemory::remember(const QString &baseName, const QString &password)
{
    if (baseName.isEmpty())
        return;
    if (password.isEmpty()) {
        config::writePasswordEntry(m_ini, baseName, QString());
        m_store.remove(baseName);
        return;
    }
    // The marker goes into the file only once the store holds the password.
    const bool stored = m_store.available() && m_store.write(baseName, password);
    config::writePasswordEntry(m_ini, baseName, stored ? marker() : QString());
}

const QString &PasswordMemory::marker()
{
    static const QString text = QStringLiteral("*credential-store*");
    return text;
}

} // namespace quorvel
