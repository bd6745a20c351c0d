#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/QStringPrinting.h"
#include "platform/RunDirectory.h"

using namespace quorvel;

namespace {

// Sets or clears QUORVEL_DATA_DIR for one test and puts back what was there.
class DataDirVariable
{
public:
    explicit DataDirVariable(const QString &value) : m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~DataDirVariable()
    {
        if (m_had)
            qputenv(name, m_old);
        else
            qunsetenv(name);
    }

private:
    static constexpr const char *name = "QUORVEL_DATA_DIR";
    bool m_had;
    QByteArray m_old;
};

TEST(RunDirectory, ArgumentThenEnvironmentThenExecutableFolder)
{
    QTemporaryDir argumentDir;
    QTemporaryDir environmentDir;
    const QString program = QStringLiteral("quorvel");
    const QString relative = QDir::current().relativeFilePath(argumentDir.path());
    {
        const DataDirVariable variable(environmentDir.path());
        EXPECT_EQ(platform::runDirectory({program, QStringLiteral("--data-dir"), argumentDir.path()}),
                  argumentDir.path());
        EXPECT_EQ(platform::runDirectory({program, QStringLiteral("--data-dir=") + relative}), argumentDir.path());
        EXPECT_EQ(platform::runDirectory(
                      {program, QStringLiteral("--data-dir=") + argumentDir.path() + QStringLiteral("/./")}),
                  argumentDir.path());
        EXPECT_EQ(platform::runDirectory({program}), environmentDir.path());
        // "--data-dir" without a folder after it names none.
        EXPECT_EQ(platform::runDirectory({program, QStringLiteral("--data-dir")}), environmentDir.path());
    }
    {
        const DataDirVariable variable{QString()};
        EXPECT_EQ(platform::runDirectory({program}), QCoreApplication::applicationDirPath());
        EXPECT_EQ(platform::executableDir(), QCoreApplication::applicationDirPath());
    }
}

TEST(RunDirectory, PathInJoinsWithOneSeparator)
{
    EXPECT_EQ(platform::pathIn(QStringLiteral("/data/run"), QStringLiteral("kqbpz.ini")), u"/data/run/kqbpz.ini");
    EXPECT_EQ(platform::pathIn(QStringLiteral("/data/run/"), QStringLiteral("kqbpz.ini")), u"/data/run/kqbpz.ini");
}

} // namespace
