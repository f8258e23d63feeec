#pragma once
// The main window's command groups, made once and wired to each other. What needs the window's own
// controls (announcements, media controls) the window adds itself.
#include <QString>

#include <functional>

class QObject;

namespace sonavo::app {

class TProgramCore;
class TMainMenus;
class TWindowContext;
class TPlaybackCommands;
class TPlaylistFileCommands;
class TLibraryCommands;
class TPlaylistEditCommands;
class TSettingsCommands;
class TLibraryJobCommands;
class TSearchCommands;
class TRandomCopyCommands;
class TEffectsCommands;

struct TCommandGroups
{
    TPlaybackCommands* Playback = nullptr;
    TPlaylistFileCommands* PlaylistFiles = nullptr;
    TLibraryCommands* Library = nullptr;
    TPlaylistEditCommands* PlaylistEdit = nullptr;
    TSettingsCommands* Settings = nullptr;
    TLibraryJobCommands* LibraryJobs = nullptr;
    TSearchCommands* Search = nullptr;
    TRandomCopyCommands* RandomCopy = nullptr;
    TEffectsCommands* Effects = nullptr;
};

// What closing does to the playlist, library and settings; each empty action is skipped.
struct TCloseActions
{
    std::function<bool()> SavePlaylist;      // false when saving failed or was cancelled
    std::function<void()> StopPlayback;      // the playlist and the effects player
    std::function<void()> AbortLibraryJob;   // folder queue, file search and library job
    std::function<void()> ResumeLibraryJobs; // the close was cancelled after the abort
    std::function<bool()> SaveLibrary;       // to its file
    std::function<QString()> LibraryFilename;
    std::function<bool()> SaveSettings;
};

// The groups, owned by the core (its clients).
TCommandGroups CreateCommandGroups(TProgramCore& core, TMainMenus& menus, TWindowContext& window);
// Closing in the groups' terms.
TCloseActions CloseActionsOf(const TCommandGroups& groups, TProgramCore& core);

} // namespace sonavo::app
