#pragma once
// Enabling and check-mark rules of the main window's menus, as a pure function of the program state,
// so the window only applies the result and tests can run every rule without a window.
#include "playlist/playlistcontroller.h"

#include <QHash>
#include <QString>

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

struct TMenuStates
{
    QHash<QString, bool> Enabled; // by menu item name
    QHash<QString, bool> Checked;
    QHash<QString, bool> Visible;
};

TMenuStates ComputeMenuStates(const TCommandState& s);
// The part of the state that the playback rule reads.
playlist::TPlaybackState PlaybackStateOf(const TCommandState& s);

// The playback items exist three times: main menu, PM_Steuerung and tray menu. Returns the
// main-menu name for a copy ("PM_S_Stop" -> "MM_S_Stop"), or the name itself.
QString MainMenuTwin(const QString& name);

} // namespace sonavo::app
