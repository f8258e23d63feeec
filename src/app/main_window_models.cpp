// The main window's long-lived objects and the commands that drive them: playback, pre-listening on
// the headset, the playlist files, and what the window reads back for its texts and menus.
#include "list_selector.h"
#include "main_window.h"

#include "audio/player.h"
#include "audio/soundcards.h"
#include "audiofile.h"
#include "medienbib.h"
#include "platform/volume_watcher.h"
#include "playlist.h"
#include "playlistcontroller.h"
#include "searchtool.h"
#include "settings/settings_file.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace sonavo::app {

namespace {

// Saving offers the three playlist types, and PlaylistSpeichernUnter adds .m3u to a name without a
// suffix. Opening also offers every file.
const QString kPlaylistSaveFilter = QStringLiteral("Playlist-Dateien (*.m3u *.m3u8 *.txt)");
const QString kPlaylistOpenFilter =
    QStringLiteral("Playlist-Dateien (*.m3u *.m3u8 *.txt);;Alle Dateien (*.*)");

// Converts to UTF-8 for the std::string fields of the audio layer. PlayHeadset compares headset
// paths in this same encoding.
std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

audio::PlayerEntry ToPlayerEntry(const library::TAudioFile& f)
{
    audio::PlayerEntry e;
    // A URL is tested before a file, so an entry that is neither becomes Undef. The text fields
    // are copied one by one as UTF-8.
    e.type = f.IsUrl()    ? audio::PlayerEntry::Type::Url
             : f.IsFile() ? audio::PlayerEntry::Type::File
                          : audio::PlayerEntry::Type::Undef;
    e.path = Utf8(f.Pfad());
    e.urlName = Utf8(f.UrlName());
    e.artist = Utf8(f.Artist());
    e.title = Utf8(f.Titel());
    e.album = Utf8(f.Album());
    e.year = Utf8(f.Year());
    return e;
}

// Returns false for null, for entries that are not files, and when the entry's folder is not a
// directory.
bool FolderExists(const library::TAudioFile* f)
{
    return f && f->IsFile() && QFileInfo(f->Ordner()).isDir();
}

} // namespace

// ---- creation ----

