/*
 * Builds the folder texts the program uses from environment variables, Qt's standard locations and
 * the executable's place. A mutex-guarded override replaces both the program folder and the data
 * folder. ensurePrivateFolder supports the per-user runtime folder by checking its owner, type and
 * mode on an open descriptor.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavo::platform {

namespace {
// Guards programFolderOverride, which setProgramFolder writes and programFolder and dataFolder
// read, possibly from different threads.
std::mutex overrideMutex;
QString programFolderOverride;

QString absoluteEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // A relative or unset value gives an empty text, so the caller uses its default.
    return QDir::isAbsolutePath(value) ? value : QString();
}
} // namespace

QString withTrailingSlash(const QString& folder)
{
    if (folder.isEmpty()) return folder;
    QString result = folder;
    // The size > 1 guard keeps the root: "/" stays "/", and "/a//" becomes "/a/".
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    return result;
}

QString musicOrHomeFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir()) return withTrailingSlash(music);
    return withTrailingSlash(QDir::homePath());
}

QString dialogStartFolder(const QString& known)
{
    if (QDir::isAbsolutePath(known)) {
        const QFileInfo info(known);
        if (info.isDir()) return withTrailingSlash(known);
        // A file name whose parent folder exists, such as "/home/u/new.m3u" in an existing
        // "/home/u", is returned whole. A text ending with '/' that is not a folder falls through
        // to the default.
        if (!known.endsWith(QLatin1Char('/')) && QFileInfo(info.absolutePath()).isDir()) return known;
    }
    return musicOrHomeFolder();
}

QString settingsFolder(bool create)
{
    QString base = absoluteEnv("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    const QString folder = withTrailingSlash(base) + QStringLiteral("Sonavo/");
    if (create) QDir().mkpath(folder);
    return folder;
}

QString programFolder()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!programFolderOverride.isEmpty()) return programFolderOverride;
    }
    // Without an application object, the executable's place is found through the /proc/self/exe
    // link, resolved to its real path.
    if (QCoreApplication::instance()) return withTrailingSlash(QCoreApplication::applicationDirPath());
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return withTrailingSlash(QFileInfo(exe.canonicalFilePath()).absolutePath());
}

void setProgramFolder(const QString& folder)
{
    std::lock_guard lock(overrideMutex);
    // A relative folder is made absolute against the current folder at the time of the call.
    programFolderOverride = folder.isEmpty() ? QString() : withTrailingSlash(QDir(folder).absolutePath());
}

QString dataFolderFor(const QString& programFolder, const QString& sharedFolder)
{
    // The help text is part of every installation's data; a bare /usr/bin never holds it.
    if (QFileInfo(programFolder + QStringLiteral("Sonavo-Hilfe.txt")).isFile()) return programFolder;
    return QFileInfo(sharedFolder).isDir() ? sharedFolder : programFolder;
}

QString dataFolder()
{
    {
        std::lock_guard lock(overrideMutex);
        // An override is returned as it is, without looking for the help text.
        if (!programFolderOverride.isEmpty()) return programFolderOverride;
    }
    return dataFolderFor(programFolder(), QString::fromLatin1(kSharedDataFolder));
}

QString tempFolder()
{
    return withTrailingSlash(QDir::tempPath());
}

bool ensurePrivateFolder(const QString& folder, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = folder + QStringLiteral(": ") + why;
        return false;
    };
    // Without the trailing '/': with it, the kernel follows a symbolic link in the last place.
    QString plain = folder;
    while (plain.size() > 1 && plain.endsWith(QLatin1Char('/')))
        plain.chop(1);
    const QByteArray path = QFile::encodeName(plain);
    if (path.isEmpty()) return fail(QStringLiteral("no folder"));
    // An existing entry is accepted here, and whether it is a fitting folder is checked below. The
    // umask can only narrow the 0700 mode.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Checked and tightened on the descriptor, so a link or a swapped folder is never what we change.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(QStringLiteral("not a folder (or a symbolic link)"));
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (!ok) {
        ::close(fd);
        return fail(QStringLiteral("not a folder (or a symbolic link)"));
    }
    // A folder owned by another user is rejected, not changed.
    if (st.st_uid != ::getuid()) {
        ::close(fd);
        return fail(QStringLiteral("belongs to another user"));
    }
    // Only group or other bits cause the fchmod, so a folder that is already private is left
    // untouched.
    if ((st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok) return fail(QStringLiteral("cannot restrict its access rights"));
    return true;
}

QString runtimeFolder()
{
    QString base = absoluteEnv("XDG_RUNTIME_DIR");
    QString folder;
    // Without a runtime folder the uid goes into the name, so users sharing one temporary folder
    // get different paths, and ensurePrivateFolder rejects one that another user made first.
    if (!base.isEmpty())
        folder = withTrailingSlash(base) + QStringLiteral("Sonavo/");
    else
        folder = tempFolder() + QStringLiteral("sonavo-%1/").arg(::getuid());
    return ensurePrivateFolder(folder) ? folder : QString();
}

} // namespace sonavo::platform
