// The updater's own folder: never a link, never another user's, never the current folder.
#include "platform/paths.h"
#include "updater/handover.h"
#include "updater/text_lines.h"
#include "updater/updater_launch.h"
#include "updater/work_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sonavo;
using namespace sonavo::updater;

namespace {
// lstat reports the link itself rather than its target; only the permission bits, including
// setuid, setgid and sticky, are returned, and a path that cannot be read yields 0.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Sets or unsets an environment variable for one scope and restores it afterwards; m_had keeps an
// unset variable apart from one set to an empty value.
struct ScopedEnv
{
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        // A null QByteArray means unset; an empty but non-null one sets the variable to an empty
        // value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST(WorkFolder, PrivateFolderCheckNeverFollowsALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("installation"));
    QDir().mkdir(target);
    ::chmod(QFile::encodeName(target).constData(), 0755);
    const QString link = dir.filePath(QStringLiteral("Sonavo"));
    ASSERT_TRUE(QFile::link(target, link));
    // With a trailing slash, or two, the system would resolve the link to its target, so each form
    // must still be refused.
    for (const QString& path : {link, link + QStringLiteral("/"), link + QStringLiteral("//")}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(platform::ensurePrivateFolder(path, &error));
        EXPECT_FALSE(error.isEmpty());
        // The refused check must leave the target's mode at 0755.
        EXPECT_EQ(modeOf(target), 0755u) << "the link's target is never changed";
    }
}

TEST(WorkFolder, RuntimeFolderElseCacheNeverTheCurrentFolder)
{
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString open = dir.filePath(QStringLiteral("open"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const QString cacheLink = dir.filePath(QStringLiteral("cachelink"));
    for (const QString& f : {runtime, open, cache})
        QDir().mkdir(f);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ::chmod(QFile::encodeName(cache).constData(), 0700);
    QFile::link(cache, cacheLink);

    // A runtime folder is used only if it is absolute and not open to other users (the 0777 and
    // the relative cases fall back to the cache); a cache that is a link yields no folder at all.
    struct Case
    {
        const char* what;
        QString runtime; // empty: unset
        QString cache;
        QString expected; // empty: no folder
    } cases[] = {
        {"runtime folder", runtime, cache, runtime + QStringLiteral("/Sonavo/Renovo/")},
        {"no runtime folder", {}, cache, cache + QStringLiteral("/Sonavo/Renovo/")},
        {"a runtime folder others may write to", open, cache, cache + QStringLiteral("/Sonavo/Renovo/")},
        {"a relative runtime folder", QStringLiteral("run"), cache,
         cache + QStringLiteral("/Sonavo/Renovo/")},
        {"no runtime folder and the cache is a link", {}, cacheLink, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty runtime entry becomes a null value, which unsets XDG_RUNTIME_DIR for this case.
        const ScopedEnv r("XDG_RUNTIME_DIR",
                          c.runtime.isEmpty() ? QByteArray() : QFile::encodeName(c.runtime));
        const ScopedEnv k("XDG_CACHE_HOME", QFile::encodeName(c.cache));
        QString error;
        const QString folder = UpdaterWorkFolder(&error);
        EXPECT_EQ(folder, c.expected);
        if (folder.isEmpty()) {
            EXPECT_FALSE(error.isEmpty());
        } else {
            EXPECT_EQ(modeOf(folder), 0700u);
            // The folder ends with a slash, so appending ".." names its parent, the Sonavo folder,
            // which must be private too.
            EXPECT_EQ(modeOf(QFileInfo(folder + QStringLiteral("..")).absoluteFilePath()), 0700u);
        }
    }

    // The main program writes nothing when there is no such folder, least of all into the current one.
    SonavoCfgData data{QStringLiteral("Sonavo V1.02"), QStringLiteral("x"), QStringLiteral("/opt/Sonavo")};
    const QString cwd = QDir::currentPath();
    // The current folder is moved into the throwaway folder, so a stray write into it would show
    // up in the check below; it is restored afterwards even if a check fails.
    QDir::setCurrent(dir.path());
    QString cfg;
    EXPECT_EQ(StartUpdater(data, dir.path(), QString(), &cfg), TStartUpdaterResult::CfgNotWritten);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Sonavo.cfg"))));
    QDir::setCurrent(cwd);
}

TEST(WorkFolder, OwnLineFilesOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Sonavo.cfg"));
    // A written file reads back line by line as the same list.
    ASSERT_TRUE(writeLineFile(file, {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ReadOwnLineFile(file), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const QString link = dir.filePath(QStringLiteral("link.cfg"));
    QFile::link(file, link);
    // A link to an own file, a folder and a missing path each give no value.
    EXPECT_FALSE(ReadOwnLineFile(link).has_value());
    EXPECT_FALSE(ReadOwnLineFile(dir.path()).has_value());
    EXPECT_FALSE(ReadOwnLineFile(dir.filePath(QStringLiteral("none"))).has_value());
}