void TForm1_SNV::CreateObjects(audio::engine::Engine& engine)
{
    // Device lists first: the players start on their standard devices.
    const audio::TSendMessage soundcardsMessage = [this](unsigned, int wParam, int) {
        // Both device lists share this callback, and wParam tells OnSoundcardsMessage which menus
        // to rebuild.
        OnSoundcardsMessage(wParam);
    };
    FSoundcardsP = std::make_unique<audio::TSoundcards>(soundcardsMessage, false, engine);
    FSoundcardsP->Id = 1;
    FSoundcardsR = std::make_unique<audio::TSoundcards>(soundcardsMessage, true, engine);
    FSoundcardsR->Id = 2;
    FSoundcardsP->LoadSoundcards(false);
    FSoundcardsR->LoadSoundcards(false);
    // The standard devices are read after both lists are loaded. Each one is passed twice to the
    // players, in the first two device arguments.
    const auto playback = static_cast<uint32_t>(FSoundcardsP->GetStandardDevice());
    const auto recording = static_cast<uint32_t>(FSoundcardsR->GetStandardDevice());
    const std::string plugins = Utf8(FProgramFolder + QStringLiteral("Plugins/"));

    // failure keeps only the first initialisation error, which is shown once the event loop runs.
    QString failure;
    FPlayer = std::make_unique<audio::TPlayer>(engine);
    // The end of an effect is reported on the engine's thread; the stop runs on the main thread.
    if (!FPlayer->InitBassEngine(
            playback, playback, recording, 0,
            [this](audio::TPlayerStatus s) {
                // The status is copied into a queued call, so OnMainPlayerStatus runs in the
                // window's thread and not in the thread that reported it.
                QMetaObject::invokeMethod(
                    this, [this, s] { OnMainPlayerStatus(s); }, Qt::QueuedConnection);
            },
            {}, plugins))
        failure = QString::fromStdString(FPlayer->VersionMessage());

    FPlayList = std::make_unique<playlist::TPlaylist>(&engine);
    FPlaylistController = std::make_unique<playlist::TPlaylistController>(*FPlayList, FPlayer.get());
    // The playlist sets up its own player with the controller's status handler. That player's
    // version message is kept only if no earlier failure was stored.
    if (!FPlayList->InitAndSetPlayer(playback, playback, recording, FPlaylistController->StatusHandler(),
                                     QString::fromStdString(plugins)) &&
        failure.isEmpty())
        failure = QString::fromStdString(FPlayList->Player()->VersionMessage());

    FMedienBib = std::make_unique<library::TMedienBib>();
    // The playlist gets a pointer to the library; the window keeps owning the library object.
    FPlayList->SetMedienBib(FMedienBib.get());
    FVolumeWatcher = new platform::VolumeWatcher(this);
    // Only added volumes call OnVolumeArrived; lists with nothing added, including pure removals,
    // cause no action.
    connect(FVolumeWatcher, &platform::VolumeWatcher::volumesChanged, this,
            [this](const QList<platform::Volume>& added, const QList<platform::Volume>&) {
                if (!added.isEmpty()) OnVolumeArrived();
            });
    FVolumeWatcher->start();

    TCloseActions close;
    // Bundles what closing needs: saving the playlist, stopping both players, aborting library
    // work, saving the library if changed, and naming its file.
    close.SavePlaylist = [this] { return PlaylistSpeichern(); };
    close.StopPlayback = [this] {
        FPlayList->Stop();
        FPlayer->Stop(false, false);
    };
    close.AbortLibraryJob = [this] {
        // The folder queue is emptied before the search is broken off, so a late end message
        // cannot start another folder.
        FMedienBib->ST_Ordnerlist.clear();
        if (ST_MedienBib) ST_MedienBib->Break();
        TimerSuche.stop();
        FMedienBib->Abort();
    };
    close.SaveLibrary = [this] { return LoadSaveMedienBib(false); };
    close.LibraryFilename = [this] { return FMedienBib->BibFilename; };
    FCloseActions = std::move(close);

    // Both volumes start from the sliders' current values, so the audio matches what the window
    // shows.
    FPlayList->SetVolume(Tb_Playlist->value());
    FPlayList->Player()->SetHeadsetVolume(Tb_Headset->value());

    TWindowSources sources;
    sources.State = [this] { return ModelState(); };
    sources.TitleLine = [this] { return ModelTitleLine(); };
    sources.PlaylistSeconds = [this] { return FPlayList->PlaylistDauer(); };
    // These supply the selectors' row texts, and an invalid index gives an empty string in both.
    // The library one checks its own bounds.
    sources.PlaylistRow = [this](int i) {
        const library::TAudioFile* f = FPlayList->Playlist(i);
        return f ? f->AudioDataString() : QString();
    };
    sources.LibraryRow = [this](int i) {
        return i >= 0 && i < FMedienBib->Count() ? FMedienBib->AudioListe(i)->AudioDataString() : QString();
    };
    FSources = std::move(sources);

    // The error box opens through a queued call, after CreateObjects has returned and the event
    // loop runs.
    if (!failure.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, failure] { Message(QMessageBox::Critical, failure); }, Qt::QueuedConnection);
}

