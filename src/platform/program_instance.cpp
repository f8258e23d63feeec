/*
 * Lets processes of one user find running program windows and send them numbered messages that get
 * an answer. Each ProgramInstance listens on a local socket in the private instance folder and
 * writes a JSON registration beside it. programWindows reads these registrations, removes those of
 * ended processes and sorts them newest first. SendProgramMessage connects, sends one fixed-size
 * request and waits for the fixed-size answer, or calls deliver directly for an instance of the
 * calling thread found in the process-wide map that start and stop maintain.
 */
#include "platform/program_instance.h"

#include "platform/paths.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace sonavo::platform {

namespace {
// Wire format, big-endian: request = magic, int32 message, int64 wParam, int64 lParam;
// answer = magic, int64 result. One message per connection.
constexpr char magic[4] = {'S', 'N', 'V', '1'};
// 24 bytes: the magic at 0..3, message at 4..7, wParam at 8..15 and lParam at 16..23. An answer
// has the magic at 0..3 and the result at 4..11.
constexpr qsizetype requestSize = 4 + 4 + 8 + 8;
constexpr qsizetype answerSize = 4 + 8;
// At most this many connections are served at once per instance, and more are aborted on arrival.
constexpr int maxConnections = 16;
// The time a connected peer has to complete its request before it is dropped.
constexpr int peerTimeoutMs = 3000;
const QString registrationSuffix = QStringLiteral(".instance");

// Numbers the starts within the process, so each start uses its own socket and registration file.
std::atomic<int> instanceCounter{0};
std::mutex localMutex;
std::map<QString, ProgramInstance*> localInstances; // by socket path, for sends to oneself

// Start time of a process in clock ticks (field 22 of /proc/<pid>/stat): tells a reused pid apart.
// Empty when unknown; "Z" for a zombie.
QByteArray processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself hold spaces or ')', so fields are counted from
    // the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return {};
    // mid(close + 2) skips ") ", so fields[0] is the state (field 3) and fields[19] is field 22.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20) return {};
    if (fields[0] == "Z" || fields[0] == "X") return "Z";
    return fields[19];
}

bool processAlive(qint64 pid, const QByteArray& start)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    // Only ESRCH proves the pid gone. EPERM means some process still has it, and the start time
    // then decides.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
    const QByteArray now = processStart(pid);
    if (now == "Z") return false;
    // If either start time is unknown the process counts as alive; otherwise a different start
    // time means the pid was reused.
    return now.isEmpty() || start.isEmpty() || now == start;
}

bool peerIsSameUser(QLocalSocket* socket)
{
    const auto fd = int(socket->socketDescriptor());
    if (fd < 0) return false;
#ifdef SO_PEERCRED
    struct ucred cred
    {
    };
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

QByteArray encodeRequest(int message, qint64 wParam, qint64 lParam)
{
    QByteArray data(requestSize, Qt::Uninitialized);
    char* p = data.data();
    std::copy(std::begin(magic), std::end(magic), p);
    qToBigEndian<qint32>(message, p + 4);
    qToBigEndian<qint64>(wParam, p + 8);
    qToBigEndian<qint64>(lParam, p + 16);
    return data;
}

struct Connection
{
    QByteArray data;
    bool answered = false;
};
} // namespace

QString instanceFolder(const QString& folder)
{
    const QString base = folder.isEmpty() ? runtimeFolder() : withTrailingSlash(folder);
    if (base.isEmpty()) return {};
    const QString result = base + QStringLiteral("instances/");
    return ensurePrivateFolder(result) ? result : QString();
}

