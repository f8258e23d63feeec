#pragma once
// The settings file and the window's looks: reading Sonavo.ini at start (with the last playlist
// and library), writing it, restoring the defaults, and the font and background commands.
#include <QObject>

namespace sonavo::settings {
struct TSettingsEnvironment;
}

namespace sonavo::app {

class TLibraryCommands;
class TMainMenus;
class TPlaylistFileCommands;
class TProgramCore;
class TWindowContext;

class TSettingsCommands : public QObject
{
    Q_OBJECT
public:
    TSettingsCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                      TPlaylistFileCommands& playlistFiles, TLibraryCommands& library,
                      QObject* parent = nullptr);

    // Read once at start: also loads the last playlist (and prepares its title and position) and,
    // if so set, the library.
    void LoadIni(const settings::TSettingsEnvironment& environment);
    // Written at the end; false when the file could not be written (the caller says so).
    bool SaveIni();
    // "Standardeinstellungen wiederherstellen": asks, then resets every setting but the playlist,
    // its position, the library file and the histories.
    void StandardeinstellungenWiederherstellen();
    // The settings file did not exist when the program started (a first start).
    bool FirstStart() const { return !FIniExistedAtStart; }

private:
    // Settings values into the window and the players, and back; the full load also reads the
    // values that a restore of the defaults keeps.
    void ApplySettingsValues(bool allesLaden);
    void CollectSettingsValues();
    // The three stored devices to the playlist player (those still present).
    void ApplyDevices();
    // The font, then its colour; each choice is saved at once.
    void ChooseFont();
    void ChooseHintergrund();
    void SaveAtOnce();

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    TPlaylistFileCommands& FPlaylistFiles;
    TLibraryCommands& FLibrary;
    bool FIniExistedAtStart = true;
    bool FLoaded = false; // LoadIni ran: SaveIni writes
};

} // namespace sonavo::app
