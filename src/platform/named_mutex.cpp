/*
 * Implements the named mutex as an exclusive flock on a per-name file in the private runtime
 * folder. The name becomes a file name with no special characters, the constructor opens and locks
 * that file, release or the destructor unlocks and closes it, and exists probes it with a brief
 * shared lock.
 */
#include "platform/named_mutex.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sonavo::platform {

namespace {
QString lockPath(const QString& name, const QString& folder)
{
    // An empty result means no private folder was available; the constructor then reports an error
    // and exists answers false, with no fallback to another folder.
    const QString base = folder.isEmpty() ? runtimeFolder() : withTrailingSlash(folder);
    return base.isEmpty() ? QString() : base + NamedMutex::lockFileName(name);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

QString NamedMutex::lockFileName(const QString& name)
{
    QByteArray encoded;
    for (const char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        // A '.' is kept only after the first byte, so a stem never starts with a dot: ".x" becomes
        // "%2Ex", and "a/b" gives "a%2Fb.lock".
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
            u == '_' || (u == '.' && !encoded.isEmpty()))
            encoded.append(c);
        else
            encoded.append('%').append(QByteArray::number(u, 16).rightJustified(2, '0').toUpper());
    }
    constexpr qsizetype maxStem = 180; // file names are limited to 255 bytes
    // An over-long stem keeps its first 139 bytes, then '~' and the 40 hex digits of the SHA-1,
    // which makes 180 bytes in all.
    if (encoded.size() > maxStem)
        encoded = encoded.left(maxStem - 41) + '~' +
                  QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(encoded) + QStringLiteral(".lock");
}

NamedMutex::NamedMutex(const QString& name, const QString& folder)
{
    m_path = lockPath(name, folder);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no private runtime folder for the lock");
        return;
    }
    const QByteArray path = QFile::encodeName(m_path);
    // O_NOFOLLOW refuses a symbolic link placed where the lock file should be.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = m_path + QStringLiteral(": ") + systemError();
        return;
    }
    // exists() of another process holds a shared lock for a moment; only a lock that stays
    // means a running holder.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            // The pid is only a hint for people looking into the folder.
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
            }
            return;
        }
        // Only a conflicting lock or an interrupted call is tried again, and any other error ends
        // with a reason. After 20 tries, about 200 ms, the lock counts as held by another.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = m_path + QStringLiteral(": ") + systemError();
            ::close(fd);
            return;
        }
        QThread::msleep(10);
    }
    ::close(fd);
    m_alreadyExists = true;
}

NamedMutex::~NamedMutex()
{
    release();
}

void NamedMutex::release()
{
    if (m_fd < 0) return;
    // The file stays: removing a lock file races with a process that has just opened it.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

bool NamedMutex::exists(const QString& name, const QString& folder)
{
    const QString path = lockPath(name, folder);
    if (path.isEmpty()) return false;
    // A lock file that cannot be opened counts as not held.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = false;
    // A shared lock is granted only while no exclusive lock exists, and it is dropped again at
    // once. Errors other than EWOULDBLOCK count as not held.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::flock(fd, LOCK_UN);
    else
        held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace sonavo::platform
