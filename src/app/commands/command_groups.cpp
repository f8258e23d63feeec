/*
 * Builds every command group on the shared core and gathers the callbacks the window uses when it
 * closes. CreateCommandGroups creates the groups in a fixed order and registers each with the core
 * as its owner. It then wires the settings saver and the speech output into the groups that use
 * them. CloseActionsOf wraps group and core calls in lambdas, so the close logic only needs a
 * TCloseActions.
 */
#include "commands/command_groups.h"

#include "commands/effects_commands.h"
#include "commands/library_commands.h"
#include "commands/library_job_commands.h"
#include "commands/playback_commands.h"
#include "commands/playlist_edit_commands.h"
#include "commands/playlist_file_commands.h"
#include "commands/random_copy_commands.h"
#include "commands/search_commands.h"
#include "commands/settings_commands.h"
#include "program_core.h"
#include "speech/srd_manager.h"

#include "audio/player.h"
#include "library/medienbib.h"
#include "playlist/playlist.h"

namespace sonavo::app {

TCommandGroups CreateCommandGroups(TProgramCore& core, TMainMenus& menus, TWindowContext& window)
{
    // The core owns each group; they go in reverse order of this list (a running copy is cancelled
    // and waited for first, the file search stops before the library goes).
    const auto add = [&core](auto* group) {
        // The core takes each group as its client, and the same pointer is also kept in
        // TCommandGroups.
        core.AddClient(group);
        return group;
    };
    TCommandGroups g;
    g.Playback = add(new TPlaybackCommands(core, menus, window));
    g.PlaylistFiles = add(new TPlaylistFileCommands(core, menus, window));
    g.Library = add(new TLibraryCommands(core, menus, window));
    g.PlaylistEdit = add(new TPlaylistEditCommands(core, menus, window));
    // Settings is created after PlaylistFiles and Library because it takes references to both.
    g.Settings = add(new TSettingsCommands(core, menus, window, *g.PlaylistFiles, *g.Library));
    // The lambda captures the pointer, so Search and RandomCopy both save through this one
    // settings group.
    const auto saveSettings = [settings = g.Settings] { return settings->SaveIni(); };
    g.LibraryJobs = add(new TLibraryJobCommands(core, menus, window));
    g.Search = add(new TSearchCommands(core, menus, window));
    g.Search->SaveSettings = saveSettings;
    // The dialogs' field names go to the screen reader as the fields are entered.
    QObject::connect(g.Search, &TSearchCommands::Speak, g.Search,
                     [&core](const QString& name) { core.SrdManager().Output(name, false); });
    // Field names from the playlist-edit dialogs take the same speech route as the search dialogs'
    // field names.
    g.PlaylistEdit->OnSpeak = [&core](const QString& name) { core.SrdManager().Output(name, false); };
    g.Effects = add(new TEffectsCommands(core, menus, window));
    g.RandomCopy = add(new TRandomCopyCommands(core, menus, window, saveSettings));
    return g;
}

TCloseActions CloseActionsOf(const TCommandGroups& g, TProgramCore& core)
{
    TCloseActions close;
    close.SavePlaylist = [files = g.PlaylistFiles] { return files->PlaylistSpeichern(); };
    close.StopPlayback = [&core] {
        core.PlayList().Stop();
        core.EffectsPlayer().Stop(false, false);
    };
    // Closing aborts the library jobs and also cancels a running random copy.
    close.AbortLibraryJob = [library = g.Library, copy = g.RandomCopy] {
        library->AbortJobs();
        copy->CancelCopy();
    };
    close.ResumeLibraryJobs = [library = g.Library] { library->ResumeJobs(); };
    close.SaveLibrary = [library = g.Library] { return library->LoadSaveMedienBib(false); };
    close.LibraryFilename = [&core] { return core.MedienBib().BibFilename; };
    close.SaveSettings = [settings = g.Settings] { return settings->SaveIni(); };
    return close;
}

} // namespace sonavo::app
