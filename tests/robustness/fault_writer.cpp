// Saves the settings file or a registry hive once, as the program does, for the write-failure table:
//   fault_writer settings FOLDER VALUE   writes FOLDER/Sonavo.ini with FontSize VALUE
//   fault_writer registry FILE VALUE     writes the string VALUE into the hive FILE
// Exit 0 and "ok" when the model reports success; exit 1 and the model's failure (the result the
// window turns into its message) otherwise.
#include "platform/registry_store.h"
#include "settings/settings_file.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: fault_writer settings|registry PATH VALUE\n");
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString value = QString::fromLocal8Bit(argv[3]);
    if (what == u"settings") {
        sonavo::settings::TSettingsEnvironment env;
        env.SettingsFolder = path.endsWith(u'/') ? path : path + u'/';
        sonavo::settings::TSettingsFile settings(env);
        settings.LoadIni(false);
        settings.Values.FontSize = value.toInt();
        QString error;
        if (!settings.SaveIni(&error)) {
            std::printf("failed: %s: %s\n", sonavo::settings::EinstellungenSpeichernFehler,
                        qPrintable(error));
            return 1;
        }
    } else if (what == u"registry") {
        sonavo::platform::RegistryStore store(path);
        if (!store.writeString(QStringLiteral("Software\\Test"), QStringLiteral("Value"), value)) {
            std::printf("failed: status %d: %s\n", int(store.status()), qPrintable(store.errorString()));
            return 1;
        }
    } else {
        return 2;
    }
    std::printf("ok\n");
    return 0;
}
