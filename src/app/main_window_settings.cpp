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
#include <QFileInfo>
#include <QMenu>
#include <QSlider>

namespace sonavo::app {

void TForm1_SNV::LoadIni(const settings::TSettingsEnvironment& environment)
{
    if (!FPlayList) return;
    settings::TSettingsEnvironment env = environment;
    env.StandardPlaybackDevice = FSoundcardsP->GetStandardDevice();
    env.StandardRecordingDevice = FSoundcardsR->GetStandardDevice();
    FSettings = std::make_unique<settings::TSettingsFile>(env);
    settings::TSettingsFile& f = *FSettings;
    f.LoadIni(true, [this](const QString& name) -> std::optional<int> {
        const playlist::TPlaylistLoadResult r = FPlayList->LoadFromFile(name);
        if (r == playlist::TPlaylistLoadResult::Ok) return FPlayList->Count();
        if (r == playlist::TPlaylistLoadResult::ParseError)
            Message(QMessageBox::Critical, QStringLiteral("Fehler beim Laden der Playlist!"));
        return std::nullopt;
    });
    const settings::TSettingsValues& v = f.Values;

    SetAltGrEnabled(v.AltGrEnabled);
    SetShowSplashScreen(v.ShowSplashScreen);
    SetHintergrundNr(v.HintColor);
    QFont font(v.FontName, v.FontSize);
    font.setItalic(v.FontItalic());
    font.setBold(v.FontBold());
    SetProgramFont(font);

    audio::TPlayer& p = *FPlayList->Player();
    // A stored device that is no longer there leaves the path on the standard device.
    if (v.MainDevice != int(FPlayList->MainDevice()) && FSoundcardsP->GetIndexByDevice(v.MainDevice) >= 0)
        FPlayList->SetMainDevice(uint32_t(v.MainDevice));
    if (v.HeadsetDevice != int(FPlayList->HeadsetDevice()) &&
        FSoundcardsP->GetIndexByDevice(v.HeadsetDevice) >= 0)
        FPlayList->SetHeadsetDevice(uint32_t(v.HeadsetDevice));
    if (v.MicrophoneDevice != int(FPlayList->MicrophoneDevice()) &&
        FSoundcardsR->GetIndexByDevice(v.MicrophoneDevice) >= 0)
        FPlayList->SetMicrophoneDevice(uint32_t(v.MicrophoneDevice));
    Tb_Playlist->setValue(v.MainVolume);
    Tb_Headset->setValue(v.HeadsetVolume);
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

    FNeuePlaylistS = f.PlaylistStart.NeuePlaylistS;
    SetPlaylistFilename(v.PlaylistFilename);
    if (f.PlaylistStart.Loaded) {
        FillPlaylistAnzeige();
        if (f.PlaylistStart.PrepareTitle)
            FPlayList->RestorePlayingPosition(v.PlayingIndex1, v.PlayingIndex2, v.PlayingTime);
    }
    // Only now: in random play the remembered title would not be the one prepared.
    FPlayList->SetPlayingRandom(v.PlayingRandom);
    FPlayList->SetPlayingShuffle(v.PlayingShuffle);

    // A first start has no library file yet: nothing to load, nothing to report.
    if (v.AutoLoadMedienBib && QFileInfo(v.BibFilename).isFile()) {
        if (!FMedienBib->LoadFromFile(v.BibFilename)) {
            if (FSplash) FSplash->hide();
            Message(QMessageBox::Critical, QStringLiteral("Fehler beim Laden der Mediathek!"));
        }
        FillMedienBibAnzeige(0);
    }
    FillHistoryMenus();
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
}

void TForm1_SNV::FillHistoryMenus()
{
    if (!FSettings) return;
    settings::FillHistoryMenu(MM_Playlist, FSettings->PL_History, settings::THistoryMenuKind::Playlist, true,
                              [this](const QString& name) {
                                  if (!QFileInfo(name).isFile())
                                      Message(QMessageBox::Critical,
                                              settings::PlaylistExistiertNichtText(name));
                                  else
                                      PlaylistLaden(name);
                              });
}

void TForm1_SNV::AddPlaylistHistory(const QString& name)
{
    if (!FSettings) return;
    FSettings->PL_History.AddString(name);
    FillHistoryMenus();
}

bool TForm1_SNV::SaveIni()
{
    if (!FSettings || !FPlayList) return true;
    settings::TSettingsValues& v = FSettings->Values;
    v.AltGrEnabled = FAltGrEnabled;
    v.ShowSplashScreen = FShowSplashScreen;
    v.WindowState = isMaximized() ? 2 : 0;
    v.HintColor = HintergrundNr();
    v.FontName = FProgramFont.family();
    v.FontSize = FProgramFont.pointSize();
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
    v.PlayingTime = FPlayList->SavePlayingTime ? FPlayList->PlayingTime() : 0;
    v.PlayingRandom = FPlayList->PlayingRandom();
    v.PlayingShuffle = FPlayList->PlayingShuffle();

    QString error;
    if (FSettings->SaveIni(&error)) return true;
    Message(QMessageBox::Critical, QString::fromUtf8(settings::EinstellungenSpeichernFehler));
    return false;
}

} // namespace sonavo::app
