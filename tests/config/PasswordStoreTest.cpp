/*
 * Tests PasswordMemory, which keeps a remembered password in a credential store and leaves only
 * PasswordMemory::marker() in the ini's password section. It also tests the store that
 * makeSystemCredentialStore returns. The fake-store tests use test::MemoryCredentialStore, which a
 * false constructor argument makes unavailable. They cover remembering and forgetting, moving a
 * clear-text ini entry into the store on recall, and a marker with nothing stored behind it. The
 * system-store tests run only inside a throwaway keyring session. They check a round trip, that
 * waiting for the keyring runs none of the caller's queued work, and that a password outlasts its
 * store objects.
 */
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"

using namespace quorvel;

namespace {

const QString base = QStringLiteral("ygkqsj");

class PasswordMemoryTest : public testing::Test
{
protected:
    QString iniPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("kqbpz.ini")); }
    QByteArray iniBytes() const { return test::readAll(iniPath()); }
    // The raw kmima value, or "<missing>" when the key is not in the file.
    QString entry() const
    {
        // The value is read through IniFile directly, so it is the raw ini value with no
        // PasswordMemory logic applied.
        return m_ini.read(QString::fromUtf16(config::sectionPasswords), base, QStringLiteral("<missing>"));
    }

    QTemporaryDir m_dir;
    IniFile m_ini{iniPath()};
};

TEST_F(PasswordMemoryTest, RemembersInTheStoreAndOnlyAMarkerInTheFile)
{
    test::MemoryCredentialStore store;
    PasswordMemory memory(m_ini, store);
    // With nothing stored and no ini entry yet, recall gives an empty string.
    EXPECT_EQ(memory.recall(base), QString());

    memory.remember(base, QStringLiteral("s3cret-密码"));

    EXPECT_EQ(memory.recall(base), QStringLiteral("s3cret-密码"));
    EXPECT_EQ(store.entries[base], QStringLiteral("s3cret-密码"));
    // The file holds only the marker and never the password, so the secret lives only in the
    // store.
    EXPECT_EQ(entry(), PasswordMemory::marker());
    EXPECT_FALSE(iniBytes().contains("s3cret"));
}

