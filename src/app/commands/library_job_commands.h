#pragma once
// The library jobs run from the library menu: refreshing changed entries, cleaning up missing
// ones, taking the playlist over, and the boxes and status texts that their messages bring.
#include <QObject>
#include <QTimer>
#include <QVariant>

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
    // The job messages this group answers (WM_MEDIENBIB 10 to 13, WM_PLAYLIST 3 and 4); false for
    // every other message.
    bool OnJobMessage(int message, int code, const QVariant& param);

    // Tag 1: the library's clean-up once the refresh that asked for it has ended.
    QTimer TimerAufraeumen;

private:
    // The path of the selected library entry, where the job's refill puts the selection again.
    void MerkeIndexPfad();
    void OnTimerAufraeumen();

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    int FTimerAufraeumenTag = 0;
};

} // namespace sonavo::app
