#pragma once
// Enabling and check-mark rules of the main window's menus, as a pure function of the program state,
// so the window only applies the result and tests can run every rule without a window.
#include "playlist/playlistcontroller.h"

#include <QString>

#include <optional>
#include <span>

namespace sonavo::app {

// What the window knows about the playlist, library, players and devices when a menu opens.
struct TCommandState
{
    // playlist
    int PlaylistCount = 0;
    int PlaylistSelected = -1; // selected row of the playlist selector
    int CurrentIndex = -1;     // PlayingIndex1
    int PlaylistStatus = 0;    // TPlaylistStatus
    bool HandingOver = false;  // between two titles: the next one is about to start
    bool PlaylistChanged = false;
    bool CurrentIsFile = false; // the main output's current record is a file (not a station)
    bool SelectedPlaylistIsFile = false;
    bool SelectedPlaylistFolderExists = false;
    bool StationListNotEmpty = false;
    bool ClipboardHasFiles = false;  // system clipboard holds a file list
    bool ClipboardHasRecord = false; // the window's one-record clipboard
    bool PlayingRandom = false, PlayingShuffle = false, StopAfterTitle = false, Slidemodus = false;
    bool SavePlayingTime = false, AutoLoadPlaylist = false;
    // library
    int LibraryCount = 0;
    int LibrarySelected = -1;
    int UpdateStatus = 0; // 0: no library job runs
    bool SelectedLibraryIsFile = false;
    bool SelectedLibraryFolderExists = false;
    bool SearchSettings = false; // IsSearchSettings
    bool AutoLoadMedienBib = false, AutoSaveMedienBib = false;
    bool LibraryChanged = false; // unsaved library changes
    // players and devices
    int HeadsetStatus = 0; // TPlayerStatus of the headset output: 1 play, 2 pause
    bool HeadsetIsFile = false;
    bool EffectsPlaying = false;
    int EffectCount = 0;
    int LastEffectIndex = -1;
    bool RecordingDeviceExists = false;
    bool MicrophoneOn = false, Echo = false, Hall = false;
    // window
    bool AltGrEnabled = true, ShowSplashScreen = true;
    bool Ansagen = true; // spoken notices of changes
    bool HelpFileExists = false, ShortcutsFileExists = false, HistoryFileExists = false,
         UpdaterExists = false;
};

// The menu items the rules decide, by the items' object names (frozen: the accessibility tree and the
// tests find the items by them). One list each, so a rule and the item it applies to cannot drift.
#define SONAVO_ENABLED_ITEMS(X)                                                                              \
    X(MM_MB_Computer)                                                                                        \
    X(MM_MB_Sortieren)                                                                                       \
    X(MM_MB_Laden)                                                                                           \
    X(MM_MB_Speichern)                                                                                       \
    X(MM_MB_Suchen)                                                                                          \
    X(MM_MB_SucheVor)                                                                                        \
    X(MM_MB_SucheRueck)                                                                                      \
    X(MM_MB_AddPlaylist2MedienBib)                                                                           \
    X(MM_MB_Aktualisieren)                                                                                   \
    X(MM_MB_Aufraeumen)                                                                                      \
    X(MM_MB_Leeren)                                                                                          \
    X(MM_PL_ZufallsPlaylist)                                                                                 \
    X(MM_PL_PlaylistKopieren)                                                                                \
    X(MM_PL_Leeren)                                                                                          \
    X(MM_PL_Sortieren)                                                                                       \
    X(MM_PL_Speichern)                                                                                       \
    X(MM_PL_Aktualisieren)                                                                                   \
    X(MM_PL_Aufraeumen)                                                                                      \
    X(MM_S_PlayPause)                                                                                        \
    X(MM_S_NeuStarten)                                                                                       \
    X(MM_S_Stop)                                                                                             \
    X(MM_S_StopHeadset)                                                                                      \
    X(MM_S_AllesStoppen)                                                                                     \
    X(MM_S_Weiter)                                                                                           \
    X(MM_S_Zurueck)                                                                                          \
    X(MM_S_Vorspulen)                                                                                        \
    X(MM_S_Rueckspulen)                                                                                      \
    X(MM_S_Lauter)                                                                                           \
    X(MM_S_Leiser)                                                                                           \
    X(MM_Ef_Zufall)                                                                                          \
    X(MM_Ef_Wiederholen)                                                                                     \
    X(MM_Mikrofon)                                                                                           \
    X(MM_F_AktuellerTitel)                                                                                   \
    X(MM_F_NaechsterTitel)                                                                                   \
    X(MM_E_Endlos)                                                                                           \
    X(MM_H_Hilfe)                                                                                            \
    X(MM_H_Kurztasten)                                                                                       \
    X(MM_H_Aenderungen)                                                                                      \
    X(PM_PL_HierAbspielen)                                                                                   \
    X(PM_PL_PlayHeadset)                                                                                     \
    X(PM_PL_GeheEintragMedienBib)                                                                            \
    X(PM_PL_Radiosender)                                                                                     \
    X(PM_PL_WindowsZwischenablage)                                                                           \
    X(PM_PL_StopHeadset)                                                                                     \
    X(PM_PL_HeadsetVorspulen)                                                                                \
    X(PM_PL_HeadsetRueckspulen)                                                                              \
    X(PM_PL_NachOben)                                                                                        \
    X(PM_PL_NachUnten)                                                                                       \
    X(PM_PL_Kopieren)                                                                                        \
    X(PM_PL_Ausschneiden)                                                                                    \
    X(PM_PL_Entfernen)                                                                                       \
    X(PM_PL_Einfuegen)                                                                                       \
    X(PM_PL_Explorer)                                                                                        \
    X(PM_PL_Eigenschaften)                                                                                   \
    X(PM_MB_Anhaengen)                                                                                       \
    X(PM_MB_HinterTitelEinfuegen)                                                                            \
    X(PM_MB_PlayHeadset)                                                                                     \
    X(PM_MB_Kopieren)                                                                                        \
    X(PM_MB_StopHeadset)                                                                                     \
    X(PM_MB_HeadsetVorspulen)                                                                                \
    X(PM_MB_HeadsetRueckspulen)                                                                              \
    X(PM_MB_Entfernen)                                                                                       \
    X(PM_MB_Explorer)                                                                                        \
    X(PM_MB_Eigenschaften)

#define SONAVO_CHECKED_ITEMS(X)                                                                              \
    X(MM_Mik_Ein)                                                                                            \
    X(MM_Mik_Aus)                                                                                            \
    X(MM_Mik_Echo)                                                                                           \
    X(MM_Mik_Hall)                                                                                           \
    X(MM_E_Zufall)                                                                                           \
    X(MM_E_Endlos)                                                                                           \
    X(MM_E_StopAfterTitle)                                                                                   \
    X(MM_E_Slidemodus)                                                                                       \
    X(MM_E_SavePlayingTime)                                                                                  \
    X(MM_E_AutoLoadPlaylist)                                                                                 \
    X(MM_E_AutoLoadMedienBib)                                                                                \
    X(MM_E_AutoSaveMedienBib)                                                                                \
    X(MM_E_AltGr)                                                                                            \
    X(MM_E_SplashScreen)                                                                                     \
    X(MM_E_Ansagen)

#define SONAVO_VISIBLE_ITEMS(X) X(MM_H_Aktualisierung)

#define SONAVO_MENU_STATE_MEMBER(name) bool name = false;
struct TEnabledItems
{
    SONAVO_ENABLED_ITEMS(SONAVO_MENU_STATE_MEMBER)
};
struct TCheckedItems
{
    SONAVO_CHECKED_ITEMS(SONAVO_MENU_STATE_MEMBER)
};
struct TVisibleItems
{
    SONAVO_VISIBLE_ITEMS(SONAVO_MENU_STATE_MEMBER)
};
#undef SONAVO_MENU_STATE_MEMBER

struct TMenuStates
{
    TEnabledItems Enabled;
    TCheckedItems Checked;
    TVisibleItems Visible;
};

// One decided state of a menu item: the item's object name and where its value is.
template <class Items> struct TMenuItemField
{
    const char* Name;
    bool Items::*Field;
};
std::span<const TMenuItemField<TEnabledItems>> EnabledItemFields();
std::span<const TMenuItemField<TCheckedItems>> CheckedItemFields();
std::span<const TMenuItemField<TVisibleItems>> VisibleItemFields();

// What the rules decide for the item of this object name (for a copy of a playback item, what they
// decide for its main-menu twin); empty where they decide nothing.
struct TItemStates
{
    std::optional<bool> Enabled, Checked, Visible;
};
TItemStates StatesOf(const TMenuStates& m, const QString& objectName);

TMenuStates ComputeMenuStates(const TCommandState& s);
// The part of the state that the playback rule reads.
playlist::TPlaybackState PlaybackStateOf(const TCommandState& s);

// The playback items exist three times: main menu, PM_Steuerung and tray menu. Returns the
// main-menu name for a copy ("PM_S_Stop" -> "MM_S_Stop"), or the name itself.
QString MainMenuTwin(const QString& name);

} // namespace sonavo::app
