#pragma once
// Every item of the main menu, the three context menus and the tray menu, as typed members. Object
// names are the items' names (tests and the accessible tree find them by it); shortcuts are shown in
// the menus and dispatched by the keyboard model.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace sonavo::app {

// The playback items exist three times: in the main menu, in the "PL-Steuerung" context menu and (a
// part of them) in the tray menu; an item the tray menu does not have is null there.
struct TSteuerungItems
{
    QAction *PlayPause = nullptr, *NeuStarten = nullptr, *Stop = nullptr, *StopHeadset = nullptr,
            *AllesStoppen = nullptr, *Weiter = nullptr, *Zurueck = nullptr, *Vorspulen = nullptr,
            *Rueckspulen = nullptr, *Lauter = nullptr, *Leiser = nullptr;
};

class TMainMenus
{
public:
    // Builds the main menu into the window's menu bar and the context menus as the window's children.
    explicit TMainMenus(QMainWindow* window);

    // The item with that object name, or null.
    QAction* Find(const QString& name) const;
    // Every item of every menu (submenus included), for applying the enabling rules.
    QList<QAction*> AllActions() const;
    // The item of `menu` (or its submenus) with that shortcut, or null.
    static QAction* FindShortcut(const QMenu* menu, const QKeySequence& key);
    // The first item of `menu` that can be chosen (no separator, visible, enabled), or null.
    static QAction* FirstEnabledItem(const QMenu* menu);

    // The device submenus: "(Keine)" in each, or the devices of `path` (1 playlist output, 2 headset
    // output, 3 microphone input) as "&1 Name"... with `currentPosition` marked; `chosen` gets the path
    // and the index of the item picked.
    void ClearDeviceMenus();
    void RebuildDeviceMenu(int path, const QStringList& names, int currentPosition,
                           const std::function<void(int, int)>& chosen);

    // Top-level menus
    QMenu *MM_MedienBib = nullptr, *MM_Playlist = nullptr, *MM_Steuerung = nullptr, *MM_Effekte = nullptr,
          *MM_Mikrofon = nullptr, *MM_Fenster = nullptr, *MM_Einstellungen = nullptr, *MM_Hilfe = nullptr;
    QMenu *MM_MB_Sortieren = nullptr, *MM_PL_Sortieren = nullptr;
    QMenu *MM_E_Playlistausgabe = nullptr, *MM_E_Headsetausgabe = nullptr, *MM_E_Mikrofoneingabe = nullptr;
    // Context menus
    QMenu *PM_Steuerung = nullptr, *PM_Playlist = nullptr, *PM_MedienBib = nullptr, *PM_Cti = nullptr;
    QMenu* PM_PL_Radiosender = nullptr;

