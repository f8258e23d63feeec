// Renovo: brings an installed Sonavo up to date. Started by Sonavo with the name of its hand-over
// file in its work folder; "/U" installs what is already downloaded, "/M" starts in the tray;
// "--unattended HANDOVER" runs without a window and without questions.
#include "platform/named_mutex.h"
#include "platform/program_instance.h"
#include "speech/srd_manager.h"
#include "updater/network_state.h"
#include "updater/renovo_window.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace sonavo;

namespace {
// "--unattended HANDOVER": for scripts and managed machines. No window and no question; every status
// line and the outcome go to stdout; exit code 0 updated, 2 already current, 1 failed.
int runUnattended(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Renovo"));
    updater::TRunEnvironment env;
    env.arguments = QCoreApplication::arguments().mid(2, 1);
    env.updaterExecutable = QCoreApplication::applicationFilePath();
    env.unattended = true;
    const QString title = updater::RunTitle(env.arguments.value(0));
    platform::NamedMutex mutex(title);
    if (mutex.alreadyExists()) {
        std::fprintf(stdout, "%s\n", "Renovo läuft bereits für dieses Programm.");
        return 1;
    }
    auto print = [](const QString& text) {
        const QString line = text.trimmed();
        if (line.isEmpty()) return;
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    int exitCode = 1;
    std::unique_ptr<updater::TUpdateRun> run;
    updater::TUpdaterUi ui;
    ui.setStatusText = print;
    ui.showInfo = print;
    ui.askYesNo = [](const QString&) { return true; };
    ui.processEvents = [] { QCoreApplication::processEvents(); };
    ui.startProgram = [&exitCode](const QString& program, const QStringList& arguments) {
        // Only the second executable, which finishes the update; its outcome is ours.
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(program, arguments);
        if (!second.waitForStarted()) return false;
        second.waitForFinished(-1);
        exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : 1;
        return true;
    };
    bool restarted = false;
    ui.closeWindow = [&] {
        QTimer::singleShot(0, &app, [&] {
            run->Close(false);
            restarted = run->StartUpdater2S && !run->CancelS;
            QCoreApplication::exit(0);
        });
    };
    run = std::make_unique<updater::TUpdateRun>(env, ui);
    if (env.arguments.isEmpty()) {
        print(QStringLiteral("Aufruf: Renovo --unattended Sonavo.cfg"));
        return 1;
    }
    run->Start();
    app.exec();
    return restarted ? exitCode : run->ExitCode();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--unattended") == 0) return runUnattended(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Renovo"));
    QApplication::setQuitOnLastWindowClosed(false);

    updater::TRunEnvironment env;
    env.arguments = QApplication::arguments().mid(1);
    env.updaterExecutable = QApplication::applicationFilePath();
    env.isOnline = updater::NetworkConnected;
    env.shortcutFolder = qEnvironmentVariable("XDG_DATA_HOME");
    if (env.shortcutFolder.isEmpty()) env.shortcutFolder = QDir::homePath() + QStringLiteral("/.local/share");
    env.shortcutFolder += QStringLiteral("/applications");

    // One updater per program, whichever of the two executables runs.
    const QString title = updater::RunTitle(env.arguments.value(0));
    platform::NamedMutex mutex(title);
    if (mutex.alreadyExists()) {
        if (const auto window = platform::FindProgramWindow(title))
            platform::SendProgramMessage(*window, platform::WM_PROGRAM_SETFOCUS);
        return 0;
    }

    // Every status line goes to the screen reader (speech and braille).
    speech::TSrdManager srd;
    srd.Load();
    updater::TForm1 form(env, [&srd](const QString& text, bool interrupt) { srd.Output(text, interrupt); });
    form.StartRun();
    return app.exec();
}
