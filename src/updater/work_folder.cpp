/*
 * Finds a private per-user folder for the updater and reads small line files only when they belong
 * to the current user. UpdaterWorkFolder prefers XDG_RUNTIME_DIR and falls back to XDG_CACHE_HOME
 * or ~/.cache, accepting a base only if ownBase does. It then creates "Sonavo/Renovo/" below that
 * base.
 */
#include "updater/work_folder.h"

#include "platform/paths.h"
#include "updater/text_lines.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavo::updater {

namespace {
QString absoluteEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // An unset or relative variable gives an empty string, which the caller treats as absent.
    return QDir::isAbsolutePath(value) ? value : QString();
}

// The base must be this user's and closed to writing by others, or names inside it could be swapped.
bool ownBase(const QString& folder)
{
    // O_NOFOLLOW makes a symbolic link fail to open, and fstat on the opened descriptor checks
    // exactly the folder that was opened.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st
    {
    };
    // 0700 and 0755 pass, while 0775 fails.
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 022) == 0;
    ::close(fd);
    return ok;
}
} // namespace

QString UpdaterWorkFolder(QString* error)
{
    QString base = absoluteEnv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !ownBase(QDir::cleanPath(base))) {
        base = absoluteEnv("XDG_CACHE_HOME");
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
        // The result of mkpath is ignored because ownBase then fails for a missing folder.
        QDir().mkpath(base);
        if (!ownBase(QDir::cleanPath(base))) {
            if (error) *error = base + QStringLiteral(": not a folder of this user only");
            return {};
        }
    }
    const QString sonavo = platform::withTrailingSlash(QDir::cleanPath(base)) + QStringLiteral("Sonavo/");
    const QString folder = sonavo + QStringLiteral("Renovo/");
    if (!platform::ensurePrivateFolder(sonavo, error) || !platform::ensurePrivateFolder(folder, error))
        return {};
    return folder;
}

std::optional<QStringList> ReadOwnLineFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st
    {
    };
    // A file that is not regular, is owned by someone else or is larger than MaxLineFileSize gives
    // nullopt.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        st.st_size > MaxLineFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // The read stops at MaxLineFileSize + 1 bytes even if the file grew after the size check.
    return decodeLines(file.read(MaxLineFileSize + 1));
}

} // namespace sonavo::updater
