#include "atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavo::platform {

namespace {

// The target a symbolic link points to, followed through chains; the name itself otherwise.
QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info = QFileInfo(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

int writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

} // namespace

int SyncParentFolder(const QString& APath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(APath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int e = 0;
    // Some file systems cannot flush a folder; that is no failure of the write.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != EBADF) e = errno;
    ::close(fd);
    return e;
}

int WriteFileAtomically(const QString& AFilename, const QByteArray& ABytes)
{
    const QString target = resolvedTarget(AFilename);
    const QByteArray targetPath = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const QByteArray prefix = QFile::encodeName(QFileInfo(target).absolutePath() + u'/' + u'.' +
                                                QFileInfo(target).fileName() + u'.');
    // A fresh name beside the target, taken exclusively: never an existing file or a link.
    QByteArray tempPath;
    auto claimName = [&](const std::function<int(const char*)>& create) {
        for (int tries = 0; tries < 100; ++tries) {
            tempPath = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            const int r = create(tempPath.constData());
            if (r >= 0 || errno != EEXIST) return r;
        }
        return -1;
    };
    // Unnamed until it is complete, so a killed or failed write leaves nothing behind; file systems
    // without unnamed files (FAT sticks) get a named one at once.
    int fd = -1;
    bool unnamed = false;
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        unnamed = fd >= 0;
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    if (fd < 0) {
        fd = claimName([](const char* name) {
            return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        });
        if (fd < 0) return errno;
    }
    auto discard = [&](int e, bool open) {
        if (open) ::close(fd);
        if (!tempPath.isEmpty()) ::unlink(tempPath.constData());
        return e;
    };
    if (unnamed) tempPath.clear();
    // The new file keeps the old one's permissions.
    struct stat st
    {
    };
    if (::stat(targetPath.constData(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    if (const int e = writeAll(fd, ABytes.constData(), ABytes.size())) return discard(e, true);
    if (::fsync(fd) != 0 && errno != EINVAL) return discard(errno, true);
    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int r = claimName([&](const char* name) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
        });
        if (r != 0) {
            const int e = errno;
            tempPath.clear();
            return discard(e, true);
        }
    }
    if (::close(fd) != 0 && errno != EINTR) return discard(errno, false);
    if (::rename(tempPath.constData(), targetPath.constData()) != 0) return discard(errno, false);
    return SyncParentFolder(target);
}

bool WriteErrorIsTransient(int AErrno)
{
    switch (AErrno) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
        return false;
    default:
        return true;
    }
}

QString WriteErrorText(int AErrno)
{
    return QString::fromLocal8Bit(std::strerror(AErrno));
}

} // namespace sonavo::platform