QList<ProgramWindow> programWindows(const QString& folder)
{
    const QString dir = instanceFolder(folder);
    if (dir.isEmpty()) return {};
    struct Entry
    {
        ProgramWindow window;
        qint64 registered;
        QString file;
    };
    std::vector<Entry> entries;
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("*") + registrationSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        QFile file(dir + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Only the first 64 KiB are read. A longer or broken file parses to an empty object and is
        // removed below as malformed.
        const QJsonObject o = QJsonDocument::fromJson(file.read(64 * 1024)).object();
        file.close();
        const qint64 pid = o.value(QStringLiteral("pid")).toInteger();
        const QString socketName = o.value(QStringLiteral("socket")).toString();
        const QByteArray start = o.value(QStringLiteral("start")).toString().toLatin1();
        // The socket name must be a plain name in this folder, with no '/' and no leading dot, so
        // neither the removal below nor a later connection reaches outside it.
        const bool wellFormed = pid > 0 && !socketName.isEmpty() && !socketName.contains(QLatin1Char('/')) &&
                                !socketName.startsWith(QLatin1Char('.'));
        if (!wellFormed || !processAlive(pid, start)) {
            QFile::remove(dir + name);
            if (wellFormed) QFile::remove(dir + socketName);
            continue;
        }
        entries.push_back({{pid, o.value(QStringLiteral("caption")).toString(), dir + socketName},
                           o.value(QStringLiteral("registered")).toInteger(),
                           name});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Newest registration first, with equal times ordered by file name descending so the order
        // is stable between calls. A missing "registered" reads as 0 and sorts last.
        return a.registered != b.registered ? a.registered > b.registered : a.file > b.file;
    });
    QList<ProgramWindow> result;
    for (auto& e : entries)
        result.append(std::move(e.window));
    return result;
}

std::optional<ProgramWindow> FindProgramWindow(const QString& captionEnding, const QString& folder)
{
    if (captionEnding.isEmpty()) return std::nullopt;
    for (const ProgramWindow& w : programWindows(folder))
        if (!w.caption.isEmpty() && w.caption.endsWith(captionEnding)) return w;
    return std::nullopt;
}

std::optional<qint64> SendProgramMessage(const ProgramWindow& window, int message, qint64 wParam,
                                         qint64 lParam, int timeoutMs)
{
    if (!window.isValid()) return std::nullopt;
    {
        // Waiting on the socket would block the very thread that has to answer. An instance of
        // this thread cannot go away while its handler is being called from this thread.
        ProgramInstance* local = nullptr;
        {
            std::lock_guard lock(localMutex);
            const auto it = localInstances.find(window.socketPath);
            // Only an instance of this very thread is called directly. One on another thread goes
            // through its socket and is answered by that thread's event loop.
            if (it != localInstances.end() && it->second->thread() == QThread::currentThread())
                local = it->second;
        }
        if (local) return local->deliver(message, wParam, lParam);
    }
    // One deadline covers connecting, writing and reading, so timeoutMs bounds the whole call, and
    // a negative value means no waiting at all.
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    auto remaining = [&] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };
    QLocalSocket socket;
    socket.connectToServer(window.socketPath);
    if (!socket.waitForConnected(remaining())) return std::nullopt;
    socket.write(encodeRequest(message, wParam, lParam));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining())) return std::nullopt;
    QByteArray answer;
    while (answer.size() < answerSize) {
        // waitForReadyRead can report failure when the peer closed right after sending, so the
        // buffer is checked once more before giving up.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining()) &&
            socket.bytesAvailable() == 0)
            return std::nullopt;
        answer.append(socket.read(answerSize - answer.size()));
    }
    if (!answer.startsWith(QByteArrayView(magic, 4))) return std::nullopt;
    return qFromBigEndian<qint64>(answer.constData() + 4);
}

ProgramInstance::ProgramInstance(QObject* parent) : QObject(parent)
{
}

ProgramInstance::~ProgramInstance()
{
    stop();
}

bool ProgramInstance::start(const QString& caption, const QString& folder)
{
    stop();
    m_error.clear();
    m_folder = instanceFolder(folder);
    if (m_folder.isEmpty()) {
        m_error = QStringLiteral("no private runtime folder for the instance registration");
        return false;
    }
    const QString stem = QStringLiteral("%1-%2").arg(::getpid()).arg(++instanceCounter);
    m_socketPath = m_folder + stem + QStringLiteral(".socket");
    m_registrationPath = m_folder + stem + registrationSuffix;
    m_caption = caption;
    // The registration time sets the newest-first order in programWindows and stays the same when
    // the caption changes.
    m_registered = QDateTime::currentMSecsSinceEpoch();

    auto* server = new QLocalServer(this);
    // The socket file is made accessible to this user only, and peerIsSameUser also checks each
    // connection.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a file left at this path, so it does not stop listen.
    QLocalServer::removeServer(m_socketPath);
    if (!server->listen(m_socketPath)) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &ProgramInstance::acceptConnections);
    {
        std::lock_guard lock(localMutex);
        // Added before the registration is written, so a caller on this thread that finds the
        // window can already reach it.
        localInstances[m_socketPath] = this;
    }
    if (!writeRegistration()) {
        stop();
        return false;
    }
    return true;
}

