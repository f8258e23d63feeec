/*
 * Tests NamedMutex, a lock identified by a name and a folder. It covers how names become lock file
 * names and that a second holder, in the same or another process, sees the lock as existing. It
 * also checks that the lock is freed when its holder ends or releases it, and that an unusable
 * folder gives an error.
 */
#include "helpers.h"
#include "platform/named_mutex.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sonavo::platform;
using sonavo::platform::test::startHelper;

namespace {
const QString name = QStringLiteral("Sonavo V1.02");
}

TEST(NamedMutex, FileNamesAreSafeAndDistinct)
{
    // Space, slash, backslash, a leading dot and the UTF-8 bytes of non-ASCII text become %XX
    // escapes. Underscores and later dots stay as they are. '.lock' is appended, even to an empty
    // name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Sonavo V1.02"), QStringLiteral("Sonavo%20V1.02.lock")},
        {QStringLiteral("../etc/passwd"), QStringLiteral("%2E.%2Fetc%2Fpasswd.lock")},
        {QStringLiteral("Global\\Sonavo"), QStringLiteral("Global%5CSonavo.lock")},
        {QStringLiteral("Sonavo_V1.02"), QStringLiteral("Sonavo_V1.02.lock")},
        {QStringLiteral("ü"), QStringLiteral("%C3%BC.lock")},
        {QString(), QStringLiteral(".lock")},
    };
    for (const auto& [mutexName, file] : cases)
        EXPECT_EQ(NamedMutex::lockFileName(mutexName), file);
    const QString longA = QString(300, QLatin1Char('a'));
    const QString longB = longA + QLatin1Char('b');
    // A 300-character name must fit in 255 bytes, yet still differ from a name that differs only
    // after that length.
    EXPECT_LE(NamedMutex::lockFileName(longA).toUtf8().size(), 255);
    EXPECT_NE(NamedMutex::lockFileName(longA), NamedMutex::lockFileName(longB));
}

TEST(NamedMutex, SecondHolderInTheSameProcessSeesItExisting)
{
    QTemporaryDir dir;
    {
        NamedMutex first(name, dir.path());
        EXPECT_TRUE(first.owned());
        EXPECT_FALSE(first.alreadyExists());
        EXPECT_TRUE(QFileInfo(first.lockFilePath()).fileName().startsWith(QLatin1String("Sonavo")));
        NamedMutex second(name, dir.path());
        EXPECT_FALSE(second.owned());
        EXPECT_TRUE(second.alreadyExists());
        EXPECT_TRUE(NamedMutex::exists(name, dir.path()));
        EXPECT_FALSE(NamedMutex::exists(QStringLiteral("Renovo"), dir.path()));
        // Asking must not take it: the holder still has it.
        EXPECT_TRUE(first.owned());
        // A short-lived probe also sees the lock as existing, without taking it from the holder.
        EXPECT_TRUE(NamedMutex(name, dir.path()).alreadyExists());
    }
    // Both holders have been destroyed here, so the name is free again.
    EXPECT_FALSE(NamedMutex::exists(name, dir.path()));
    EXPECT_TRUE(NamedMutex(name, dir.path()).owned());
}

TEST(NamedMutex, HeldAcrossProcessesAndReleasedWhenTheHolderEnds)
{
    QTemporaryDir dir;
    QString line;
    auto holder = startHelper({QStringLiteral("mutex"), name, dir.path()}, &line);
    ASSERT_EQ(line, QStringLiteral("owned"));
    EXPECT_TRUE(NamedMutex::exists(name, dir.path()));
    EXPECT_TRUE(NamedMutex(name, dir.path()).alreadyExists());

    // A process that dies without cleaning up leaves no mutex behind.
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(10000));
    EXPECT_FALSE(NamedMutex::exists(name, dir.path()));

    NamedMutex mine(name, dir.path());
    ASSERT_TRUE(mine.owned());
    auto second = startHelper({QStringLiteral("mutex"), name, dir.path()}, &line);
    EXPECT_EQ(line, QStringLiteral("exists"));
    // Closing the helper's stdin ends its wait, so it exits.
    second->closeWriteChannel();
    EXPECT_TRUE(second->waitForFinished(10000));
    // release frees the mutex while the object is still alive.
    mine.release();
    EXPECT_FALSE(NamedMutex::exists(name, dir.path()));
}

TEST(NamedMutex, UnusableFolderIsReported)
{
    // The folder does not exist, so the mutex is neither owned nor reported as existing, and an
    // error text is set.
    NamedMutex mutex(name, QStringLiteral("/proc/no-such-folder"));
    EXPECT_FALSE(mutex.owned());
    EXPECT_FALSE(mutex.alreadyExists());
    EXPECT_FALSE(mutex.errorString().isEmpty());
}
