#pragma once
// The library jobs run from the library menu: refreshing changed entries, cleaning up missing
// ones, taking the playlist over, and the boxes that their results bring.
#include <QObject>
#include <QTimer>

namespace sonavo::library {
struct TAktualisierenCounts;
}

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;

class TLibraryJobCommands : public QObject
{
    Q_OBJECT
public:
    TLibraryJobCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                        QObject* parent = nullptr);

    // Each asks first; on Yes the job starts (false: not asked, not started or refused).
    bool MedienBibAktualisieren();
    bool MedienBibAufraeumen();
    bool PlaylistInMedienBibAufnehmen();

    // Tag 1: the library's clean-up once the refresh that asked for it has ended.
    QTimer TimerAufraeumen;

private:
    // The path of the selected library entry, where the job's refill puts the selection again.
    void MerkeIndexPfad();
    void OnTimerAufraeumen();
    // The refresh's box; with entries not found it offers the clean-up.
    void OnRefreshDone(const library::TAktualisierenCounts& counts);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    int FTimerAufraeumenTag = 0;
};

} // namespace sonavo::app