TCommandState TForm1_SNV::ModelState() const
{
    // Builds a snapshot from which the menus and texts are worked out; nothing here changes the
    // models.
    TCommandState s;
    const playlist::TPlaylist& pl = *FPlayList;
    s.PlaylistCount = pl.Count();
    s.CurrentIndex = pl.PlayingIndex1();
    s.PlaylistStatus = pl.Status();
    s.PlaylistChanged = pl.Changed();
    const library::TAudioFile* current = pl.Playlist(s.CurrentIndex);
    s.CurrentIsFile = current && current->IsFile();
    // A null entry from an invalid selection counts as neither a file nor an existing folder.
    const library::TAudioFile* selected = pl.Playlist(CB_Playlist->SelectedIndex());
    s.SelectedPlaylistIsFile = selected && selected->IsFile();
    s.SelectedPlaylistFolderExists = FolderExists(selected);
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
    const int libRow = CB_MedienBib->SelectedIndex();
    // The library row is bounds-checked here, and AudioListe is only called with a valid row.
    const library::TAudioFile* lib =
        libRow >= 0 && libRow < s.LibraryCount ? FMedienBib->AudioListe(libRow) : nullptr;
    s.SelectedLibraryIsFile = lib && lib->IsFile();
    s.SelectedLibraryFolderExists = FolderExists(lib);

    const audio::TPlayer& p = *pl.Player();
    s.HeadsetStatus = p.HeadsetPlayerStatus();
    const auto headset = p.HeadsetAudioFile();
    s.HeadsetIsFile = headset && headset->isFile();
    // Effects state comes from FPlayer, while the headset state comes from the playlist's own
    // player.
    s.EffectsPlaying = FPlayer->MainPlayerStatus() == audio::psPlay;
    // A recording device counts as present when the standard recording index is 0 or more.
    s.RecordingDeviceExists = FSoundcardsR->StandardDeviceIndex() >= 0;
    s.Echo = p.MicrophoneFxEcho();
    s.Hall = p.MicrophoneFxHall();
    return s;
}

TTitleLineInput TForm1_SNV::ModelTitleLine() const
{
    TTitleLineInput in;
    const playlist::TPlaylist& pl = *FPlayList;
    in.Count = pl.Count();
    in.CurrentIndex = pl.PlayingIndex1();
    in.Status = pl.Status();
    // Without a current entry, HasEntry stays false and the entry fields and position keep their
    // defaults.
    if (const library::TAudioFile* f = pl.Playlist(in.CurrentIndex)) {
        in.HasEntry = true;
        in.Entry.IsRadio = f->IsUrl();
        in.Entry.StationName = f->UrlName();
        in.Entry.Artist = f->Artist();
        in.Entry.Title = f->Titel();
        in.Entry.Album = f->Album();
        in.Entry.Year = f->Year();
        in.Entry.FilePath = f->Pfad();
        in.Entry.LengthSeconds = f->Dauer();
        in.PositionSeconds = pl.PlayingTime();
    }
    return in;
}

// ---- commands ----

