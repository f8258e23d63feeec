/*
 * Connects the playback menu items to the core's playlist controller, playlist, player and
 * announcements. Transport commands come from a table of member pointers applied to the main menu,
 * context menu and tray item sets, while the switches flip model flags and then call NotifyChanged
 * so the window re-reads them. Headset commands play, pause, stop and wind the player's headset
 * output and speak a confirmation. Device menus are rebuilt from the playback and recording
 * soundcard lists when the core reports a change, and a chosen menu position is mapped back to a
 * device number for the playlist.
 */
#include "commands/playback_commands.h"

#include "commands/window_context.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "window_texts.h"

#include "speech/ansagen.h"

#include "audio/player.h"
#include "audio/soundcards.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "playlist/playlist.h"
#include "playlist/playlistcontroller.h"
#include "playlist/playlistedit.h"

#include <QAction>

#include <functional>

namespace sonavo::app {

namespace {

// UTF-8 std::string, the form the PlayerEntry fields use; PlayHeadset compares paths in this form.
std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// The type is Url when IsUrl() holds, otherwise File when IsFile() holds, otherwise Undef.
audio::PlayerEntry ToPlayerEntry(const library::TAudioFile& f)
{
    audio::PlayerEntry e;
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

} // namespace

TPlaybackCommands::TPlaybackCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                     QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    ConnectSteuerung();
    ConnectSwitches();
    ConnectHeadset();
    connect(&FCore, &TProgramCore::SoundcardsChanged, this, &TPlaybackCommands::OnSoundcardsMessage);
    // An effect that ended frees its output.
    connect(&FCore, &TProgramCore::EffectsPlayerStatus, this, [this](int status) {
        if (status == audio::psEndFile) FCore.EffectsPlayer().Stop(false, false);
    });
}

void TPlaybackCommands::ConnectSteuerung()
{
    using Controller = playlist::TPlaylistController;
    // Pairs a member pointer into TSteuerungItems with a controller member function, so one loop
    // wires the same nine commands for every item set.
    struct TCommand
    {
        QAction* TSteuerungItems::*Item;
        void (Controller::*Run)();
    };
    using S = TSteuerungItems;
    // Member pointers hold no object, so the table is built once and serves every item set and
    // every instance.
    static const TCommand commands[] = {
        {&S::PlayPause, &Controller::PlayPause},
        {&S::NeuStarten, &Controller::Restart},
        {&S::Stop, &Controller::Stop},
        {&S::StopHeadset, &Controller::StopHeadset},
        {&S::AllesStoppen, &Controller::StopAll},
        {&S::Weiter, &Controller::Next},
        {&S::Zurueck, &Controller::Previous},
        {&S::Vorspulen, &Controller::Forward},
        {&S::Rueckspulen, &Controller::Rewind},
    };
    // The controller says "changed" after each; the window follows that signal.
    for (const TSteuerungItems* items : {&FMenus.MM_S, &FMenus.PM_S, &FMenus.PM_Cti_S})
        for (const TCommand& c : commands)
            if (QAction* a = items->*c.Item)
                connect(a, &QAction::triggered, this, [this, run = c.Run] { (FCore.Controller().*run)(); });
    // Winding changes only the position, which the title line does not read by itself.
    for (const TSteuerungItems* items : {&FMenus.MM_S, &FMenus.PM_S, &FMenus.PM_Cti_S}) {
        // A null item in a set is skipped. Winding gets this second connection after the
        // controller's, and Qt calls slots in connection order, so the position is read after
        // Forward or Rewind has run.
        for (QAction* a : {items->Vorspulen, items->Rueckspulen})
            if (a)
                connect(a, &QAction::triggered, this, [this] {
                    const playlist::TPlaylist& pl = FCore.PlayList();
                    // No entry at the playing index means nothing is playing, so nothing is said.
                    if (!pl.Playlist(pl.PlayingIndex1())) return;
                    SayPosition(speech::TBestaetigung::Position, pl.PlayingTime());
                });
        if (items->StopHeadset)
            connect(items->StopHeadset, &QAction::triggered, this, [this] {
                FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::HeadsetGestoppt));
            });
    }
}

void TPlaybackCommands::SayPosition(speech::TBestaetigung what, double seconds)
{
    // Rounded to whole seconds: 82.6 becomes 83 before DauerToString.
    FCore.Ansagen().Ansage(speech::Bestaetigung(what, library::DauerToString(qint64(seconds + 0.5))));
}

