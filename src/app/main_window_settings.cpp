// The main window and its settings file: what the file gives at start, what the window writes at the
// end, and the two history menus.
#include "list_selector.h"
#include "main_window.h"

#include "audio/player.h"
#include "audio/soundcards.h"
#include "medienbib.h"
#include "playlist.h"
#include "settings/settings_file.h"
#include "splash_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QSlider>

namespace sonavo::app {

// Runs once the playlist exists. It builds FSettings from a copy of the environment with the
// present standard playback and recording devices added, then loads the file. It then pushes the
// file's values into the playlist, window, player and library. The history menus, title label and
// menu states are refreshed last, after the library load.
void TForm1_SNV::LoadIni(const settings::TSettingsEnvironment& environment)
{
    // Without a playlist FSettings is not created here, and the other methods below that test
    // FSettings or FPlayList then return early.
    if (!FPlayList) return;
    // The caller's environment stays as given; only this copy gets the standard devices.
    settings::TSettingsEnvironment env = environment;
    env.StandardPlaybackDevice = FSoundcardsP->GetStandardDevice();
    env.StandardRecordingDevice = FSoundcardsR->GetStandardDevice();
    FSettings = std::make_unique<settings::TSettingsFile>(env);
    settings::TSettingsFile& f = *FSettings;
    // Tested before the file is loaded, so it tells whether a settings file was already on disk at
    // start.
    FIniExistedAtStart = QFileInfo::exists(f.IniFilename());
    // The callback loads the named playlist for the settings file and returns its entry count on
    // success. A parse error is shown to the user; any other failure returns nullopt without a
    // message.
    f.LoadIni(true, [this](const QString& name) -> std::optional<int> {
        const playlist::TPlaylistLoadResult r = FPlayList->LoadFromFile(name);
        if (r == playlist::TPlaylistLoadResult::Ok) return FPlayList->Count();
        if (r == playlist::TPlaylistLoadResult::ParseError)
            Message(QMessageBox::Critical, QStringLiteral("Fehler beim Laden der Playlist!"));
        return std::nullopt;
    });
    FNeuePlaylistS = f.PlaylistStart.NeuePlaylistS;
    SetPlaylistFilename(f.Values.PlaylistFilename);
    // The title list is filled only when a playlist was loaded at start, and the stored position
    // is restored only when the file also asks for a title to be prepared.
    if (f.PlaylistStart.Loaded) {
        FillPlaylistAnzeige();
        if (f.PlaylistStart.PrepareTitle)
            FPlayList->RestorePlayingPosition(f.Values.PlayingIndex1, f.Values.PlayingIndex2,
                                              f.Values.PlayingTime);
    }
    // true also takes the library filename from the file; a restore of defaults passes false.
    ApplySettingsValues(true);

    // A first start has no library file yet: nothing to load, nothing to report.
    if (FMedienBib->AutoLoadMedienBib && !LoadSaveMedienBib(true)) {
        // The splash screen is hidden before the error box appears.
        if (FSplash) FSplash->hide();
        Message(QMessageBox::Critical, QStringLiteral("Fehler beim Laden der Mediathek!"));
    }
    // Built after the library load, because the library history menu takes the library's update
    // status.
    FillHistoryMenus();
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
}

// Copies FSettings->Values into the window, player, playlist and library, the reverse of
// CollectSettingsValues. With allesLaden false the library filename in use is kept, as
// StandardeinstellungenWiederherstellen needs.
void TForm1_SNV::ApplySettingsValues(bool allesLaden)
{
    const settings::TSettingsValues& v = FSettings->Values;
    SetAltGrEnabled(v.AltGrEnabled);
    // 2 maximizes; any other value clears both maximized and minimized, so a stored 1 (minimized,
    // as CollectSettingsValues writes it) still opens a normal window.
    if (v.WindowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    SetShowSplashScreen(v.ShowSplashScreen);
    // Italic and bold come from the stored style that SetFontStyle packs.
    QFont font(v.FontName, v.FontSize);
    font.setItalic(v.FontItalic());
    font.setBold(v.FontBold());
    FFontColor = v.FontColor;
    FProgramFont = font;
    SetHintergrundNr(v.HintColor); // applies font and colours

    audio::TPlayer& p = *FPlayList->Player();
    // A stored device that is no longer there leaves the path on the device it has.
    if (v.MainDevice != int(FPlayList->MainDevice()) && FSoundcardsP->GetIndexByDevice(v.MainDevice) >= 0)
        FPlayList->SetMainDevice(uint32_t(v.MainDevice));
    // The same test for the headset, against the playback card list.
    if (v.HeadsetDevice != int(FPlayList->HeadsetDevice()) &&
        FSoundcardsP->GetIndexByDevice(v.HeadsetDevice) >= 0)
        FPlayList->SetHeadsetDevice(uint32_t(v.HeadsetDevice));
    // The microphone is checked against the recording card list, not the playback one.
    if (v.MicrophoneDevice != int(FPlayList->MicrophoneDevice()) &&
        FSoundcardsR->GetIndexByDevice(v.MicrophoneDevice) >= 0)
        FPlayList->SetMicrophoneDevice(uint32_t(v.MicrophoneDevice));
    Tb_Playlist->setValue(v.MainVolume);
    Tb_Headset->setValue(v.HeadsetVolume);
    // Listeners get the slider's value, not the stored one, so a stored volume outside the
    // slider's range reaches them clamped; path 1 is the playlist, 2 the headset.
    emit VolumeChanged(1, Tb_Playlist->value());
    emit VolumeChanged(2, Tb_Headset->value());
    p.SetMainVolumeReduktionByMicrophone(float(v.MainVolumeReduktionByMicrophone));
    p.SetSlideDelay(v.SlideDelay);
    p.SetNearDelay(v.NearDelay);
    p.SetSlidemodus(v.Slidemodus);
    p.SetStopAfterTitle(v.StopAfterTitle);
    p.SetMicrophoneFxEcho(v.MicrophoneFxEcho);
    p.SetMicrophoneFxHall(v.MicrophoneFxHall);
    FPlayList->SavePlayingTime = v.SavePlayingTime;
    FPlayList->AutoLoadPlaylist = v.AutoLoadPlaylist;
    // Only after the playlist: in random play the remembered title would not be the one prepared.
    FPlayList->SetPlayingRandom(v.PlayingRandom);
    FPlayList->SetPlayingShuffle(v.PlayingShuffle);

    FMedienBib->AutoLoadMedienBib = v.AutoLoadMedienBib;
    FMedienBib->AutoSaveMedienBib = v.AutoSaveMedienBib;
    // Only at start: a restore keeps the library file that is open.
    if (allesLaden) FMedienBib->BibFilename = v.BibFilename;
    FMedienBib->InitialDialogFolder = v.InitialDialogFolder;
    OnSoundcardsMessage(1);
    OnSoundcardsMessage(2);
    StatusBarAktualisieren();
}

// Anything but Yes in the question box leaves all settings as they are. Otherwise the present
// state is collected first, the file's values are reset, and the result is applied without
// touching the library filename.
void TForm1_SNV::StandardeinstellungenWiederherstellen()
{
    if (!FSettings || !FPlayList) return;
    if (Message(QMessageBox::Question, QString::fromUtf8(settings::StandardeinstellungenFrage),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // What a restore keeps (playlist, position, library file, histories) is taken as it is now.
    CollectSettingsValues();
    FSettings->StandardeinstellungenWiederherstellen();
    ApplySettingsValues(false);
    // Outputs in use take their device once more, so that they sound where the settings say.
    audio::TPlayer& p = *FPlayList->Player();
    // The same device is set again only for outputs playing now, and for the microphone only while
    // its checkbox is ticked.
    if (p.MainPlayerStatus() == audio::psPlay) FPlayList->SetMainDevice(FPlayList->MainDevice());
    if (p.HeadsetPlayerStatus() == audio::psPlay) FPlayList->SetHeadsetDevice(FPlayList->HeadsetDevice());
    if (CBox_Mikrofon->isChecked()) FPlayList->SetMicrophoneDevice(FPlayList->MicrophoneDevice());
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
}

// Rebuilds both history menus from the file's lists; without FSettings they stay as they are. The
// library menu gets as its flag whether UpdateStatus() is 0. Choosing a library entry opens it
// and, on success, moves focus to CB_MedienBib. Choosing a playlist entry whose file is gone shows
// an error instead of loading it.
void TForm1_SNV::FillHistoryMenus()
{
    if (!FSettings) return;
    settings::FillHistoryMenu(MM_MedienBib, FSettings->MB_History, settings::THistoryMenuKind::Mediathek,
                              FMedienBib->UpdateStatus() == 0, [this](const QString& name) {
                                  if (MedienBibOeffnen(name)) CB_MedienBib->setFocus(Qt::OtherFocusReason);
                              });
    settings::FillHistoryMenu(MM_Playlist, FSettings->PL_History, settings::THistoryMenuKind::Playlist, true,
                              [this](const QString& name) {
                                  if (!QFileInfo(name).isFile())
                                      Message(QMessageBox::Critical,
                                              settings::PlaylistExistiertNichtText(name));
                                  else
                                      PlaylistLaden(name);
                              });
}

// Each added playlist name shows in the menu at once, because the menus are rebuilt right after.
void TForm1_SNV::AddPlaylistHistory(const QString& name)
{
    if (!FSettings) return;
    FSettings->PL_History.AddString(name);
    FillHistoryMenus();
}

// Reads the live state back into FSettings->Values, the reverse of ApplySettingsValues. It tests
// neither FSettings nor FPlayList, so callers must have both;
// StandardeinstellungenWiederherstellen and SaveIni check first.
void TForm1_SNV::CollectSettingsValues()
{
    settings::TSettingsValues& v = FSettings->Values;
    v.AltGrEnabled = FAltGrEnabled;
    v.ShowSplashScreen = FShowSplashScreen;
    // Maximized is tested first: 2 maximized, 1 minimized, 0 normal, the codes ApplySettingsValues
    // reads.
    v.WindowState = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    v.HintColor = HintergrundNr();
    v.FontName = FProgramFont.family();
    v.FontSize = FProgramFont.pointSize();
    v.FontColor = FFontColor;
    v.SetFontStyle(FProgramFont.italic(), FProgramFont.bold());

    const audio::TPlayer& p = *FPlayList->Player();
    v.MainDevice = int(FPlayList->MainDevice());
    v.HeadsetDevice = int(FPlayList->HeadsetDevice());
    v.MicrophoneDevice = int(FPlayList->MicrophoneDevice());
    v.MainVolume = Tb_Playlist->value();
    v.HeadsetVolume = Tb_Headset->value();
    v.MainVolumeReduktionByMicrophone = p.MainVolumeReduktionByMicrophone();
    v.SlideDelay = p.SlideDelay();
    v.NearDelay = p.NearDelay();
    v.Slidemodus = p.Slidemodus();
    v.StopAfterTitle = p.StopAfterTitle();
    v.MicrophoneFxEcho = p.MicrophoneFxEcho();
    v.MicrophoneFxHall = p.MicrophoneFxHall();

    v.SavePlayingTime = FPlayList->SavePlayingTime;
    v.AutoLoadPlaylist = FPlayList->AutoLoadPlaylist;
    v.PlaylistFilename = FPlaylistFilename;
    v.PlayingIndex1 = FPlayList->PlayingIndex1();
    v.PlayingIndex2 = FPlayList->PlayingIndex2();
    // With SavePlayingTime off the stored time is 0 rather than the present position.
    v.PlayingTime = FPlayList->SavePlayingTime ? FPlayList->PlayingTime() : 0;
    v.PlayingRandom = FPlayList->PlayingRandom();
    v.PlayingShuffle = FPlayList->PlayingShuffle();

    v.AutoLoadMedienBib = FMedienBib->AutoLoadMedienBib;
    v.AutoSaveMedienBib = FMedienBib->AutoSaveMedienBib;
    v.BibFilename = FMedienBib->BibFilename;
    v.InitialDialogFolder = FMedienBib->InitialDialogFolder;
}

// Returns true when there is nothing to save, so a window without settings or playlist does not
// count as a failed save.
bool TForm1_SNV::SaveIni()
{
    if (!FSettings || !FPlayList) return true;
    CollectSettingsValues();
    // The caller decides whether a failure is shown (the close handler does).
    return FSettings->SaveIni();
}

} // namespace sonavo::app