void TForm1_SNV::ConnectModelCommands()
{
    using Controller = playlist::TPlaylistController;
    // Pairs the end of an action name with a controller method that takes no arguments.
    struct TCommand
    {
        const char* Name;
        void (Controller::*Run)();
    };
    static const TCommand playback[] = {
        {"PlayPause", &Controller::PlayPause},
        {"NeuStarten", &Controller::Restart},
        {"Stop", &Controller::Stop},
        {"StopHeadset", &Controller::StopHeadset},
        {"AllesStoppen", &Controller::StopAll},
        {"Weiter", &Controller::Next},
        {"Zurueck", &Controller::Previous},
        {"Vorspulen", &Controller::Forward},
        {"Rueckspulen", &Controller::Rewind},
    };
    // Each of the nine commands is looked up under three prefixes, so up to 27 actions share the
    // nine methods. A missing action is skipped.
    for (const char* prefix : {"MM_S_", "PM_S_", "PM_Cti_S_"}) {
        for (const TCommand& c : playback) {
            if (QAction* a = Action(QString::fromLatin1(prefix) + QString::fromLatin1(c.Name))) {
                // The member pointer is captured by value and called on the current controller
                // when the action fires. The title and menus are refreshed afterwards.
                connect(a, &QAction::triggered, this, [this, run = c.Run] {
                    (FPlaylistController.get()->*run)();
                    AfterPlaybackCommand();
                });
            }
        }
    }
    // Both controller signals only refresh the title label.
    connect(FPlaylistController.get(), &Controller::StatusReceived, this,
            &TForm1_SNV::PlayingLblTitelAnzeigen);
    connect(FPlaylistController.get(), &Controller::TitleRefresh, this, &TForm1_SNV::PlayingLblTitelAnzeigen);

    // The switches of the settings menu flip the model; the check marks follow from ApplyMenuStates.
    const std::pair<const char*, std::function<void()>> toggles[] = {
        {"MM_E_Zufall", [this] { FPlayList->SetPlayingRandom(!FPlayList->PlayingRandom()); }},
        {"MM_E_Endlos", [this] { FPlayList->SetPlayingShuffle(!FPlayList->PlayingShuffle()); }},
        {"MM_E_StopAfterTitle", [this] { FPlayList->SetStopAfterTitle(!FPlayList->StopAfterTitle()); }},
        {"MM_E_Slidemodus",
         [this] { FPlayList->Player()->SetSlidemodus(!FPlayList->Player()->Slidemodus()); }},
        {"MM_E_SavePlayingTime", [this] { FPlayList->SavePlayingTime = !FPlayList->SavePlayingTime; }},
        {"MM_E_AutoLoadPlaylist", [this] { FPlayList->AutoLoadPlaylist = !FPlayList->AutoLoadPlaylist; }},
        {"MM_Mik_Echo", [this] { FPlayList->SetMicrophoneFxEcho(!FPlayList->MicrophoneFxEcho()); }},
        {"MM_Mik_Hall", [this] { FPlayList->SetMicrophoneFxHall(!FPlayList->MicrophoneFxHall()); }},
    };
    // The two library flags share one lambda, and whether the name contains "Load" chooses which
    // flag it flips.
    for (const char* name : {"MM_E_AutoLoadMedienBib", "MM_E_AutoSaveMedienBib"}) {
        const bool load = QByteArray(name).contains("Load");
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, load] {
            bool& flag = load ? FMedienBib->AutoLoadMedienBib : FMedienBib->AutoSaveMedienBib;
            flag = !flag;
            ApplyMenuStates();
        });
    }
    for (const auto& [name, flip] : toggles) {
        // The init-capture copies each std::function into its lambda, so it keeps working after
        // the local toggles array is gone.
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, flip = flip] {
            flip();
            ApplyMenuStates();
            StatusBarAktualisieren();
        });
    }

    // The microphone box (also ticked by its menu items and by AltGr) switches the path.
    connect(this, &TForm1_SNV::MicrophoneSwitched, this, [this](bool on) {
        // The microphone path is switched with the value 100, and the status bar then shows the
        // new state.
        FPlayList->Microphone(on, 100);
        StatusBarAktualisieren();
    });
    connect(this, &TForm1_SNV::VolumeChanged, this, [this](int path, int value) {
        // Path 1 sets the playlist volume, and any other path sets the headset volume.
        if (path == 1)
            FPlayList->SetVolume(value);
        else
            FPlayList->Player()->SetHeadsetVolume(value);
    });

    // Playlist selector: play from the selected entry, pre-listen on the headset.
    connect(Action(QStringLiteral("PM_PL_HierAbspielen")), &QAction::triggered, this,
            &TForm1_SNV::PlayFromHere);
    // A double click plays from the selected row, just like the menu command.
    connect(CB_Playlist, &QAbstractItemView::doubleClicked, this, &TForm1_SNV::PlayFromHere);
    connect(Action(QStringLiteral("PM_PL_PlayHeadset")), &QAction::triggered, this,
            [this] { PlayHeadset(FPlayList->Playlist(CB_Playlist->SelectedIndex())); });
    connect(Action(QStringLiteral("PM_MB_PlayHeadset")), &QAction::triggered, this, [this] {
        const int row = CB_MedienBib->SelectedIndex();
        // An invalid library row passes null, which PlayHeadset ignores.
        PlayHeadset(row >= 0 && row < FMedienBib->Count() ? FMedienBib->AudioListe(row) : nullptr);
    });
    for (const char* prefix : {"PM_PL_", "PM_MB_"}) {
        const QString p = QString::fromLatin1(prefix);
        // For both selectors the headset commands act on the playlist's player: stop, or move
        // HeadsetTime forward or back by 3.0.
        connect(Action(p + QStringLiteral("StopHeadset")), &QAction::triggered, this, [this] {
            FPlayList->Player()->Stop(true, false);
            ApplyMenuStates();
        });
        connect(Action(p + QStringLiteral("HeadsetVorspulen")), &QAction::triggered, this,
                [this] { FPlayList->Player()->SetHeadsetTime(FPlayList->Player()->HeadsetTime() + 3.0); });
        connect(Action(p + QStringLiteral("HeadsetRueckspulen")), &QAction::triggered, this,
                [this] { FPlayList->Player()->SetHeadsetTime(FPlayList->Player()->HeadsetTime() - 3.0); });
    }

    connect(this, &TForm1_SNV::DeviceChosen, this, &TForm1_SNV::ChooseDevice);
    connect(Action(QStringLiteral("MM_E_Standardeinstellungen")), &QAction::triggered, this,
            &TForm1_SNV::StandardeinstellungenWiederherstellen);
    ConnectLibraryCommands();

    // Playlist files
    connect(Action(QStringLiteral("MM_PL_Neu")), &QAction::triggered, this, &TForm1_SNV::NeuePlaylist);
    connect(Action(QStringLiteral("MM_PL_Speichern")), &QAction::triggered, this,
            [this] { PlaylistSpeichern(); });
    connect(Action(QStringLiteral("MM_PL_SpeichernUnter")), &QAction::triggered, this,
            [this] { PlaylistSpeichernUnter(); });
    // Laden replaces the current playlist and Laden2 appends to it. Both dialogs start in
    // PlaylistFolder().
    connect(Action(QStringLiteral("MM_PL_Laden")), &QAction::triggered, this, [this] {
        const QString name =
            Dialogs.OpenFile(QStringLiteral("Lade Playlist (aktuelle Playlist wird geleert)"),
                             kPlaylistOpenFilter, PlaylistFolder());
        if (!name.isEmpty()) PlaylistLaden(name);
    });
    connect(Action(QStringLiteral("MM_PL_Laden2")), &QAction::triggered, this, [this] {
        const QString name = Dialogs.OpenFile(QStringLiteral("Lade Playlist (an aktuelle Playlist anhängen)"),
                                              kPlaylistOpenFilter, PlaylistFolder());
        if (!name.isEmpty()) PlaylistAnhaengen(name);
    });
}

