/*
 * Tests ProgramInstance and the functions that find it and send it messages. An instance registers
 * a file with its pid, caption and socket path in a folder. FindProgramWindow picks the newest
 * registration whose caption ends with the given text. The instance answers requests framed as
 * request() builds them, using the result set by its messageReceived handlers. Instances in this
 * process answer only while this thread runs its event loop, so sends go through another thread
 * while the main thread waits in qWaitFor, or go to a helper process.
 */
#include "helpers.h"
#include "platform/program_instance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sonavo::platform;
using sonavo::platform::test::startHelper;

namespace {
const QString ending = QStringLiteral("Sonavo V1.02");

// Sends from another thread while this one serves the instances of the test process.
std::optional<qint64> sendFromThread(const ProgramWindow& window, int message, qint64 wParam = 0,
                                     qint64 lParam = 0)
{
    // The send runs on another thread while this thread keeps processing events in qWaitFor.
    // Calling get() at once would block the very loop that has to answer.
    auto answer = std::async(std::launch::async,
                             [=] { return SendProgramMessage(window, message, wParam, lParam, 5000); });
    (void)QTest::qWaitFor(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    // If 10 seconds passed without a result, get() blocks until the send itself gives up.
    return answer.get();
}

QByteArray request(int message, qint64 wParam, qint64 lParam)
{
    // The 24-byte frame is the 4-byte tag, then the message as 32 bits at offset 4, then wParam
    // and lParam as 64 bits at offsets 8 and 16, all big-endian. These writes cover every byte
    // after resize.
    QByteArray data("SNV1");
    data.resize(24);
    qToBigEndian<qint32>(message, data.data() + 4);
    qToBigEndian<qint64>(wParam, data.data() + 8);
    qToBigEndian<qint64>(lParam, data.data() + 16);
    return data;
}

void writeRegistration(const QString& folder, const QString& file, const QJsonObject& content)
{
    QFile f(folder + file);
    // An ASSERT inside a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(content).toJson());
}
} // namespace

TEST(ProgramInstance, FoundByCaptionEndingAndAnswersAcrossProcesses)
{
    QTemporaryDir dir;
    QString line;
    // The helper registers in dir with caption 'Musik - ' plus ending, and prints 'ready' only
    // after that.
    auto helper =
        startHelper({QStringLiteral("instance"), dir.path(), QStringLiteral("Musik - ") + ending}, &line);
    ASSERT_EQ(line, QStringLiteral("ready"));

    const auto window = FindProgramWindow(ending, dir.path());
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->pid, helper->processId());
    EXPECT_EQ(window->caption, QStringLiteral("Musik - ") + ending);
    // Text that is not the end of the caption finds nothing, and an empty ending matches no
    // caption either.
    EXPECT_FALSE(FindProgramWindow(QStringLiteral("Sonavo V1.0"), dir.path())); // not its ending
    EXPECT_FALSE(FindProgramWindow(QString(), dir.path()));

    struct Case
    {
        int message;
        qint64 wParam, lParam, answer;
    };
    // The helper answers message*1000 + wParam*10 + lParam, so 42 with 7 and -3 gives 42067, and
    // -5 gives -5000.
    const Case cases[] = {{WM_PROGRAM_SETFOCUS, 0, 0, 1224000}, {42, 7, -3, 42067}, {-5, 0, 0, -5000}};
    for (const Case& c : cases)
        EXPECT_EQ(SendProgramMessage(*window, c.message, c.wParam, c.lParam), c.answer) << c.message;

    // The close request is still answered before the helper quits with code 0.
    EXPECT_EQ(SendProgramMessage(*window, WM_PROGRAM_CLOSE), 1124000);
    ASSERT_TRUE(helper->waitForFinished(10000));
    EXPECT_EQ(helper->exitCode(), 0);
    EXPECT_FALSE(FindProgramWindow(ending, dir.path()));
    // After the exit, the registration is gone, and a send gives no value within one second.
    EXPECT_FALSE(SendProgramMessage(*window, WM_PROGRAM_SETFOCUS, 0, 0, 1000));
}

