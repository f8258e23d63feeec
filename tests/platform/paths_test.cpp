/*
 * Tests the folder functions: where settings, dialog start points, program data and private
 * runtime files go. The tests work in temporary folders and override HOME and the XDG variables.
 * ScopedEnv restores each variable at the end of its scope. Each setProgramFolder override is
 * cleared again with an empty value, so later tests see the executable's folder.
 */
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
    // lstat reports a link itself rather than its target. st starts zeroed, so a failed call
    // yields 0.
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
        // The doubled trailing slash must collapse to one, and asking for the folder creates it.
        const ScopedEnv env("XDG_CONFIG_HOME", dir.path().toUtf8() + "//");
        EXPECT_EQ(settingsFolder(), dir.path() + QStringLiteral("/Sonavo/"));
        EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Sonavo")).exists());
    }
    {
        // A relative XDG_CONFIG_HOME is not used; the folder falls back to .config under the home
        // folder.
        const ScopedEnv env("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(settingsFolder(false), QDir::homePath() + QStringLiteral("/.config/Sonavo/"));
    }
}

TEST(Paths, DialogsStartInAKnownFolderElseMusicElseHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Every expected folder ends in a slash, so h carries one.
    const QString h = home.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("Lieder/Alt")));
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("cfg")));
    const ScopedEnv homeEnv("HOME", home.path().toUtf8());
    const ScopedEnv configEnv("XDG_CONFIG_HOME", (h + QStringLiteral("cfg")).toUtf8());
    // The program was started from another folder: that must never show.
    const QString before = QDir::currentPath();
    // Moving into Lieder/Alt makes any fallback on the current folder show up as a wrong result.
    ASSERT_TRUE(QDir::setCurrent(h + QStringLiteral("Lieder/Alt")));

    struct Case
    {
        QString Known;
        QString Expected;
    };
    const QString music = h + QStringLiteral("Music/");
    // Only absolute paths count. An existing folder comes back with a trailing slash, and a file
    // name in an existing folder comes back whole. Anything whose folder is missing falls back,
    // here to home because Music does not exist yet.
    const Case cases[] = {
        {QString(), h},
        {QStringLiteral("Lieder"), h},                                 // relative: not known
        {h + QStringLiteral("Lieder"), h + QStringLiteral("Lieder/")}, // an existing folder
        {h + QStringLiteral("Lieder/"), h + QStringLiteral("Lieder/")},
        {h + QStringLiteral("Lieder/neu.m3u"), h + QStringLiteral("Lieder/neu.m3u")}, // name in a folder
        {h + QStringLiteral("Weg/neu.m3u"), h},                                       // its folder is gone
        {h + QStringLiteral("Weg/"), h},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogStartFolder(c.Known), c.Expected) << c.Known.toStdString();
    EXPECT_EQ(musicOrHomeFolder(), h);

    // With a music folder, that is where an unknown start goes.
    ASSERT_TRUE(QDir().mkpath(music));
    // Once Music exists under home, it replaces home as the fallback, also for a path whose folder
    // is gone.
    EXPECT_EQ(musicOrHomeFolder(), music);
    EXPECT_EQ(dialogStartFolder(QString()), music);
    EXPECT_EQ(dialogStartFolder(h + QStringLiteral("Weg/")), music);
    // The desktop's own music folder (user-dirs.dirs) counts, with a name of its language.
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("Musik")));
    // user-dirs.dirs in the config folder names the music folder with $HOME expanded, and that
    // folder is chosen over Music.
    QFile dirs(h + QStringLiteral("cfg/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    dirs.close();
    EXPECT_EQ(dialogStartFolder(QString()), h + QStringLiteral("Musik/"));
    // Restores the current folder so other tests do not run from inside the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(before));
}

TEST(Paths, ProgramFolderIsTheExecutablesUnlessOverridden)
{
    // Without an override, the program folder is the executable's folder with a trailing slash.
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    setProgramFolder(QStringLiteral("/opt/sonavo"));
    EXPECT_EQ(programFolder(), QStringLiteral("/opt/sonavo/"));
    // An empty value removes the override.
    setProgramFolder({});
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_TRUE(tempFolder().endsWith(QLatin1Char('/')));
    // Repeated trailing slashes become one, and the root stays a single slash.
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/a//")), QStringLiteral("/a/"));
    EXPECT_EQ(withTrailingSlash(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(Paths, DataLiesBesideTheProgramElseInTheSharedFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    const QString folderInstall = root + QStringLiteral("opt/sonavo/");
    const QString bin = root + QStringLiteral("usr/bin/");
    const QString shared = root + QStringLiteral("usr/share/sonavo/");
    const QString missing = root + QStringLiteral("nowhere/");
    // Only folderInstall and shared get the help text file, so bin looks like a program folder
    // without data.
    for (const QString& f : {folderInstall, bin, shared})
        ASSERT_TRUE(QDir().mkpath(f));
    for (const QString& f : {folderInstall, shared}) {
        QFile help(f + QStringLiteral("Sonavo-Hilfe.txt"));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString program, shared, expected;
    };
    // The program folder wins when it holds the data. Otherwise the shared folder is used if it
    // holds the data, and otherwise the program folder as before.
    const Case cases[] = {
        {folderInstall, shared, folderInstall}, // one folder: data beside the program wins
        {bin, shared, shared},                  // packaged: programs in /usr/bin, data shared
        {bin, missing, bin},                    // no shared folder: as before, beside the program
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataFolderFor(c.program, c.shared), c.expected) << c.program.toStdString();

    // The build tree holds a copy of data/; a folder set for the program holds everything.
    EXPECT_EQ(dataFolder(), dataFolderFor(programFolder(), QString::fromLatin1(kSharedDataFolder)));
    // Without an override, dataFolder applies the same rule to the program folder and
    // kSharedDataFolder. With an override, that folder is the data folder, even though bin holds
    // no help file.
    setProgramFolder(bin);
    EXPECT_EQ(dataFolder(), bin);
    setProgramFolder({});
}

TEST(Paths, RuntimeFolderIsPrivate)
{
    QTemporaryDir dir;
    const ScopedEnv env("XDG_RUNTIME_DIR", dir.path().toUtf8());
    const QString folder = runtimeFolder();
    // The runtime folder lies under XDG_RUNTIME_DIR and is created with owner-only access.
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/Sonavo/"));
    EXPECT_EQ(modeOf(folder), 0700u);

    // An open folder is closed up; a symbolic link or a file is refused.
    const QString open = dir.path() + QStringLiteral("/open");
    // A folder opened to everyone must be narrowed to 0700 by ensurePrivateFolder.
    QDir().mkdir(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_TRUE(ensurePrivateFolder(open));
    EXPECT_EQ(modeOf(open), 0700u);
    const QString link = dir.path() + QStringLiteral("/link");
    // A link to a private folder is still refused, and the error text is filled in.
    QFile::link(open, link);
    QString error;
    EXPECT_FALSE(ensurePrivateFolder(link, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile file(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A plain file is refused too; the error argument may be left out.
    EXPECT_FALSE(ensurePrivateFolder(file.fileName()));
}