void TForm1_SNV::AfterPlaybackCommand()
{
    // After any playback command the title line and menu states are brought up to date.
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
}

void TForm1_SNV::OnMainPlayerStatus(int playerStatus)
{
    // Only the end of a file stops the effects player; other statuses are ignored, and so is every
    // status once FPlayer is gone.
    if (playerStatus == audio::psEndFile && FPlayer) FPlayer->Stop(false, false);
}

void TForm1_SNV::PlayFromHere()
{
    const int row = CB_Playlist->SelectedIndex();
    if (row < 0 || row >= FPlayList->Count()) return;
    // An explicit entry: random play would pick another one.
    const bool random = FPlayList->PlayingRandom();
    FPlayList->SetPlayingRandom(false);
    // If the selected row cannot be played, playback moves on with PlayNext.
    if (!FPlayList->Play(row, true, 0, false)) FPlayList->PlayNext(true);
    FPlayList->SetPlayingRandom(random);
    AfterPlaybackCommand();
}

void TForm1_SNV::PlayHeadset(const library::TAudioFile* file)
{
    if (!file) return;
    audio::TPlayer& p = *FPlayList->Player();
    const auto current = p.HeadsetAudioFile();
    // When the same path is playing or paused, the command switches between pause and resume.
    // Otherwise the file starts on the headset.
    if (current && current->path == Utf8(file->Pfad()) &&
        (p.HeadsetPlayerStatus() == audio::psPlay || p.HeadsetPlayerStatus() == audio::psPause)) {
        if (p.HeadsetPlayerStatus() == audio::psPlay)
            p.Pause(true);
        else
            p.Resume(true);
    } else if (!p.Play(ToPlayerEntry(*file), true, true, 0, false)) {
        // A failed start names the entry, with station wording for URLs and file wording
        // otherwise.
        Message(QMessageBox::Critical,
                (file->IsUrl() ? QStringLiteral("Der Radiosender \"%1\" konnte nicht abgespielt werden!")
                               : QStringLiteral("Die Audiodatei \"%1\" konnte nicht abgespielt werden!"))
                    .arg(file->Pfad()));
    }
    ApplyMenuStates();
}