TEST(ProgramInstance, NewestWindowFirstAndCaptionKeptInStep)
{
    QTemporaryDir dir;
    ProgramInstance older, newer;
    ASSERT_TRUE(older.start(QStringLiteral("A - ") + ending, dir.path()))
        << older.errorString().toStdString();
    // The pause makes the two registration times differ, so the newer one is clearly first.
    QTest::qWait(5);
    ASSERT_TRUE(newer.start(QStringLiteral("B - ") + ending, dir.path()));
    EXPECT_EQ(FindProgramWindow(ending, dir.path())->caption, QStringLiteral("B - ") + ending);

    // Changing the caption updates the registration, so the old ending now finds only the older
    // instance.
    ASSERT_TRUE(newer.setCaption(QStringLiteral("Renovo")));
    EXPECT_EQ(FindProgramWindow(ending, dir.path())->caption, QStringLiteral("A - ") + ending);
    EXPECT_EQ(FindProgramWindow(QStringLiteral("Renovo"), dir.path())->socketPath, newer.window().socketPath);
    // stop removes the registration, leaving one.
    newer.stop();
    EXPECT_FALSE(FindProgramWindow(QStringLiteral("Renovo"), dir.path()));
    EXPECT_EQ(programWindows(dir.path()).size(), 1);
}

TEST(ProgramInstance, AnswersOnItsOwnThreadAndFromOtherThreads)
{
    QTemporaryDir dir;
    ProgramInstance instance;
    ASSERT_TRUE(instance.start(QStringLiteral("X - ") + ending, dir.path()));
    const ProgramWindow window = instance.window();
    // With no handler connected, the answer is 0.
    EXPECT_EQ(sendFromThread(window, 5), 0); // nobody handles it: the answer is 0

    QObject::connect(&instance, &ProgramInstance::messageReceived,
                     [](int message, qint64 wParam, qint64, qint64* result) { *result = message + wParam; });
    EXPECT_EQ(SendProgramMessage(window, 10, 1), 11); // same thread: handled directly, no dead lock
    EXPECT_EQ(sendFromThread(window, 20, 2), 22);
}

TEST(ProgramInstance, StaleAndForeignRegistrationsAreIgnoredAndRemoved)
{
    QTemporaryDir dir;
    ProgramInstance live;
    ASSERT_TRUE(live.start(QStringLiteral("Live - ") + ending, dir.path()));
    // instanceFolder gives the folder that holds registrations; the fakes below are written into
    // it.
    const QString folder = instanceFolder(dir.path());

    QString deadPid;
    // The exit helper prints its pid and ends, giving the pid of a process that has ended.
    auto ended = startHelper({QStringLiteral("exit")}, &deadPid);
    ASSERT_TRUE(ended->waitForFinished(10000));
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000; // would be found first
    const qint64 self = QCoreApplication::applicationPid();
    auto registration = [&](qint64 pid, const QString& start, const QString& socket) {
        return QJsonObject{{QStringLiteral("pid"), pid},
                           {QStringLiteral("start"), start},
                           {QStringLiteral("caption"), QStringLiteral("Old - ") + ending},
                           {QStringLiteral("socket"), socket},
                           {QStringLiteral("registered"), later}};
    };
    // dead names the ended process. reused pairs this process's pid with start value 1. escape
    // points its socket outside the folder with ../. junk is not JSON at all.
    writeRegistration(folder, QStringLiteral("dead.instance"),
                      registration(deadPid.toLongLong(), {}, QStringLiteral("dead.socket")));
    writeRegistration(folder, QStringLiteral("reused.instance"),
                      registration(self, QStringLiteral("1"), QStringLiteral("reused.socket")));
    writeRegistration(folder, QStringLiteral("escape.instance"),
                      registration(self, {}, QStringLiteral("../elsewhere")));
    QFile junk(folder + QStringLiteral("junk.instance"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x01not json at all");
    junk.close();

    // One lookup skips all four fakes and deletes their files.
    const auto found = FindProgramWindow(ending, dir.path());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->caption, QStringLiteral("Live - ") + ending);
    EXPECT_EQ(programWindows(dir.path()).size(), 1);
    for (const char* file : {"dead.instance", "reused.instance", "escape.instance", "junk.instance"})
        EXPECT_FALSE(QFile::exists(folder + QLatin1String(file))) << file;
}

TEST(ProgramInstance, BadPeersAreDroppedAndTheServerKeepsAnswering)
{
    QTemporaryDir dir;
    ProgramInstance instance;
    ASSERT_TRUE(instance.start(QStringLiteral("S - ") + ending, dir.path()));
    int handled = 0;
    QObject::connect(&instance, &ProgramInstance::messageReceived,
                     [&](int message, qint64, qint64, qint64* result) {
                         ++handled;
                         *result = message;
                     });
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool closeAfterWriting;
    };
    // Each case must make the server close the connection without sending anything back or calling
    // a handler.
    const Case cases[] = {
        {"wrong magic", QByteArray("EVIL") + QByteArray(20, '\0'), false},
        {"too long", request(1, 2, 3) + "more", false},
        {"half a request, then gone", request(1, 2, 3).left(10), true},
        {"nothing, then gone", {}, true},
        {"half a request, then silence", request(1, 2, 3).left(6), false}, // dropped after a while
    };
    for (const Case& c : cases) {
        QLocalSocket peer;
        peer.connectToServer(instance.window().socketPath);
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::ConnectedState; }, 5000))
            << c.name;
        peer.write(c.bytes);
        peer.flush();
        if (c.closeAfterWriting) peer.disconnectFromServer();
        // The last case ends only through the server's own time limit, which must run out within
        // 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 10000))
            << c.name;
        EXPECT_EQ(peer.readAll(), QByteArray()) << c.name;
    }
    EXPECT_EQ(handled, 0);
    // After all the bad peers, a proper request is still answered.
    EXPECT_EQ(sendFromThread(instance.window(), WM_PROGRAM_SETFOCUS), WM_PROGRAM_SETFOCUS);
}