void TPlaybackCommands::ConnectSwitches()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    library::TMedienBib& bib = FCore.MedienBib();
    // The switches flip the model; the check marks follow from the enabling rules.
    const std::pair<QAction*, std::function<void()>> toggles[] = {
        {FMenus.MM_E_Zufall, [&pl] { pl.SetPlayingRandom(!pl.PlayingRandom()); }},
        {FMenus.MM_E_Endlos, [&pl] { pl.SetPlayingShuffle(!pl.PlayingShuffle()); }},
        {FMenus.MM_E_StopAfterTitle, [&pl] { pl.SetStopAfterTitle(!pl.StopAfterTitle()); }},
        {FMenus.MM_E_Slidemodus, [&pl] { pl.Player()->SetSlidemodus(!pl.Player()->Slidemodus()); }},
        {FMenus.MM_E_SavePlayingTime, [&pl] { pl.SavePlayingTime = !pl.SavePlayingTime; }},
        {FMenus.MM_E_AutoLoadPlaylist, [&pl] { pl.AutoLoadPlaylist = !pl.AutoLoadPlaylist; }},
        {FMenus.MM_Mik_Echo, [&pl] { pl.SetMicrophoneFxEcho(!pl.MicrophoneFxEcho()); }},
        {FMenus.MM_Mik_Hall, [&pl] { pl.SetMicrophoneFxHall(!pl.MicrophoneFxHall()); }},
        {FMenus.MM_E_AutoLoadMedienBib, [&bib] { bib.AutoLoadMedienBib = !bib.AutoLoadMedienBib; }},
        {FMenus.MM_E_AutoSaveMedienBib, [&bib] { bib.AutoSaveMedienBib = !bib.AutoSaveMedienBib; }},
    };
    // Each std::function is copied into its connection, since the toggles array ends with this
    // method.
    for (const auto& [action, flip] : toggles) {
        connect(action, &QAction::triggered, this, [this, flip = flip] {
            flip();
            // After every flip, so the check marks and enabled states follow the new model values.
            FCore.NotifyChanged();
        });
    }
}

void TPlaybackCommands::ConnectHeadset()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    // The menu item and a double click both run PlayFromHere, which reads the current selection.
    connect(FMenus.PM_PL_HierAbspielen, &QAction::triggered, this, &TPlaybackCommands::PlayFromHere);
    connect(&FWindow.PlaylistSelector(), &QAbstractItemView::doubleClicked, this,
            &TPlaybackCommands::PlayFromHere);
    connect(FMenus.PM_PL_PlayHeadset, &QAction::triggered, this,
            [this, &pl] { PlayHeadset(pl.Playlist(FWindow.PlaylistSelector().SelectedIndex())); });
    connect(FMenus.PM_MB_PlayHeadset, &QAction::triggered, this, [this] {
        const library::TMedienBib& bib = FCore.MedienBib();
        const int row = FWindow.LibrarySelector().SelectedIndex();
        // The library row is checked here; an out-of-range row passes nullptr.
        PlayHeadset(row >= 0 && row < bib.Count() ? bib.AudioListe(row) : nullptr);
    });
    for (QAction* stop : {FMenus.PM_PL_StopHeadset, FMenus.PM_MB_StopHeadset})
        connect(stop, &QAction::triggered, this, [this, &pl] {
            // The same handler serves the playlist and library context menus.
            pl.Player()->Stop(true, false);
            FCore.NotifyChanged();
            FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::HeadsetGestoppt));
        });
    // The spoken position is read back from the player after the set, not taken from the sum; at
    // 10 s, forward sets 13.0 and then says whatever HeadsetTime() reports.
    const auto windHeadset = [this, &pl](double delta) {
        pl.Player()->SetHeadsetTime(pl.Player()->HeadsetTime() + delta);
        SayPosition(speech::TBestaetigung::HeadsetPosition, pl.Player()->HeadsetTime());
    };
    for (QAction* forward : {FMenus.PM_PL_HeadsetVorspulen, FMenus.PM_MB_HeadsetVorspulen})
        connect(forward, &QAction::triggered, this, [windHeadset] { windHeadset(3.0); });
    for (QAction* back : {FMenus.PM_PL_HeadsetRueckspulen, FMenus.PM_MB_HeadsetRueckspulen})
        connect(back, &QAction::triggered, this, [windHeadset] { windHeadset(-3.0); });
}

void TPlaybackCommands::OnVolumeChanged(TOutputPath path, int value)
{
    // Playlist sets the main volume; any other path sets the headset volume.
    if (path == TOutputPath::Playlist)
        FCore.PlayList().SetVolume(value);
    else
        FCore.PlayList().Player()->SetHeadsetVolume(value);
}

void TPlaybackCommands::OnMicrophoneSwitched(bool on)
{
    playlist::TPlaylist& pl = FCore.PlayList();
    // At the player's own volume, so that the stored microphone volume holds.
    pl.Microphone(on, pl.Player()->MicrophoneVolume());
    // Turns the box off again if the microphone did not come on.
    FollowMicrophone();
    FCore.NotifyChanged();
}