// ---- playlist files ----

QMessageBox::StandardButton TForm1_SNV::Message(QMessageBox::Icon icon, const QString& text,
                                                QMessageBox::StandardButtons buttons)
{
    // The focused widget is held in a QPointer, so focus is restored after the dialog only if that
    // widget still exists.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const QMessageBox::StandardButton answer = Dialogs.Message(icon, text, buttons);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
    return answer;
}

QString TForm1_SNV::PlaylistFolder() const
{
    // No file yet gives the program folder, and a name ending in a slash is already a folder.
    // Otherwise the file's folder is used, so "/m/list.m3u" gives "/m/".
    if (FPlaylistFilename.isEmpty()) return FProgramFolder;
    if (FPlaylistFilename.endsWith(QLatin1Char('/'))) return FPlaylistFilename;
    return QFileInfo(FPlaylistFilename).path() + QLatin1Char('/');
}

bool TForm1_SNV::PlaylistSpeichern()
{
    // A new playlist that was never saved goes through the save-as dialog.
    if (FNeuePlaylistS) return PlaylistSpeichernUnter();
    QString error;
    if (FPlayList->SaveToFile(FPlaylistFilename, &error)) {
        StatusBarAktualisieren();
        return true;
    }
    // A detailed error from the playlist, when there is one, is shown before the general message
    // with the file name.
    if (!error.isEmpty()) Message(QMessageBox::Critical, error);
    Message(QMessageBox::Critical,
            QStringLiteral("Die Playlist \"%1\" konnte nicht gespeichert werden!").arg(FPlaylistFilename));
    return false;
}

bool TForm1_SNV::PlaylistSpeichernUnter()
{
    // An empty name, or one ending in a slash, is only a folder, so the dialog starts there;
    // otherwise it starts at the current file.
    const QString start = FPlaylistFilename.endsWith(QLatin1Char('/')) || FPlaylistFilename.isEmpty()
                              ? PlaylistFolder()
                              : FPlaylistFilename;
    QString name = Dialogs.SaveFile(QStringLiteral("Speichere Playlist"), kPlaylistSaveFilter, start);
    if (name.isEmpty()) return false;
    // A name without a suffix gets .m3u, so "abend" becomes "abend.m3u".
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".m3u");
    QString error;
    if (!FPlayList->SaveToFile(name, &error)) {
        if (!error.isEmpty()) Message(QMessageBox::Critical, error);
        Message(QMessageBox::Critical,
                QStringLiteral("Die Playlist \"%1\" konnte nicht gespeichert werden!").arg(name));
        return false;
    }
    // The name, history and new-playlist flag change only after the file was written.
    SetPlaylistFilename(name);
    AddPlaylistHistory(name);
    FNeuePlaylistS = false;
    StatusBarAktualisieren();
    return true;
}

