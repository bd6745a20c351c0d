#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Logging.h"
#include "common/QStringPrinting.h"

using namespace quorvel;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log file is process-wide: each test starts its own and stops it again.
class LogFileTest : public testing::Test
{
protected:
    void SetUp() override { logging::startLogFile(path); }
    void TearDown() override { logging::stopLogFile(); }

    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QStringLiteral("quorvel.log"));
};

TEST_F(LogFileTest, WarningsAreWrittenWithTheirCategoryDebugAndInfoAreNot)
{
    logging::setVerbose(false);
    qCWarning(lcDb) << "engine says no";
    qCInfo(lcDb) << "an ordinary event";
    qCDebug(lcDb) << "detail";

    const QByteArray log = readAll(path);
    EXPECT_TRUE(log.contains(" warning quorvel.db: engine says no\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("an ordinary event"));
    EXPECT_FALSE(log.contains("detail"));
    EXPECT_FALSE(lcDb().isDebugEnabled());

    logging::setVerbose(true);
    EXPECT_TRUE(lcDb().isDebugEnabled());
    logging::setVerbose(false);
}

TEST_F(LogFileTest, AFullFileIsRotatedAndTwoAreKept)
{
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 3 * logging::maxFileBytes / 1000; ++i)
        qCWarning(lcApp).noquote() << line;

    const QString older = path + QStringLiteral(".1");
    ASSERT_TRUE(QFileInfo::exists(older));
    EXPECT_LE(QFileInfo(path).size(), logging::maxFileBytes + 2000);
    EXPECT_LE(QFileInfo(older).size(), logging::maxFileBytes + 2000);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(LogFile, AFolderThatCannotBeWrittenStopsNothing)
{
    logging::startLogFile(QStringLiteral("/nonexistent-folder/quorvel.log"));
    qCWarning(lcApp) << "goes to standard error only";
    logging::stopLogFile();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent-folder/quorvel.log")));
}

} // namespace
