#include <QFile>

#include <gtest/gtest.h>

#include "common/QStringPrinting.h"
#include "common/Secret.h"

using namespace quorvel;

namespace {

// The kilobytes of this process's memory locked against swapping.
long lockedKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmLck:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

TEST(Secret, HoldsItsTextInLockedMemoryAndCopiesAreIndependent)
{
    const long before = lockedKilobytes();
    Secret secret(QStringLiteral("密码-42"));
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer turns mlock into a no-op
    EXPECT_GT(lockedKilobytes(), before);
#else
    static_cast<void>(before);
#endif
    EXPECT_EQ(secret.toString(), u"密码-42");
    EXPECT_EQ(secret.utf8(), QStringLiteral("密码-42").toUtf8());

    Secret copy = secret;
    Secret moved = std::move(secret);
    EXPECT_TRUE(secret.isEmpty()); // NOLINT(bugprone-use-after-move): a moved-from secret is empty
    EXPECT_EQ(copy, moved);
    copy.clear();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(moved.toString(), u"密码-42");
    EXPECT_FALSE(copy == moved);
    EXPECT_EQ(Secret(QString()), Secret());
}

// Taking a typed text empties it; a text that another QString shares is only let go, never
// overwritten under the other holder.
TEST(Secret, TakingATextEmptiesItAndLeavesSharedCopiesAlone)
{
    QString typed = QStringLiteral("s3cret-typed");
    typed.detach();
    const Secret secret = Secret::takeFrom(typed);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(secret.toString(), u"s3cret-typed");

    QString shown = QStringLiteral("shared");
    shown.detach();
    QString alsoShown = shown;
    wipe(alsoShown);
    EXPECT_TRUE(alsoShown.isEmpty());
    EXPECT_EQ(shown, u"shared");
}