TEST_F(PasswordMemoryTest, ForgettingKeepsTheKeyWithAnEmptyValue)
{
    test::MemoryCredentialStore store;
    PasswordMemory memory(m_ini, store);
    memory.remember(base, QStringLiteral("s3cret"));

    // An empty password means forget: the store entry is removed and the ini key stays with an
    // empty value.
    memory.remember(base, QString());

    EXPECT_EQ(memory.recall(base), QString());
    EXPECT_EQ(entry(), QString());
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(PasswordMemoryTest, ClearPasswordOfAnOlderVersionMovesIntoTheStore)
{
    // The password is written in clear text as the ini value, without passing through the store.
    ASSERT_TRUE(config::writePasswordEntry(m_ini, base, QStringLiteral("old-clear")));
    test::MemoryCredentialStore store;
    PasswordMemory memory(m_ini, store);

    // The first recall returns the clear value. It also moves that value into the store and puts
    // the marker in its place in the ini.
    EXPECT_EQ(memory.recall(base), QStringLiteral("old-clear"));

    EXPECT_EQ(store.entries[base], QStringLiteral("old-clear"));
    EXPECT_EQ(entry(), PasswordMemory::marker());
    EXPECT_FALSE(iniBytes().contains("old-clear"));
    // A second recall now goes through the marker to the store and gives the same text.
    EXPECT_EQ(memory.recall(base), QStringLiteral("old-clear"));
}

TEST_F(PasswordMemoryTest, WithoutAStoreNothingIsRemembered)
{
    // The false argument builds a store that reports itself unavailable.
    test::MemoryCredentialStore store(false);
    PasswordMemory memory(m_ini, store);
    EXPECT_FALSE(memory.canRemember());

    // With no store, remember keeps nothing: the key ends up present but empty rather than holding
    // the password.
    memory.remember(base, QStringLiteral("s3cret"));

    EXPECT_EQ(memory.recall(base), QString());
    EXPECT_EQ(entry(), QString());
    EXPECT_FALSE(iniBytes().contains("s3cret"));
}

TEST_F(PasswordMemoryTest, WithoutAStoreAnOlderClearPasswordStaysUsable)
{
    ASSERT_TRUE(config::writePasswordEntry(m_ini, base, QStringLiteral("old-clear")));
    const QByteArray before = iniBytes();
    test::MemoryCredentialStore store(false);
    PasswordMemory memory(m_ini, store);

    EXPECT_EQ(memory.recall(base), QStringLiteral("old-clear"));
    // With nowhere to move it, the clear value is recalled as it stands and the ini is not
    // rewritten at all.
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(PasswordMemoryTest, MarkerWithoutAStoredPasswordRecallsNothing)
{
    ASSERT_TRUE(config::writePasswordEntry(m_ini, base, PasswordMemory::marker()));
    test::MemoryCredentialStore store;
    PasswordMemory memory(m_ini, store);

    // A marker with no matching store entry recalls as empty, not as the marker text.
    EXPECT_EQ(memory.recall(base), QString());
}

// Sets (or, with no value, unsets) environment variables for one test.
class EnvironmentOverride
{
public:
    // Each variable's earlier value, or its absence, is saved before it is changed, so the
    // destructor can restore the exact earlier state.
    EnvironmentOverride(std::initializer_list<std::pair<const char *, std::optional<QByteArray>>> values)
    {
        for (const auto &[name, value] : values) {
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            set(name, value);
        }
    }
    ~EnvironmentOverride()
    {
        for (const auto &[name, value] : m_saved)
            set(name, value);
    }

private:
    static void set(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

// Without a session bus there is no Secret Service to talk to.
TEST(NoSessionBus, SystemCredentialStoreIsUnavailable)
{
    QTemporaryDir runtime;
    // The session bus address and both display variables are unset, and XDG_RUNTIME_DIR points at
    // an empty folder, so no session bus can be found.
    const EnvironmentOverride env({{"DBUS_SESSION_BUS_ADDRESS", {}},
                                   {"DISPLAY", {}},
                                   {"WAYLAND_DISPLAY", {}},
                                   {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())}});

    auto store = makeSystemCredentialStore();

    EXPECT_FALSE(store->available());
    // An unavailable store refuses writes, and reads give std::nullopt.
    EXPECT_FALSE(store->write(base, QStringLiteral("s3cret")));
    EXPECT_EQ(store->read(base), std::nullopt);
}

// These need a private session bus with an unlocked keyring: tests/config/with-keyring.sh.
class SystemCredentialStore : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only an explicit value of 1 runs these tests, so an ordinary run skips them and leaves
        // the user's keyring alone.
        if (qEnvironmentVariable("QUORVEL_KEYRING_TEST") != u"1")
            GTEST_SKIP() << "needs a throwaway keyring session (QUORVEL_KEYRING_TEST=1)";
    }
};

TEST_F(SystemCredentialStore, WritesReadsAndRemoves)
{
    auto store = makeSystemCredentialStore();
    ASSERT_TRUE(store->available());

    EXPECT_EQ(store->read(base), std::nullopt);
    ASSERT_TRUE(store->write(base, QStringLiteral("s3cret-密码")));
    EXPECT_EQ(store->read(base), QStringLiteral("s3cret-密码"));
    EXPECT_TRUE(store->remove(base));
    EXPECT_EQ(store->read(base), std::nullopt);
}

// While a call waits for the keyring, the calling thread runs nothing else: work the program
// queued for later cannot run in the middle of the command that asked.
TEST_F(SystemCredentialStore, RunsNoQueuedWorkOfTheCallerWhileItWaits)
{
    auto store = makeSystemCredentialStore();
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"available", [&] { EXPECT_TRUE(store->available()); }},
        {"write", [&] { EXPECT_TRUE(store->write(base, QStringLiteral("s3cret"))); }},
        {"read", [&] { EXPECT_EQ(store->read(base), QStringLiteral("s3cret")); }},
        {"remove", [&] { EXPECT_TRUE(store->remove(base)); }},
    };
    for (const auto &[what, call] : calls) {
        SCOPED_TRACE(what);
        bool ran = false;
        // The lambda is queued on the application object and runs only when something delivers
        // posted events.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
        call();
        // ran is still false, so the store call waited without running an event loop that would
        // have delivered the queued lambda.
        EXPECT_FALSE(ran);
        // Delivering the posted events now runs the lambda, which shows it was queued and able to
        // run all along.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(ran);
    }
}

TEST_F(SystemCredentialStore, RemembersAcrossStoreObjects)
{
    QTemporaryDir dir;
    IniFile ini(QDir(dir.path()).filePath(QStringLiteral("kqbpz.ini")));
    {
        auto store = makeSystemCredentialStore();
        PasswordMemory memory(ini, *store);
        ASSERT_TRUE(memory.canRemember());
        memory.remember(base, QStringLiteral("s3cret"));
    }
    auto store = makeSystemCredentialStore();
    PasswordMemory memory(ini, *store);

    EXPECT_EQ(memory.recall(base), QStringLiteral("s3cret"));
    EXPECT_FALSE(test::readAll(ini.path()).contains("s3cret"));

    memory.remember(base, QString());
    // Forgetting through PasswordMemory removes the entry from the system keyring as well.
    EXPECT_EQ(store->read(base), std::nullopt);
}

} // namespace
