// The main window over a small playlist and library, for the screen reader tests: the lists are
// filled through the window's sources as the playlist and library will fill them.
#include "main_window.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sonavo"));
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    QTemporaryDir folder;
    sonavo::app::TForm1_SNV window(folder.path());
    sonavo::app::TWindowSources sources;
    sources.State = [rows] {
        sonavo::app::TCommandState s;
        s.PlaylistCount = rows;
        s.LibraryCount = rows;
        s.CurrentIndex = rows > 0 ? 0 : -1;
        return s;
    };
    sources.PlaylistRow = [](int row) { return QStringLiteral("Titel %1").arg(row + 1); };
    sources.LibraryRow = [](int row) { return QStringLiteral("Eintrag %1").arg(row + 1); };
    window.SetSources(sources);
    window.FillMedienBibAnzeige(0);
    window.show();
    return QApplication::exec();
}
