/*
 * Scans the arguments after the program name for an info request and prints its text to `out`. The
 * first --version, --help or -h found wins, and every other argument is skipped without complaint.
 */
#include "command_line.h"

#include "status_texts.h"

#include <string_view>

namespace sonavo::app {

std::optional<int> HandleInfoArguments(int argc, const char* const* argv, std::ostream& out)
{
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty string, so it matches no option and the scan goes on.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--version") {
            out << kProgramVersionName.toStdString() << " (" << SONAVO_VERSION << ")\n";
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            out << "Aufruf: sonavo [--help | --version]\n\n"
                   "Sonavo ist ein DJ- und Musikprogramm für blinde und sehbehinderte Menschen,\n"
                   "ganz mit der Tastatur bedienbar; der Bildschirmleser (Orca) liest jeden Text vor.\n"
                   "Ohne Argumente öffnet es das Hauptfenster; läuft Sonavo schon, kommt dessen\n"
                   "Fenster nach vorn. F1 im Programm zeigt die Hilfe.\n\n"
                   "  -h, --help     diese Hilfe zeigen und beenden\n"
                   "      --version  die Version zeigen und beenden\n\n"
                   "Einstellungen: $XDG_CONFIG_HOME/Sonavo/ (sonst ~/.config/Sonavo/).\n"
                   "Skripte und Abfragen ohne Fenster: sonavo-cli --help.\n";
            return 0;
        }
    }
    // No info argument was found, so the caller goes on with a normal start.
    return std::nullopt;
}

} // namespace sonavo::app