TEST(ProgramInstance, OtherUsersGetNoAnswer)
{
    // Only root can switch to another user id.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    ProgramInstance instance;
    ASSERT_TRUE(instance.start(QStringLiteral("U - ") + ending, dir.path()));
    int handled = 0;
    QObject::connect(&instance, &ProgramInstance::messageReceived,
                     [&](int, qint64, qint64, qint64*) { ++handled; });
    const QByteArray path = QFile::encodeName(instance.window().socketPath);
    const QByteArray bytes = request(WM_PROGRAM_CLOSE, 0, 0);
    // The child sets the group before the user, because after setuid it can no longer change its
    // group. Exit code 3 marks a failed switch, which the parent's check rejects.
    const pid_t child = ::fork();
    if (child == 0) {
        // Another user, talking to the socket directly: success means no answer came back.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // A refused connect, a failed write or a read that returns nothing all count as success;
        // only bytes read back give 1. _exit skips the atexit handlers and the stdio buffers
        // copied from the parent.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(0);
        if (::write(fd, bytes.constData(), size_t(bytes.size())) < 0) ::_exit(0);
        char answer[12];
        ::_exit(::read(fd, answer, sizeof answer) > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    // waitpid with WNOHANG is polled inside qWaitFor, so this thread keeps serving the instance
    // while the child runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The handler must never have been reached.
    EXPECT_EQ(handled, 0);
}

TEST(ProgramInstance, HandlerRunningItsOwnEventLoopLetsOtherMessagesThrough)
{
    // A close request asks the user questions in a nested event loop; a bring-to-front message that
    // arrives meanwhile is answered, and the close request is answered when its questions are done.
    QTemporaryDir dir;
    ProgramInstance instance;
    ASSERT_TRUE(instance.start(QStringLiteral("N - ") + ending, dir.path()));
    // Atomic because the focus thread reads it while the main thread sets it; the other flags are
    // touched only on the main thread.
    std::atomic<bool> closeEntered{false};
    bool focusHandled = false;
    bool closeWaited = false;
    QObject::connect(&instance, &ProgramInstance::messageReceived,
                     [&](int message, qint64, qint64, qint64* result) {
                         if (message == WM_PROGRAM_CLOSE) {
                             closeEntered = true;
                             // This nested wait runs the event loop, which is where the focus
                             // message is handled while the close request is still open.
                             closeWaited = QTest::qWaitFor([&] { return focusHandled; }, 10000);
                         } else {
                             focusHandled = true;
                         }
                         *result = message;
                     });
    const ProgramWindow window = instance.window();
    // The close send gets 20 seconds, so it outlasts the handler's 10-second wait.
    auto close = std::async(std::launch::async,
                            [=] { return SendProgramMessage(window, WM_PROGRAM_CLOSE, 0, 0, 20000); });
    auto focus = std::async(std::launch::async, [&] {
        // Waits up to about 10 seconds for the close handler to be running before it sends focus.
        for (int i = 0; i < 10000 && !closeEntered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return SendProgramMessage(window, WM_PROGRAM_SETFOCUS);
    });
    auto ready = [](auto& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // Waiting in qWaitFor keeps the main thread's loop running, so both requests can be served.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(close) && ready(focus); }, 20000));
    EXPECT_EQ(focus.get(), WM_PROGRAM_SETFOCUS);
    EXPECT_EQ(close.get(), WM_PROGRAM_CLOSE);
    // closeWaited shows that the focus answer came while the close request was still inside its
    // handler.
    EXPECT_TRUE(closeWaited);
}
