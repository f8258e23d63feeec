#include "helpers.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sonavo::platform;
using sonavo::platform::test::ScopedEnv;

namespace {
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(Paths, SettingsFolderFollowsXdgConfigHome)
{
    QTemporaryDir dir;
    {
        const ScopedEnv env("XDG_CONFIG_HOME", dir.path().toUtf8() + "//");
        EXPECT_EQ(settingsFolder(), dir.path() + QStringLiteral("/Sonavo/"));
        EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Sonavo")).exists());
    }
    {
        const ScopedEnv env("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(settingsFolder(false), QDir::homePath() + QStringLiteral("/.config/Sonavo/"));
    }
}

TEST(Paths, ProgramFolderIsTheExecutablesUnlessOverridden)
{
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    setProgramFolder(QStringLiteral("/opt/sonavo"));
    EXPECT_EQ(programFolder(), QStringLiteral("/opt/sonavo/"));
    setProgramFolder({});
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_TRUE(tempFolder().endsWith(QLatin1Char('/')));
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/a//")), QStringLiteral("/a/"));
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(Paths, RuntimeFolderIsPrivate)
{
    QTemporaryDir dir;
    const ScopedEnv env("XDG_RUNTIME_DIR", dir.path().toUtf8());
    const QString folder = runtimeFolder();
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/Sonavo/"));
    EXPECT_EQ(modeOf(folder), 0700u);

    // An open folder is closed up; a symbolic link or a file is refused.
    const QString open = dir.path() + QStringLiteral("/open");
    QDir().mkdir(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_TRUE(ensurePrivateFolder(open));
    EXPECT_EQ(modeOf(open), 0700u);
    const QString link = dir.path() + QStringLiteral("/link");
    QFile::link(open, link);
    QString error;
    EXPECT_FALSE(ensurePrivateFolder(link, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile file(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(ensurePrivateFolder(file.fileName()));
}
