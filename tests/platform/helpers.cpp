/*
 * Lets tests run the test executable again as a child process in one of several helper modes.
 * startHelper starts the child with --helper and the given arguments, then waits for its first
 * output line. runHelper is called first from main and picks the mode. Each mode reports its state
 * through that first line before it holds a lock, serves messages or ends.
 */
#include "helpers.h"

#include "platform/named_mutex.h"
#include "platform/program_instance.h"
#include "platform/registry_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace sonavo::platform::test {

namespace {
void say(const char* line)
{
    // Flushed at once because stdout to a pipe is buffered, and the parent blocks until this line
    // arrives.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void waitForStdinToClose()
{
    char c = 0;
    // Returns at end of input or on a read error; the parent ends a holder by closing its write
    // channel.
    while (::read(STDIN_FILENO, &c, 1) > 0) {}
}
} // namespace

int runHelper(int argc, char** argv)
{
    // -1 tells main to run the tests normally.
    if (argc < 3 || std::strcmp(argv[1], "--helper") != 0) return -1;
    const std::string mode = argv[2];
    const QStringList args = [&] {
        QStringList list;
        for (int i = 3; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();

    if (mode == "mutex" && args.size() == 2) { // mutex NAME FOLDER: hold it until stdin closes
        NamedMutex mutex(args[0], args[1]);
        say(mutex.owned() ? "owned" : mutex.alreadyExists() ? "exists" : "error");
        waitForStdinToClose();
        return 0;
    }
    if (mode == "exit") { // prints its pid and ends
        say(std::to_string(::getpid()).c_str());
        return 0;
    }
    if (mode == "instance" && args.size() == 2) { // instance FOLDER CAPTION: answer until 1124
        // The application is created here because main returns from a helper run before it creates
        // its own.
        QCoreApplication app(argc, argv);
        ProgramInstance instance;
        QObject::connect(&instance, &ProgramInstance::messageReceived, &app,
                         [&](int message, qint64 wParam, qint64 lParam, qint64* result) {
                             *result = message * 1000 + wParam * 10 + lParam;
                             // Quitting is queued so that the handler returns and its result can
                             // still be answered before the event loop stops.
                             if (message == WM_PROGRAM_CLOSE)
                                 QTimer::singleShot(0, &app, &QCoreApplication::quit);
                         });
        // The caption is the second argument and the folder the first, the reverse of their order
        // on the command line.
        if (!instance.start(args[1], args[0])) {
            say("error");
            return 1;
        }
        say("ready");
        return app.exec();
    }
    if (mode == "registry-writer" && args.size() == 3) { // registry-writer FILE PREFIX COUNT
        RegistryStore store(args[0]);
        const int count = args[2].toInt();
        say("writing");
        for (int i = 0; i < count; ++i)
            if (!store.writeInteger(QStringLiteral("Software\\Shared"), args[1] + QString::number(i), i))
                return 1;
        return 0;
    }
    // Unknown modes and known modes with the wrong argument count both end here with code 2.
    std::cerr << "unknown helper " << mode << "\n";
    return 2;
}

std::unique_ptr<QProcess> startHelper(const QStringList& args, QString* firstLine)
{
    auto process = std::make_unique<QProcess>();
    // The child's stderr goes to this process's stderr, so only stdout is read for the first line.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--helper")} + args);
    // A process that never started is returned with firstLine left unchanged.
    if (!process->waitForStarted(10000)) return process;
    const QDeadlineTimer deadline(20000);
    // Waits until a whole line is ready, the child ends, or 20 seconds pass in total.
    while (!process->canReadLine() && process->state() == QProcess::Running && !deadline.hasExpired())
        process->waitForReadyRead(int(deadline.remainingTime()));
    // readLine gives an empty line if none arrived; trimming removes the newline.
    if (firstLine) *firstLine = QString::fromUtf8(process->readLine()).trimmed();
    return process;
}

} // namespace sonavo::platform::test
