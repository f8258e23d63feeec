#include "atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    // Named after the target with a random part, created exclusively: never an existing file or link.
    QByteArray tempPath = QFile::encodeName(QFileInfo(target).absolutePath() + u'/' + u'.' +
                                            QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    auto discard = [&](int e, bool open) {
        if (open) ::close(fd);
        ::unlink(tempPath.constData());
        return e;
    };
    // The new file keeps the old one's permissions; a new file gets the usual ones.
    struct stat st
    {
    };
    if (::stat(targetPath.constData(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (const int e = writeAll(fd, ABytes.constData(), ABytes.size())) return discard(e, true);
    if (::fsync(fd) != 0 && errno != EINVAL) return discard(errno, true);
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
