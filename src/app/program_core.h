#pragma once
// The main program's long-lived objects: the two device lists, the effects player, the playlist with
// its player and controller, the library, the settings file and the volume watcher. The window and
// every other client (commands, desktop media controls) work on one core; tests build it on the
// engine's offline backend.
#include "command_rules.h"
#include "speech/srd_manager.h"
#include "status_texts.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace sonavo::audio {
class TPlayer;
class TSoundcards;
namespace engine {
class Engine;
}
} // namespace sonavo::audio
namespace sonavo::playlist {
struct TRadioDirectoryOptions;
class TPlaylist;
class TPlaylistController;
} // namespace sonavo::playlist
namespace sonavo::library {
class TMedienBib;
class TAudioFile;
} // namespace sonavo::library
namespace sonavo::settings {
struct TSettingsEnvironment;
class TSettingsFile;
} // namespace sonavo::settings
namespace sonavo::platform {
class VolumeWatcher;
}
namespace sonavo::audio {
class TEffekte;
}
namespace sonavo::speech {
class TAnsagen;
}

namespace sonavo::app {

// An entry as the title line shows it, and its name there ("Artist | Title [Album]").
TTitleEntry TitleEntryOf(const library::TAudioFile& file);
QString EntryName(const library::TAudioFile& file);

class TProgramCore : public QObject
{
    Q_OBJECT
public:
    // Creates the objects on `engine`; `programFolder` holds the sound plug-ins and the effects.
    // `srdManager`: the screen reader output (the system's drivers when null).
    TProgramCore(const QString& programFolder, audio::engine::Engine& engine, QObject* parent = nullptr,
                 std::unique_ptr<speech::TSrdManager> srdManager = nullptr);
    ~TProgramCore() override;

    audio::TSoundcards& SoundcardsP() const { return *FSoundcardsP; } // playback devices
    audio::TSoundcards& SoundcardsR() const { return *FSoundcardsR; } // recording devices
    audio::TPlayer& EffectsPlayer() const { return *FPlayer; }
    playlist::TPlaylist& PlayList() const { return *FPlayList; }
    playlist::TPlaylistController& Controller() const { return *FPlaylistController; }
    library::TMedienBib& MedienBib() const { return *FMedienBib; }
    audio::TEffekte& Effekte() const { return *FEffekte; }
    speech::TSrdManager& SrdManager() const { return *FSrdManager; }
    speech::TAnsagen& Ansagen() const { return *FAnsagen; }
    // The settings file, never null: made with the core on the default environment, made anew on
    // the window's environment by UseSettingsEnvironment (its LoadIni), which then reads it.
    settings::TSettingsFile* Settings() const { return FSettings.get(); }
    settings::TSettingsFile& UseSettingsEnvironment(const settings::TSettingsEnvironment& environment);
    // The sound system's complaint when it could not start (empty when it did).
    QString StartFailure() const { return FStartFailure; }
    // Starts the station worker on the station file beside the program (once); station names of a
    // playlist come from it.
    void StartRadiosender(const playlist::TRadioDirectoryOptions& options);
    // Starts watching for volumes that come and go (VolumeArrived).
    void WatchVolumes();

    // A command changed playback, a setting or the library outside the controller's own commands.
    void NotifyChanged() { emit Changed(); }
    // A command changed the playlist's entries; `row` is the entry the change concerns (-1: none).
    void NotifyPlaylistChanged(int row)
    {
        emit PlaylistChanged(row);
        emit Changed();
    }
    // The device menus are shown anew (both lists).
    void NotifySoundcards()
    {
        emit SoundcardsChanged(1);
        emit SoundcardsChanged(2);
    }

    // The objects a window makes on the core (command groups, announcements, media controls); the
    // core takes them over and frees them in reverse order of adding, by ReleaseClients (when the
    // window goes) or at the latest before its own objects.
    void AddClient(QObject* client);
    void ReleaseClients();

    // What the window's menus and texts read; the selections are the window's. Asks nothing of the
    // disk: that is left to the next two.
    TCommandState State(int playlistSelected, int librarySelected) const;
    // Whether the folder of that playlist or library entry is there: a file system call, which may
    // wait for a sleeping disk, so only when a menu opens.
    bool PlaylistFolderExists(int row) const;
    bool LibraryFolderExists(int row) const;
    TTitleLineInput TitleLine() const;
    // The enabling rule of the playback commands on the program's state (the menus apply the same).
    playlist::TPlaybackCommandStates PlaybackCommandStates() const;

signals:
    // Playback, the playlist or a setting changed: title line, menus, status bar and other clients
    // refresh.
    void Changed();
    // The playlist's entries changed (followed by Changed); its list shows them with `row` selected.
    void PlaylistChanged(int row);
    // A device list changed its count or standard device (1 playback, 2 recording).
    void SoundcardsChanged(int list);
    // The effects player reported a status (on the main thread).
    void EffectsPlayerStatus(int playerStatus);
    // A volume was connected: library drives may have moved to another root.
    void VolumeArrived();

private:
    QString FStartFailure;
    QString FProgramFolder;
    platform::VolumeWatcher* FVolumeWatcher = nullptr;
    // The screen reader output comes first and goes last: every other object may speak.
    std::unique_ptr<speech::TSrdManager> FSrdManager;
    std::unique_ptr<speech::TAnsagen> FAnsagen;
    // Freed in reverse order of this list.
    std::unique_ptr<audio::TSoundcards> FSoundcardsP, FSoundcardsR;
    std::unique_ptr<audio::TPlayer> FPlayer;
    std::unique_ptr<playlist::TPlaylist> FPlayList;
    std::unique_ptr<playlist::TPlaylistController> FPlaylistController;
    std::unique_ptr<library::TMedienBib> FMedienBib;
    std::unique_ptr<audio::TEffekte> FEffekte;
    std::unique_ptr<settings::TSettingsFile> FSettings;
    // Last, so that they would go first even without ReleaseClients.
    std::vector<std::unique_ptr<QObject>> FClients;
};

} // namespace sonavo::app
