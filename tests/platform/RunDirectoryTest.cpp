/*
 * Checks how the data folder is chosen: a --data-dir argument first, then QUORVEL_DATA_DIR, then
 * the executable's folder, or the user's data folder under XDG_DATA_HOME when the program counts
 * as installed. EnvironmentVariable limits each variable change to one scope and restores the
 * earlier state in its destructor, so one case leaves no setting behind for the next.
 * findRunDirectory and isInstalledProgram take the executable folder as a parameter, which lets a
 * test pose as /usr/bin without running from there. The tests also cover joining a path with
 * pathIn.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/QStringPrinting.h"
#include "platform/RunDirectory.h"

using namespace quorvel;

namespace {

// Sets or clears an environment variable for one test and puts back what was there.
class EnvironmentVariable
{
public:
    // The earlier state is captured before any change. m_had separates an unset variable from one
    // that is set to an empty value.
    EnvironmentVariable(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // A null QString unsets the variable, while an empty non-null one sets it to empty. Values
        // go through QFile::encodeName, the encoding Qt uses for file names.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentVariable()
    {
        // Restores exactly what was there before. Nested objects on the same name unwind in
        // reverse order, as C++ scope rules guarantee.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// QUORVEL_DATA_DIR for one test.
class DataDirVariable : public EnvironmentVariable
{
public:
    explicit DataDirVariable(const QString &value) : EnvironmentVariable("QUORVEL_DATA_DIR", value) {}
};

// Within one scope the argument overrides the environment variable. With the variable unset, the
// executable's folder is used.
TEST(RunDirectory, ArgumentThenEnvironmentThenExecutableFolder)
{
    QTemporaryDir argumentDir;
    QTemporaryDir environmentDir;
    const QString program = QStringLiteral("quorvel");
    // A path relative to the current directory, which shows that --data-dir= resolves against it.
    const QString relative = QDir::current().relativeFilePath(argumentDir.path());
    {
        const DataDirVariable variable(environmentDir.path());
        // The argument wins even though QUORVEL_DATA_DIR is set.
        EXPECT_EQ(platform::runDirectory({program, QStringLiteral("--data-dir"), argumentDir.path()}),
                  argumentDir.path());
        EXPECT_EQ(platform::runDirectory({program, QStringLiteral("--data-dir=") + relative}), argumentDir.path());
        // The trailing /./ is cleaned away, so the result equals the plain path.
        EXPECT_EQ(platform::runDirectory(
                      {program, QStringLiteral("--data-dir=") + argumentDir.path() + QStringLiteral("/./")}),
                  argumentDir.path());
        EXPECT_EQ(platform::runDirectory({program}), environmentDir.path());
        // "--data-dir" without a folder after it names none.
        EXPECT_EQ(platform::runDirectory({program, QStringLiteral("--data-dir")}), environmentDir.path());
    }
    {
        // Braces are used because parentheses here would declare a function (the most vexing
        // parse). The null QString unsets the variable.
        const DataDirVariable variable{QString()};
        // With neither source set, the folder is the executable's own, which for these tests is
        // where they were built.
        EXPECT_EQ(platform::runDirectory({program}), QCoreApplication::applicationDirPath());
        EXPECT_EQ(platform::executableDir(), QCoreApplication::applicationDirPath());
    }
}

// An installed program cannot keep its books beside itself: they go to the user's data folder,
// unless --data-dir or QUORVEL_DATA_DIR names another place.
TEST(RunDirectory, InstalledProgramKeepsItsBooksInTheUserDataFolder)
{
    // Each source gets its own temporary folder, so a wrong choice shows up as a wrong path.
    QTemporaryDir dataHome;
    QTemporaryDir argumentDir;
    QTemporaryDir environmentDir;
    QTemporaryDir buildFolder;
    const QString program = QStringLiteral("quorvel");
    const QString userFolder = dataHome.path() + QStringLiteral("/Quorvel");
    // XDG_DATA_HOME points into a temporary folder, so the real user data folder is never
    // consulted; userFolder is where the program's folder would go.
    const EnvironmentVariable xdg("XDG_DATA_HOME", dataHome.path());
    const struct
    {
        const char *name;
        QString executableFolder;
        QStringList arguments;
        QString environment;
        QString expected;
        platform::RunDirectorySource source;
    } cases[] = {
        {"installed",
         QStringLiteral("/usr/bin"),
         {program},
         {},
         userFolder,
         platform::RunDirectorySource::UserDataFolder},
        {"installed under /usr/local",
         QStringLiteral("/usr/local/bin"),
         {program},
         {},
         userFolder,
         platform::RunDirectorySource::UserDataFolder},
        {"installed, --data-dir",
         QStringLiteral("/usr/bin"),
         {program, QStringLiteral("--data-dir"), argumentDir.path()},
         environmentDir.path(),
         argumentDir.path(),
         platform::RunDirectorySource::Argument},
        {"installed, QUORVEL_DATA_DIR",
         QStringLiteral("/usr/bin"),
         {program},
         environmentDir.path(),
         environmentDir.path(),
         platform::RunDirectorySource::Environment},
        {"build folder",
         buildFolder.path(),
         {program},
         {},
         buildFolder.path(),
         platform::RunDirectorySource::ExecutableFolder},
        {"build folder, QUORVEL_DATA_DIR",
         buildFolder.path(),
         {program},
         environmentDir.path(),
         environmentDir.path(),
         platform::RunDirectorySource::Environment},
    };
    for (const auto &c : cases) {
        // An empty environment field becomes a null QString, which unsets QUORVEL_DATA_DIR for
        // that case rather than setting it empty.
        const DataDirVariable variable(c.environment.isEmpty() ? QString() : c.environment);
        // The executable folder comes from the case, so /usr/bin and /usr/local/bin are tried
        // without running from them.
        const platform::RunDirectory found = platform::findRunDirectory(c.arguments, c.executableFolder);
        EXPECT_EQ(found.path, c.expected) << c.name;
        EXPECT_EQ(found.source, c.source) << c.name;
    }
    // Finding the folder makes nothing; the program makes it when it starts.
    EXPECT_FALSE(QFileInfo::exists(userFolder));
    // /usr/bin counts as installed. A fresh temporary folder, which its owner can write, does not.
    EXPECT_TRUE(platform::isInstalledProgram(QStringLiteral("/usr/bin")));
    EXPECT_FALSE(platform::isInstalledProgram(buildFolder.path()));
    // The tests themselves run where they were built.
    EXPECT_FALSE(platform::isInstalledProgram());
}

// An absolute XDG_DATA_HOME gets Quorvel appended, with the trailing slash dropped: .../share/
// becomes .../share/Quorvel. Unset and relative values both fall back to ~/.local/share/Quorvel.
TEST(RunDirectory, UserDataFolderFollowsXdgDataHome)
{
    QTemporaryDir dataHome;
    {
        const EnvironmentVariable xdg("XDG_DATA_HOME", dataHome.path() + QStringLiteral("/share/"));
        EXPECT_EQ(platform::userDataFolder(), dataHome.path() + QStringLiteral("/share/Quorvel"));
    }
    const QString standard = QDir::homePath() + QStringLiteral("/.local/share/Quorvel");
    {
        const EnvironmentVariable xdg("XDG_DATA_HOME", QString());
        EXPECT_EQ(platform::userDataFolder(), standard);
    }
    {
        // A relative XDG_DATA_HOME is ignored.
        const EnvironmentVariable xdg("XDG_DATA_HOME", QStringLiteral("relative/share"));
        EXPECT_EQ(platform::userDataFolder(), standard);
    }
}

// A program unpacked into a folder its user cannot write counts as installed; root can write
// every folder, so the check needs another user.
TEST(RunDirectory, UnwritableExecutableFolderCountsAsInstalled)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The owner keeps read and execute but loses write permission.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Both results are taken while the folder is read-only, before write permission is restored.
    const bool stillWritable = QFileInfo(folder).isWritable();
    const bool installed = platform::isInstalledProgram(folder);
    // Write permission is restored before the test can return early through GTEST_SKIP.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (stillWritable)
        GTEST_SKIP() << "this user can write a read-only folder (root)";
    EXPECT_TRUE(installed);
}

// pathIn adds a slash only when the folder lacks one, so both forms give the same path.
TEST(RunDirectory, PathInJoinsWithOneSeparator)
{
    EXPECT_EQ(platform::pathIn(QStringLiteral("/data/run"), QStringLiteral("kqbpz.ini")), u"/data/run/kqbpz.ini");
    EXPECT_EQ(platform::pathIn(QStringLiteral("/data/run/"), QStringLiteral("kqbpz.ini")), u"/data/run/kqbpz.ini");
}

} // namespace