void TPlaybackCommands::FollowMicrophone()
{
    // A busy or silent microphone stays off: the box and the marks show what it is, not what was
    // asked. Clearing the box switches off once more, which is harmless, and says so.
    if (FWindow.MicrophoneChecked() && !FCore.PlayList().IsMicrophoneOn())
        FWindow.SetMicrophoneChecked(false);
}

void TPlaybackCommands::PlayFromHere()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    const int row = FWindow.PlaylistSelector().SelectedIndex();
    // Row -1 or a row past the end does nothing.
    if (row < 0 || row >= pl.Count()) return;
    playlist::PlayFromHere(pl, row);
    FCore.NotifyChanged();
}

void TPlaybackCommands::PlayHeadset(const library::TAudioFile* file)
{
    if (!file) return;
    audio::TPlayer& p = *FCore.PlayList().Player();
    // The same file toggles only while it is playing or paused: playing pauses, paused resumes
    // (HeadsetWeiter). Any other file or status starts the file anew.
    const auto current = p.HeadsetAudioFile();
    if (current && current->path == Utf8(file->Pfad()) &&
        (p.HeadsetPlayerStatus() == audio::psPlay || p.HeadsetPlayerStatus() == audio::psPause)) {
        using B = speech::TBestaetigung;
        const bool pause = p.HeadsetPlayerStatus() == audio::psPlay;
        if (pause)
            p.Pause(true);
        else
            p.Resume(true);
        FCore.Ansagen().Ansage(speech::Bestaetigung(pause ? B::HeadsetPause : B::HeadsetWeiter));
    } else if (!p.Play(ToPlayerEntry(*file), true, true, 0, false)) {
        FWindow.Message(QMessageBox::Critical, texts::NichtAbspielbar(file->IsUrl(), file->Pfad()));
    } else {
        FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::Vorhoeren, EntryName(*file)));
    }
    // Runs after every path past the null check, the failed start included.
    FCore.NotifyChanged();
}

void TPlaybackCommands::OnSoundcardsMessage(int list)
{
    if (FWindow.Closing()) return;
    const playlist::TPlaylist& pl = FCore.PlayList();
    // Names are taken in list order, so menu position i is list position i, which ChooseDevice
    // relies on.
    const auto names = [](const audio::TSoundcards& devices) {
        QStringList out;
        for (int i = 0; i < devices.Count(); ++i)
            out << QString::fromStdString(devices.GetDevice(i).DeviceInfo.name);
        return out;
    };
    // List 1 rebuilds both the playlist and headset menus from the same playback list; list 2
    // rebuilds the microphone menu from the recording list; any other value changes nothing.
    if (list == 1) {
        const audio::TSoundcards& p = FCore.SoundcardsP();
        const QStringList playback = names(p);
        // GetIndexByDevice turns the stored device number into the list position to mark.
        FWindow.RebuildDeviceMenu(TOutputPath::Playlist, playback, p.GetIndexByDevice(int(pl.MainDevice())));
        FWindow.RebuildDeviceMenu(TOutputPath::Headset, playback,
                                  p.GetIndexByDevice(int(pl.HeadsetDevice())));
    } else if (list == 2) {
        const audio::TSoundcards& r = FCore.SoundcardsR();
        FWindow.RebuildDeviceMenu(TOutputPath::Microphone, names(r),
                                  r.GetIndexByDevice(int(pl.MicrophoneDevice())));
    }
}

void TPlaybackCommands::ChooseDevice(TOutputPath path, int listPosition)
{
    playlist::TPlaylist& pl = FCore.PlayList();
    // The microphone reads the recording list; the playlist and headset read the playback list.
    const audio::TSoundcards& list =
        path == TOutputPath::Microphone ? FCore.SoundcardsR() : FCore.SoundcardsP();
    // Positions outside the current list are ignored.
    if (listPosition < 0 || listPosition >= list.Count()) return;
    // The menu position is turned back into the device number the setters take.
    const auto device = uint32_t(list.GetDevice(listPosition).Device);
    if (path == TOutputPath::Playlist)
        pl.SetMainDevice(device);
    else if (path == TOutputPath::Headset)
        pl.SetHeadsetDevice(device);
    else
        pl.SetMicrophoneDevice(device);
    // A running microphone is switched on again on the new device, which may fail.
    FollowMicrophone();
    FCore.NotifyChanged();
    // The name comes from the same list position as the device just set.
    FCore.Ansagen().Ansage(speech::Bestaetigung(
        speech::TBestaetigung::Geraet, QString::fromStdString(list.GetDevice(listPosition).DeviceInfo.name)));
}

} // namespace sonavo::app