void ProgramInstance::stop()
{
    if (!m_server) return;
    {
        std::lock_guard lock(localMutex);
        localInstances.erase(m_socketPath);
    }
    // The registration goes first, so finders stop seeing the window before its socket disappears.
    QFile::remove(m_registrationPath);
    m_server->close();
    delete m_server;
    m_server = nullptr;
    QFile::remove(m_socketPath);
}

bool ProgramInstance::setCaption(const QString& caption)
{
    if (caption == m_caption) return true;
    m_caption = caption;
    // With no running server the caption is only kept, and the next start writes it into the
    // registration.
    return !m_server || writeRegistration();
}

ProgramWindow ProgramInstance::window() const
{
    if (!m_server) return {};
    return {qint64(::getpid()), m_caption, m_socketPath};
}

bool ProgramInstance::writeRegistration()
{
    QJsonObject o;
    o.insert(QStringLiteral("pid"), qint64(::getpid()));
    o.insert(QStringLiteral("start"), QString::fromLatin1(processStart(::getpid())));
    o.insert(QStringLiteral("caption"), m_caption);
    o.insert(QStringLiteral("socket"), QFileInfo(m_socketPath).fileName());
    o.insert(QStringLiteral("registered"), m_registered);
    QSaveFile file(m_registrationPath);
    // QSaveFile writes a temporary file and renames it on commit, so a reader never sees a
    // half-written registration.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

qint64 ProgramInstance::deliver(int message, qint64 wParam, qint64 lParam)
{
    // Stays 0 when no slot writes it. With several slots, the value written last is the answer.
    qint64 result = 0;
    emit messageReceived(message, wParam, lParam, &result);
    return result;
}

void ProgramInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A connection over the limit or from another user is aborted before anything is read.
        if (m_connections >= maxConnections || !peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void ProgramInstance::serve(QLocalSocket* socket)
{
    ++m_connections;
    auto connection = std::make_shared<Connection>();
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    // A disconnected socket is deleted later, and its destroyed signal lowers the count. The
    // timeout below uses the socket as context, so it never fires for a deleted socket.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that sends less than a request is dropped after a while.
    QTimer::singleShot(peerTimeoutMs, socket, [socket, connection] {
        if (connection->answered) return; // the handler may take its time (questions to the user)
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, connection] {
        // Handlers may run a nested event loop (a close query with questions), during which the
        // socket can go away: keep what is needed in locals and guard the socket.
        const QPointer<QLocalSocket> guard(socket);
        const std::shared_ptr<Connection> state = connection;
        ProgramInstance* self = this;
        if (state->answered) {
            socket->abort();
            return;
        }
        // Reads at most the bytes still missing from the request, so data never holds more than
        // one request.
        state->data.append(socket->read(requestSize - state->data.size()));
        // Compares the bytes received so far with the start of the magic, so a request split
        // across reads is accepted while its prefix matches. Any byte beyond the request ends the
        // connection, since only one message is allowed per connection.
        const bool badMagic = !QByteArrayView(magic, 4).startsWith(state->data.left(4));
        if (badMagic || socket->bytesAvailable() > 0) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (state->data.size() < requestSize) return;
        // Set before the handler runs. From here on the timeout leaves the connection alone, and
        // any later readyRead aborts it.
        state->answered = true;
        const char* p = state->data.constData();
        const qint64 result = self->deliver(qFromBigEndian<qint32>(p + 4), qFromBigEndian<qint64>(p + 8),
                                            qFromBigEndian<qint64>(p + 16));
        // The socket may have been deleted or dropped while the handler ran, and then no answer is
        // written.
        if (!guard || guard->state() != QLocalSocket::ConnectedState) return;
        QByteArray answer(answerSize, Qt::Uninitialized);
        std::copy(std::begin(magic), std::end(magic), answer.data());
        qToBigEndian<qint64>(result, answer.data() + 4);
        guard->write(answer);
        // Disconnecting after the write lets the answer go out first, and the disconnected signal
        // then schedules the socket's deletion.
        guard->disconnectFromServer();
    });
}

} // namespace sonavo::platform
