/*
 * Builds and owns the program's long-lived device lists, players, playlist, library, speech and
 * settings objects, and answers the window's questions about them. The constructor loads the
 * screen reader output first, then both device lists, whose standard devices are used to open the
 * effects player and the playlist's player. If either player fails to start, the first failure
 * message is kept in FStartFailure. The controller's Changed signal is passed on as the core's
 * own, and effects-player status is re-posted to the main thread. State, TitleLine and
 * PlaybackCommandStates read values from these objects without touching the disk; only the two
 * FolderExists queries ask the file system.
 */
#include "program_core.h"

#include "audio/effekte.h"
#include "audio/player.h"
#include "audio/soundcards.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "library/suche.h"
#include "platform/volume_watcher.h"
#include "playlist/playlist.h"
#include "playlist/playlistcontroller.h"
#include "playlist/radiosender.h"
#include "settings/settings_file.h"
#include "speech/ansagen.h"
#include "speech/srd_manager.h"

#include <QFileInfo>

namespace sonavo::app {

namespace {

bool FolderExists(const library::TAudioFile* f)
{
    // A null entry or one that is not a file counts as having no folder. Only after those checks
    // does QFileInfo ask the file system, which is the slow step.
    return f && f->IsFile() && QFileInfo(f->Ordner()).isDir();
}

} // namespace

TProgramCore::TProgramCore(const QString& programFolder, audio::engine::Engine& engine, QObject* parent,
                           std::unique_ptr<speech::TSrdManager> srdManager)
    : QObject(parent),
      FSrdManager(srdManager ? std::move(srdManager) : std::make_unique<speech::TSrdManager>())
{
    // Loaded before TAnsagen is built, because TAnsagen receives the manager by reference.
    FSrdManager->Load();
    FAnsagen = std::make_unique<speech::TAnsagen>(*FSrdManager);
    QString folder = programFolder;
    // Adds a trailing slash so that "Plugins/", "Effekte/" and "Radiosender.txt" can be appended
    // directly; for example "/opt/sonavo" becomes "/opt/sonavo/". An empty folder stays empty, so
    // those names become relative paths.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    FProgramFolder = folder;
    // Device lists first: the players start on their standard devices. Their messages come on the
    // main thread.
    const audio::TSendMessage soundcardsMessage = [this](unsigned, int wParam, int) {
        // Both lists share this callback; only wParam reaches the signal, and the other two
        // arguments are dropped.
        emit SoundcardsChanged(wParam);
    };
    FSoundcardsP = std::make_unique<audio::TSoundcards>(soundcardsMessage, false, engine);
    // Ids 1 and 2 match the list numbers that SoundcardsChanged uses (1 playback, 2 recording).
    FSoundcardsP->Id = 1;
    FSoundcardsR = std::make_unique<audio::TSoundcards>(soundcardsMessage, true, engine);
    FSoundcardsR->Id = 2;
    // The lists must be loaded before GetStandardDevice is read below, since both players are
    // opened on those devices.
    FSoundcardsP->LoadSoundcards(false);
    FSoundcardsR->LoadSoundcards(false);
    const auto playback = static_cast<uint32_t>(FSoundcardsP->GetStandardDevice());
    const auto recording = static_cast<uint32_t>(FSoundcardsR->GetStandardDevice());
    const std::string plugins = (folder + QStringLiteral("Plugins/")).toStdString();

    FPlayer = std::make_unique<audio::TPlayer>(engine);
    // The end of an effect is reported on the engine's thread; the reaction runs on the main thread.
    if (!FPlayer->InitBassEngine(
            playback, playback, recording, 0,
            [this](audio::TPlayerStatus s) {
                // The status is captured by value and the signal is queued, so it is emitted on
                // the core's thread even though the callback runs on the engine's thread.
                QMetaObject::invokeMethod(
                    this, [this, s] { emit EffectsPlayerStatus(s); }, Qt::QueuedConnection);
            },
            {}, plugins))
        FStartFailure = QString::fromStdString(FPlayer->VersionMessage());

    FPlayList = std::make_unique<playlist::TPlaylist>(&engine);
    FPlaylistController = std::make_unique<playlist::TPlaylistController>(*FPlayList, FPlayer.get());
    // The playlist's player reports through the controller's status handler. Its failure message
    // is kept only when the effects player started, so the first failure is the one reported.
    if (!FPlayList->InitAndSetPlayer(playback, playback, recording, FPlaylistController->StatusHandler(),
                                     QString::fromStdString(plugins)) &&
        FStartFailure.isEmpty())
        FStartFailure = QString::fromStdString(FPlayList->Player()->VersionMessage());
    // A signal-to-signal connection: every change the controller reports reaches the core's
    // clients as Changed.
    connect(FPlaylistController.get(), &playlist::TPlaylistController::Changed, this, &TProgramCore::Changed);

    FMedienBib = std::make_unique<library::TMedienBib>();
    FMedienBib->SetSearchTextsAhead(true);
    // The playlist keeps only a pointer to the library; the destructor frees the playlist before
    // the library.
    FPlayList->SetMedienBib(FMedienBib.get());
    FEffekte = std::make_unique<audio::TEffekte>((folder + QStringLiteral("Effekte/")).toStdString());
    // Creates a settings file on a default environment so that Settings() is never null after
    // construction. It must run after the device lists exist, because UseSettingsEnvironment reads
    // their standard devices.
    UseSettingsEnvironment({});
}

TProgramCore::~TProgramCore()
{
    // The clients work on everything below: they go first.
    ReleaseClients();
    // Fixed order: device lists, effects player, playlist (with its player), library.
    FSoundcardsP.reset();
    FSoundcardsR.reset();
    // Removes the effects player's status handler before the settings, controller and the player
    // itself are freed.
    if (FPlayer) FPlayer->SetOnMainPlayerStatus(nullptr);
    FSettings.reset();
    // The controller was built on *FPlayList and FPlayer, so it is freed before both of them.
    FPlaylistController.reset();
    FPlayer.reset();
    FPlayList.reset();
    FMedienBib.reset();
    FEffekte.reset();
}

void TProgramCore::AddClient(QObject* client)
{
    // The core takes ownership; the pointer is stored as given.
    FClients.emplace_back(client);
}

void TProgramCore::ReleaseClients()
{
    // pop_back deletes from the end, so clients are freed in reverse order of adding.
    while (!FClients.empty())
        FClients.pop_back();
}

settings::TSettingsFile&
TProgramCore::UseSettingsEnvironment(const settings::TSettingsEnvironment& environment)
{
    settings::TSettingsEnvironment env = environment;
    // The three device fields are always overwritten from the current device lists, whatever the
    // caller passed in.
    env.StandardPlaybackDevice = FSoundcardsP->GetStandardDevice();
    // Pre-listening must not reach the audience: with a second output the headset defaults to it.
    env.StandardHeadsetDevice = FSoundcardsP->GetFirstOtherDevice(env.StandardPlaybackDevice);
    env.StandardRecordingDevice = FSoundcardsR->GetStandardDevice();
    // Replaces any earlier settings file; pointers or references taken from Settings() before this
    // call no longer refer to a live object.
    FSettings = std::make_unique<settings::TSettingsFile>(env);
    return *FSettings;
}

void TProgramCore::StartRadiosender(const playlist::TRadioDirectoryOptions& options)
{
    // Runs only once: while a station worker exists, the call does nothing and its options are
    // ignored.
    if (FPlayList->Radiosender()) return;
    FPlayList->StartRadiosender(FProgramFolder + QStringLiteral("Radiosender.txt"), options);
}

void TProgramCore::WatchVolumes()
{
    // Can be called repeatedly. The watcher is a child of the core, so Qt frees it along with the
    // core.
    if (FVolumeWatcher) return;
    FVolumeWatcher = new platform::VolumeWatcher(this);
    connect(FVolumeWatcher, &platform::VolumeWatcher::volumesChanged, this,
            [this](const QList<platform::Volume>& added, const QList<platform::Volume>&) {
                // Only arrivals are reported; the list of removed volumes is ignored.
                if (!added.isEmpty()) emit VolumeArrived();
            });
    FVolumeWatcher->start();
}

TCommandState TProgramCore::State(int playlistSelected, int librarySelected) const
{
    TCommandState s;
    const playlist::TPlaylist& pl = *FPlayList;
    s.PlaylistSelected = playlistSelected;
    s.LibrarySelected = librarySelected;
    s.PlaylistCount = pl.Count();
    s.CurrentIndex = pl.PlayingIndex1();
    s.PlaylistStatus = pl.Status();
    // A title ended and the next is on its way: the status passes through "end of file" and
    // "next" while the timers of the hand-over run.
    s.HandingOver = FPlaylistController->TimerPlayNext().isActive() ||
                    FPlaylistController->TimerPlayShuffle().isActive() || pl.Status() == playlist::plsNext ||
                    (pl.Status() == playlist::plsEndFile && !pl.StopAfterTitle());
    s.PlaylistChanged = pl.Changed();
    // Winding follows what the main output plays, not the playlist entry at the playing index.
    s.CurrentIsFile = pl.IsFile();
    // A null result for the selected row, such as for -1, counts as not a file.
    const library::TAudioFile* selected = pl.Playlist(playlistSelected);
    s.SelectedPlaylistIsFile = selected && selected->IsFile();
    s.PlayingRandom = pl.PlayingRandom();
    s.PlayingShuffle = pl.PlayingShuffle();
    s.StopAfterTitle = pl.StopAfterTitle();
    s.Slidemodus = pl.Player()->Slidemodus();
    s.SavePlayingTime = pl.SavePlayingTime;
    s.AutoLoadPlaylist = pl.AutoLoadPlaylist;

    s.AutoLoadMedienBib = FMedienBib->AutoLoadMedienBib;
    s.AutoSaveMedienBib = FMedienBib->AutoSaveMedienBib;
    s.LibraryChanged = FMedienBib->Changed();
    s.LibraryCount = FMedienBib->Count();
    s.UpdateStatus = FMedienBib->UpdateStatus();
    // False when no settings file exists.
    s.SearchSettings = FSettings && library::IsSearchSettings(FSettings->Values.SearchSettings);
    // The library row is bounds-checked here before AudioListe is called; -1 or a row past the end
    // gives null.
    const library::TAudioFile* lib = librarySelected >= 0 && librarySelected < s.LibraryCount
                                         ? FMedienBib->AudioListe(librarySelected)
                                         : nullptr;
    s.SelectedLibraryIsFile = lib && lib->IsFile();

    const audio::TPlayer& p = *pl.Player();
    s.HeadsetStatus = p.HeadsetPlayerStatus();
    const auto headset = p.HeadsetAudioFile();
    s.HeadsetIsFile = headset && headset->isFile();
    // This checks the core's own effects player, not p, which is the playlist's player.
    s.EffectsPlaying = FPlayer->MainPlayerStatus() == audio::psPlay;
    // A negative index means there is no recording device.
    s.RecordingDeviceExists = FSoundcardsR->StandardDeviceIndex() >= 0;
    s.Echo = p.MicrophoneFxEcho();
    s.Hall = p.MicrophoneFxHall();
    s.EffectCount = FEffekte->Count();
    s.LastEffectIndex = FEffekte->LastIndex();
    s.Ansagen = FAnsagen->Enabled();
    return s;
}

playlist::TPlaybackCommandStates TProgramCore::PlaybackCommandStates() const
{
    // Both selections are -1, so the selection-dependent fields describe "nothing selected".
    return playlist::PlaybackCommandStates(PlaybackStateOf(State(-1, -1)));
}

bool TProgramCore::PlaylistFolderExists(int row) const
{
    return FolderExists(FPlayList->Playlist(row));
}

bool TProgramCore::LibraryFolderExists(int row) const
{
    return FolderExists(row >= 0 && row < FMedienBib->Count() ? FMedienBib->AudioListe(row) : nullptr);
}

TTitleLineInput TProgramCore::TitleLine() const
{
    TTitleLineInput in;
    const playlist::TPlaylist& pl = *FPlayList;
    in.Count = pl.Count();
    in.CurrentIndex = pl.PlayingIndex1();
    in.Status = pl.Status();
    // When no entry exists at the playing index, HasEntry stays false and the entry and position
    // keep their defaults.
    if (const library::TAudioFile* f = pl.Playlist(in.CurrentIndex)) {
        in.HasEntry = true;
        in.Entry = TitleEntryOf(*f);
        in.PositionSeconds = pl.PlayingTime();
    }
    return in;
}

// Copies both the stream fields and the file fields; which of them is shown is decided by IsRadio.
TTitleEntry TitleEntryOf(const library::TAudioFile& f)
{
    TTitleEntry e;
    e.IsRadio = f.IsUrl();
    e.StationName = f.UrlName();
    e.Artist = f.Artist();
    e.Title = f.Titel();
    e.Album = f.Album();
    e.Year = f.Year();
    e.FilePath = f.Pfad();
    e.LengthSeconds = f.Dauer();
    return e;
}

QString EntryName(const library::TAudioFile& file)
{
    // Builds the name from the same fields as the title line, so the two always agree.
    return TitleNameText(TitleEntryOf(file));
}

} // namespace sonavo::app
