// Renovo: brings an installed Sonavo up to date. Started by Sonavo with the name of its hand-over
// file in the temporary folder; "/U" installs what is already downloaded, "/M" starts in the tray.
#include "platform/named_mutex.h"
#include "platform/program_instance.h"
#include "speech/srd_manager.h"
#include "updater/network_state.h"
#include "updater/renovo_window.h"

#include <QApplication>
#include <QDir>

using namespace sonavo;

int main(int argc, char** argv)
{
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
