#include "config/PasswordStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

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
constexpr int jobTimeoutMs = 5000;

class SystemCredentialStore : public CredentialStore
{
public:
    bool available() override
    {
        if (!m_available) {
            auto *job = new QKeychain::ReadPasswordJob(serviceName());
            job->setKey(QStringLiteral("quorvel-availability-probe"));
            const auto error = run(job);
            // Only a store that answered "not there" (or found the probe) can be trusted.
            m_available = error && (*error == QKeychain::EntryNotFound || *error == QKeychain::NoError);
        }
        return *m_available;
    }

    std::optional<QString> read(const QString &name) override
    {
        if (!available())
            return std::nullopt;
        auto *job = new QKeychain::ReadPasswordJob(serviceName());
        job->setKey(name);
        std::optional<QString> secret;
        const auto error = run(job, [&] { secret = job->textData(); });
        if (error != QKeychain::NoError)
            return std::nullopt;
        return secret;
    }

    bool write(const QString &name, const QString &secret) override
    {
        if (!available())
            return false;
        auto *job = new QKeychain::WritePasswordJob(serviceName());
        job->setKey(name);
        job->setTextData(secret);
        return run(job) == QKeychain::NoError;
    }

    bool remove(const QString &name) override
    {
        if (!available())
            return false;
        auto *job = new QKeychain::DeletePasswordJob(serviceName());
        job->setKey(name);
        const auto error = run(job);
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }

private:
    // Runs a job to its end and disposes of it; onSuccess reads its result first. Nothing when it
    // did not finish in time, which also marks the store unavailable for the rest of its life:
    // the late job is left to delete itself, since its backend may still call back into it.
    template <typename OnSuccess = void (*)()>
    std::optional<QKeychain::Error> run(
        QKeychain::Job *job, OnSuccess onSuccess = [] {})
    {
        job->setAutoDelete(false);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(jobTimeoutMs);
        job->start();
        // A job may finish inside start() when it fails at once.
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!finished) {
            QObject::disconnect(job, nullptr, &loop, nullptr);
            job->setAutoDelete(true);
            m_available = false;
            return std::nullopt;
        }
        const QKeychain::Error error = job->error();
        if (error == QKeychain::NoError)
            onSuccess();
        job->deleteLater();
        return error;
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
