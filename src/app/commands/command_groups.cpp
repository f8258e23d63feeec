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

TCommandGroups CreateCommandGroups(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                   QObject* parent)
{
    TCommandGroups g;
    g.Playback = new TPlaybackCommands(core, menus, window, parent);
    g.PlaylistFiles = new TPlaylistFileCommands(core, menus, window, parent);
    g.Library = new TLibraryCommands(core, menus, window, parent);
    g.PlaylistEdit = new TPlaylistEditCommands(core, menus, window, parent);
    g.Library->OnPlaylistMessage = [edit = g.PlaylistEdit](int code, const QVariant& param) {
        return edit->OnPlaylistMessage(code, param);
    };
    g.Settings = new TSettingsCommands(core, menus, window, *g.PlaylistFiles, *g.Library, parent);
    const auto saveSettings = [settings = g.Settings] { return settings->SaveIni(); };
    g.LibraryJobs = new TLibraryJobCommands(core, menus, window, parent);
    g.Library->Jobs = g.LibraryJobs;
    g.Search = new TSearchCommands(core, menus, window, parent);
    g.Search->SaveSettings = saveSettings;
    // The dialogs' field names go to the screen reader as the fields are entered.
    QObject::connect(g.Search, &TSearchCommands::Speak, parent,
                     [&core](const QString& name) { core.SrdManager().Output(name, false); });
    g.PlaylistEdit->OnSpeak = [&core](const QString& name) { core.SrdManager().Output(name, false); };
    g.RandomCopy = new TRandomCopyCommands(core, menus, window, saveSettings, parent);
    g.Effects = new TEffectsCommands(core, menus, window, parent);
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