    // "&Mediathek"
    QAction *MM_MB_Computer = nullptr, *MM_MB_Suchen = nullptr, *MM_MB_SucheVor = nullptr,
            *MM_MB_SucheRueck = nullptr, *MM_MB_AddPlaylist2MedienBib = nullptr, *MM_MB_Laden = nullptr,
            *MM_MB_Speichern = nullptr, *MM_MB_Aktualisieren = nullptr, *MM_MB_Aufraeumen = nullptr,
            *MM_MB_Leeren = nullptr, *MM_MB_Minimieren = nullptr, *MM_MB_Beenden = nullptr;
    QAction* MM_MB_Sort[6] = {}; // the six sort settings, data 1 to 6
    // "&Playlist"
    QAction *MM_PL_Neu = nullptr, *MM_PL_ZufallsPlaylist = nullptr, *MM_PL_Dateien = nullptr,
            *MM_PL_Ordner = nullptr, *MM_PL_PlaylistKopieren = nullptr, *MM_PL_Laden = nullptr,
            *MM_PL_Laden2 = nullptr, *MM_PL_Speichern = nullptr, *MM_PL_SpeichernUnter = nullptr,
            *MM_PL_Aktualisieren = nullptr, *MM_PL_Aufraeumen = nullptr, *MM_PL_Leeren = nullptr;
    QAction* MM_PL_Sort[4] = {}; // file name, artist, title, shuffle; data 1 to 4
    // "PL-&Steuerung", its context menu and the tray menu
    TSteuerungItems MM_S, PM_S, PM_Cti_S;
    // "Effekte"
    QAction *MM_Ef_Zufall = nullptr, *MM_Ef_Wiederholen = nullptr;
    // "Mikrofon"
    QAction *MM_Mik_Ein = nullptr, *MM_Mik_Aus = nullptr, *MM_Mik_Echo = nullptr, *MM_Mik_Hall = nullptr;
    // "&Fenster"
    QAction *MM_F_Titel = nullptr, *MM_F_Playlist = nullptr, *MM_F_MedienBib = nullptr,
            *MM_F_AktuellerTitel = nullptr, *MM_F_NaechsterTitel = nullptr;
    // "&Einstellungen"
    QAction *MM_E_Zufall = nullptr, *MM_E_Endlos = nullptr, *MM_E_StopAfterTitle = nullptr,
            *MM_E_Slidemodus = nullptr, *MM_E_SavePlayingTime = nullptr, *MM_E_AutoLoadPlaylist = nullptr,
            *MM_E_AutoLoadMedienBib = nullptr, *MM_E_AutoSaveMedienBib = nullptr, *MM_E_AltGr = nullptr,
            *MM_E_SplashScreen = nullptr, *MM_E_HeadsetLauter = nullptr, *MM_E_HeadsetLeiser = nullptr,
            *MM_E_Schriftart = nullptr, *MM_E_Hintergrund = nullptr, *MM_E_Standardeinstellungen = nullptr;
    QAction* MM_E_Ansagen = nullptr; // spoken notices of changes, whatever has the focus
    // "&Hilfe"
    QAction *MM_H_Hilfe = nullptr, *MM_H_Kurztasten = nullptr, *MM_H_Info = nullptr, *MM_H_Homepage = nullptr,
            *MM_H_Aktualisierung = nullptr, *MM_H_Aenderungen = nullptr, *MM_H_Mail = nullptr,
            *MM_H_Spenden = nullptr;
    // Context menu of the library selector
    QAction *PM_MB_Anhaengen = nullptr, *PM_MB_HinterTitelEinfuegen = nullptr, *PM_MB_PlayHeadset = nullptr,
            *PM_MB_StopHeadset = nullptr, *PM_MB_HeadsetVorspulen = nullptr,
            *PM_MB_HeadsetRueckspulen = nullptr, *PM_MB_Kopieren = nullptr, *PM_MB_Entfernen = nullptr,
            *PM_MB_Explorer = nullptr, *PM_MB_Eigenschaften = nullptr;
    // Context menu of the playlist selector
    QAction *PM_PL_HierAbspielen = nullptr, *PM_PL_GeheEintragMedienBib = nullptr,
            *PM_PL_WindowsZwischenablage = nullptr, *PM_PL_PlayHeadset = nullptr,
            *PM_PL_StopHeadset = nullptr, *PM_PL_HeadsetVorspulen = nullptr,
            *PM_PL_HeadsetRueckspulen = nullptr, *PM_PL_NachOben = nullptr, *PM_PL_NachUnten = nullptr,
            *PM_PL_Kopieren = nullptr, *PM_PL_Ausschneiden = nullptr, *PM_PL_Einfuegen = nullptr,
            *PM_PL_Entfernen = nullptr, *PM_PL_Explorer = nullptr, *PM_PL_Eigenschaften = nullptr;
    // Tray menu
    QAction *PM_Cti_Wiederherstellen = nullptr, *PM_Cti_Beenden = nullptr;

private:
    void BuildMainMenu(QMenuBar* bar);
    void BuildContextMenus(QMainWindow* window);
    QMainWindow* FWindow;
};

} // namespace sonavo::app