bool TForm1_SNV::AskSavePlaylistChanges()
{
    // Returns true when it is fine to go on: there are no changes, Yes was chosen and the save
    // worked, or No was chosen. Cancel, or closing the box, gives false.
    if (!FPlayList->Changed()) return true;
    switch (Message(QMessageBox::Question, QStringLiteral("Änderungen an der Playlist speichern?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return PlaylistSpeichern();
    case QMessageBox::No:
        // Declining clears the new-playlist flag, so a later PlaylistSpeichern writes straight to
        // FPlaylistFilename.
        FNeuePlaylistS = false;
        return true;
    default:
        return false;
    }
}

void TForm1_SNV::AfterPlaylistLoaded(int selectRow)
{
    // An empty playlist gets no selection; otherwise selectRow is selected.
    CB_Playlist->Refill(FPlayList->Count(), FSources.PlaylistRow, FPlayList->Count() > 0 ? selectRow : -1);
    MbPlLblStatusAnzeigen(false);
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
    StatusBarAktualisieren();
}

bool TForm1_SNV::PlaylistLaden(const QString& filename)
{
    if (!QFileInfo::exists(filename)) {
        Message(QMessageBox::Critical,
                QStringLiteral("Die Playlist-Datei \"%1\" existiert nicht!").arg(filename));
        return false;
    }
    // Unsaved changes are handled before playback stops and the list is replaced. A cancel leaves
    // everything as it was.
    if (!AskSavePlaylistChanges()) return false;
    FPlayList->Stop();
    SetTextIfDifferent(Lbl_PlaylistStatus, QStringLiteral("Lade Playlist..."));
    const bool ok = FPlayList->LoadFromFile(filename) == playlist::TPlaylistLoadResult::Ok;
    // A failed load keeps what it read; the view shows the list as it is.
    AfterPlaylistLoaded(0);
    if (!ok) {
        Message(QMessageBox::Critical,
                QStringLiteral("Die Playlist \"%1\" konnte nicht geladen werden!").arg(filename));
        return false;
    }
    // The flag, file name and history change only on success, after the view was already
    // refreshed.
    FNeuePlaylistS = false;
    SetPlaylistFilename(filename);
    AddPlaylistHistory(filename);
    CB_Playlist->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TForm1_SNV::PlaylistAnhaengen(const QString& filename)
{
    SetTextIfDifferent(Lbl_PlaylistStatus, QStringLiteral("Lade Playlist..."));
    // A playlist only for reading: no player, and the station lists of the program's playlist.
    playlist::TPlaylist read(nullptr);
    read.SetMedienBib(FMedienBib.get());
    read.SetStationNameLookup(FPlayList->StationNameLookup());
    // The file is read into a separate playlist, so a failure leaves the program's playlist
    // unchanged.
    if (read.LoadFromFile(filename) != playlist::TPlaylistLoadResult::Ok) {
        MbPlLblStatusAnzeigen(false);
        Message(QMessageBox::Critical,
                QStringLiteral("Die Playlist \"%1\" konnte nicht geladen werden!").arg(filename));
        return false;
    }
    const int firstNew = FPlayList->Count();
    const bool hadSelection = CB_Playlist->SelectedIndex() >= 0;
    // Each entry is copied, so the program's playlist keeps its own objects after read is
    // destroyed on return.
    for (const auto& entry : read.GetPlaylistListe())
        FPlayList->Add(std::make_unique<library::TAudioFile>(*entry));
    int row = firstNew;
    // With no selection before, row 0 becomes the current title and the selection. Otherwise the
    // first appended row is selected, so 4 entries plus 3 new ones give row 4.
    if (!hadSelection && FPlayList->Count() > 0) {
        row = 0;
        FPlayList->SetPlayingIndex1(0);
        FPlayList->SetPlayingIndex2(-1);
    }
    // The min keeps the row inside the list when the file added nothing, so 4 entries and row 4
    // give row 3.
    AfterPlaylistLoaded(std::min(row, FPlayList->Count() - 1));
    CB_Playlist->setFocus(Qt::OtherFocusReason);
    return true;
}

void TForm1_SNV::NeuePlaylist()
{
    // Unsaved changes are handled first, and a cancel keeps the current playlist.
    if (!AskSavePlaylistChanges()) return;
    FPlayList->Stop();
    FNeuePlaylistS = true;
    FPlayList->Clear();
    // The emptied list is marked unchanged but new, so no save question follows and the next save
    // opens the save-as dialog.
    FPlayList->SetChanged(false);
    // The default name sits in the current playlist folder, so "/m/" gives "/m/NeuePlaylist.m3u".
    SetPlaylistFilename(PlaylistFolder() + QStringLiteral("NeuePlaylist.m3u"));
    AfterPlaylistLoaded(-1);
    CB_Playlist->setFocus(Qt::OtherFocusReason);
}

} // namespace sonavo::app
