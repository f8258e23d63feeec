// Entry point of the main program: single instance, start picture, main window, hand-over watcher.
#include "command_line.h"
#include "main_window.h"
#include "mpris/mpris_service.h"
#include "program_core.h"
#include "program_formats.h"
#include "registry_settings.h"
#include "splash_screen.h"

#include "audio/engine/engine.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/program_instance.h"
#include "platform/registry_store.h"
#include "playlist/engine_duration_probe.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <iostream>

using namespace sonavo;

namespace {

// A second start hands a "come to the front" request to the running program and ends quietly.
int SecondStart()
{
    if (platform::FindProgramWindow(app::kProgramVersionName)) {
        platform::RegistryStore store(platform::RegistryHive::CurrentUser);
        app::WriteRegistrySettings(store, app::kHandOverKey,
                                   app::TRegistrySettings::SetData({}, QStringLiteral("1"), {}));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = app::HandleInfoArguments(argc, argv, std::cout)) return *done;
    platform::NamedMutex mutex(app::kProgramVersionName);
    if (mutex.alreadyExists()) return SecondStart();

    // The sound library would otherwise take over SIGTERM and SIGINT, and the program would no
    // longer end on them.
    qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
    QApplication application(argc, argv);
    // Records whose tags give no play time measure it through the sound engine.
    playlist::UseEngineDurationProbe();
    QApplication::setApplicationName(app::kProgramName);
    app::SetProgramLocale();
    // Qt's own dialogs and buttons speak German like the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    const QString settings = platform::settingsFolder(true);
    auto* splash = new app::TSplashScreenForm(nullptr, platform::dataFolder() + QStringLiteral("Sonavo.ss"));
    if (app::ReadShowSplashScreen(settings + QStringLiteral("Sonavo.ini"))) splash->ShowPicture();
    QPointer<app::TSplashScreenForm> splashAlive(splash);

    int result = 0;
    {
        // The data folder: a packaged installation keeps it in /usr/share/sonavo and has no updater.
        app::TProgramCore core(platform::dataFolder(), audio::engine::Engine::global());
        app::TForm1_SNV window(platform::dataFolder(), &core);
        window.SetSplash(splash);
        window.LoadIni(settings::TSettingsEnvironment::System());

        platform::ProgramInstance instance;
        instance.start(window.windowTitle());
        window.AttachInstance(&instance);
        window.MediaControls()->Register();

        app::TWatchRegistrySettings watcher(
            platform::RegistryStore::hiveFile(platform::RegistryHive::CurrentUser), app::kHandOverKey);
        QObject::connect(&watcher, &app::TWatchRegistrySettings::ProgramSetFocus, &window,
                         &app::TForm1_SNV::ProgramSetFocus);
        QObject::connect(&watcher, &app::TWatchRegistrySettings::ProgramClose, &window,
                         &app::TForm1_SNV::ProgramClose);
        watcher.start();

        // Also when the window closes hidden in the notification area or during the start picture.
        QObject::connect(&window, &app::TForm1_SNV::Closed, &application, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        window.show();
        result = QApplication::exec();

        watcher.requestInterruption();
        watcher.wait();
    }
    delete splashAlive.data();
    return result;
}
