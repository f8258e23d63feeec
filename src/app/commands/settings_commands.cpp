#include "commands/settings_commands.h"

#include "commands/announcements.h"
#include "commands/library_commands.h"
#include "commands/playlist_file_commands.h"
#include "commands/window_context.h"
#include "dialogs/font_dialogs.h"
#include "dialogs/hintergrund.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "window_texts.h"

#include "audio/effekte.h"
#include "audio/player.h"
#include "audio/soundcards.h"
#include "library/medienbib.h"
#include "playlist/playlist.h"
#include "playlist/radiosender.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "speech/ansagen.h"

#include <QAction>
#include <QFileInfo>

namespace sonavo::app {

TSettingsCommands::TSettingsCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                     TPlaylistFileCommands& playlistFiles, TLibraryCommands& library,
                                     QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window), FPlaylistFiles(playlistFiles),
      FLibrary(library)
{
    connect(FMenus.MM_E_Standardeinstellungen, &QAction::triggered, this,
            &TSettingsCommands::StandardeinstellungenWiederherstellen);
    connect(FMenus.MM_E_Schriftart, &QAction::triggered, this, &TSettingsCommands::ChooseFont);
    connect(FMenus.MM_E_Hintergrund, &QAction::triggered, this, &TSettingsCommands::ChooseHintergrund);
}

void TSettingsCommands::LoadIni(const settings::TSettingsEnvironment& environment)
{
    playlist::TPlaylist& pl = FCore.PlayList();
    settings::TSettingsFile& f = FCore.UseSettingsEnvironment(environment);
    FLoaded = true;
    FIniExistedAtStart = QFileInfo::exists(f.IniFilename());
    // Station names of the playlist loaded below come from the worker: it starts first, on the
    // directory host of the settings file (an unusable value means the default host).
    playlist::TRadioDirectoryOptions radio;
    const QString host = settings::IniFile(f.IniFilename())
                             .readString(QStringLiteral("Radio"), QStringLiteral("DirectoryHost"), {})
                             .trimmed();
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && host.size() > 8) radio.Host = host;
    FCore.StartRadiosender(radio);
    // The library comes first, so that the playlist's entries take its records: the values are read
    // once without the playlist, the library is loaded and merged, then the playlist follows.
    const bool read = f.LoadIni(true);
    library::TMedienBib& bib = FCore.MedienBib();
    bib.AutoLoadMedienBib = f.Values.AutoLoadMedienBib;
    bib.BibFilename = f.Values.BibFilename;
    // A first start has no library file yet: nothing to load, nothing to report.
    if (bib.AutoLoadMedienBib && !FLibrary.LoadSaveMedienBib(true)) {
        FWindow.HideSplash();
        FWindow.Message(QMessageBox::Critical, texts::FehlerBeimLadenDerMediathek);
    }
    bib.WaitForJob();
    f.LoadIni(true, [this, &pl](const QString& name) -> std::optional<int> {
        const playlist::TPlaylistLoadResult r = pl.LoadFromFile(name);
        if (r == playlist::TPlaylistLoadResult::Ok) return pl.Count();
        if (r == playlist::TPlaylistLoadResult::ParseError)
            FWindow.Message(QMessageBox::Critical, texts::FehlerBeimLadenDerPlaylist);
        return std::nullopt;
    });
    if (!read) {
        // The defaults are in use; the unreadable file was kept beside the new one.
        FWindow.HideSplash();
        FWindow.Message(QMessageBox::Critical, texts::FehlerBeimLadenDerEinstellungen);
    }
    FPlaylistFiles.SetNeuePlaylistS(f.PlaylistStart.NeuePlaylistS);
    FWindow.SetPlaylistFilename(f.Values.PlaylistFilename);
    // A device change stops the output and reopens its title: the remembered title is prepared on
    // the stored device, or play/pause would take it as stopped and start at 0:00.
    ApplyDevices();
    if (f.PlaylistStart.Loaded && f.PlaylistStart.PrepareTitle)
        pl.RestorePlayingPosition(f.Values.PlayingIndex1, f.Values.PlayingIndex2, f.Values.PlayingTime);
    ApplySettingsValues(true);
    FPlaylistFiles.FillHistoryMenu();
    FLibrary.FillHistoryMenu();
    // The list shows a loaded playlist from its first entry.
    if (f.PlaylistStart.Loaded)
        FCore.NotifyPlaylistChanged(0);
    else
        FCore.NotifyChanged();
}

void TSettingsCommands::ApplySettingsValues(bool allesLaden)
{
    const settings::TSettingsValues& v = FCore.Settings()->Values;
    playlist::TPlaylist& pl = FCore.PlayList();
    FWindow.SetAltGrEnabled(v.AltGrEnabled);
    FWindow.SetMaximizedState(v.WindowState == 2);
    FWindow.SetShowSplashScreen(v.ShowSplashScreen);
    QFont font(v.FontName, v.FontSize);
    font.setItalic(v.FontItalic());
    font.setBold(v.FontBold());
    FWindow.SetLook(font, v.FontColor, v.HintColor);

    audio::TPlayer& p = *pl.Player();
    ApplyDevices();
    FWindow.SetVolume(TOutputPath::Playlist, v.MainVolume);
    FWindow.SetVolume(TOutputPath::Headset, v.HeadsetVolume);
    p.SetMicrophoneVolume(v.MicrophoneVolume);
    p.SetMainVolumeReduktionByMicrophone(float(v.MainVolumeReduktionByMicrophone));
    p.SetSlideDelay(v.SlideDelay);
    p.SetNearDelay(v.NearDelay);
    p.SetSlidemodus(v.Slidemodus);
    p.SetStopAfterTitle(v.StopAfterTitle);
    p.SetMicrophoneFxEcho(v.MicrophoneFxEcho);
    p.SetMicrophoneFxHall(v.MicrophoneFxHall);
    pl.SavePlayingTime = v.SavePlayingTime;
    pl.AutoLoadPlaylist = v.AutoLoadPlaylist;
    // Only after the playlist: in random play the remembered title would not be the one prepared.
    pl.SetPlayingRandom(v.PlayingRandom);
    pl.SetPlayingShuffle(v.PlayingShuffle);

    library::TMedienBib& bib = FCore.MedienBib();
    bib.AutoLoadMedienBib = v.AutoLoadMedienBib;
    bib.AutoSaveMedienBib = v.AutoSaveMedienBib;
    if (allesLaden) bib.BibFilename = v.BibFilename;
    bib.InitialDialogFolder = v.InitialDialogFolder;
    FCore.Ansagen().SetEnabled(v.Ansagen);
    if (allesLaden) FCore.Effekte().SetLastIndex(v.EffekteLastIndex);
    FCore.NotifySoundcards();
    FCore.NotifyChanged();
}

void TSettingsCommands::ApplyDevices()
{
    const settings::TSettingsValues& v = FCore.Settings()->Values;
    playlist::TPlaylist& pl = FCore.PlayList();
    // A stored device that is no longer there leaves the path on the device it has.
    const audio::TSoundcards& playback = FCore.SoundcardsP();
    const audio::TSoundcards& recording = FCore.SoundcardsR();
    if (v.MainDevice != int(pl.MainDevice()) && playback.GetIndexByDevice(v.MainDevice) >= 0)
        pl.SetMainDevice(uint32_t(v.MainDevice));
    if (v.HeadsetDevice != int(pl.HeadsetDevice()) && playback.GetIndexByDevice(v.HeadsetDevice) >= 0)
        pl.SetHeadsetDevice(uint32_t(v.HeadsetDevice));
    if (v.MicrophoneDevice != int(pl.MicrophoneDevice()) &&
        recording.GetIndexByDevice(v.MicrophoneDevice) >= 0)
        pl.SetMicrophoneDevice(uint32_t(v.MicrophoneDevice));
}

void TSettingsCommands::StandardeinstellungenWiederherstellen()
{
    if (FWindow.Message(QMessageBox::Question, QString::fromUtf8(settings::StandardeinstellungenFrage),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // What a restore keeps (playlist, position, library file, histories) is taken as it is now.
    CollectSettingsValues();
    FCore.Settings()->StandardeinstellungenWiederherstellen();
    ApplySettingsValues(false);
    // Outputs in use take their device once more, so that they sound where the settings say.
    playlist::TPlaylist& pl = FCore.PlayList();
    audio::TPlayer& p = *pl.Player();
    if (p.MainPlayerStatus() == audio::psPlay) pl.SetMainDevice(pl.MainDevice());
    if (p.HeadsetPlayerStatus() == audio::psPlay) pl.SetHeadsetDevice(pl.HeadsetDevice());
    if (FWindow.MicrophoneChecked()) pl.SetMicrophoneDevice(pl.MicrophoneDevice());
    // Switched on again, the microphone may stay silent: the box shows that it is off.
    if (FWindow.MicrophoneChecked() && !pl.IsMicrophoneOn()) FWindow.SetMicrophoneChecked(false);
    FCore.NotifyChanged();
    // The restored setting may have switched the notices off: then nothing is said.
    AnsageWhenActive(FWindow.DialogParent(), FCore.Ansagen(),
                     speech::Bestaetigung(speech::TBestaetigung::Standard));
}

void TSettingsCommands::CollectSettingsValues()
{
    settings::TSettingsValues& v = FCore.Settings()->Values;
    const playlist::TPlaylist& pl = FCore.PlayList();
    v.AltGrEnabled = FWindow.AltGrEnabled();
    v.ShowSplashScreen = FWindow.ShowSplashScreen();
    v.WindowState = FWindow.IsMaximizedState() ? 2 : FWindow.IsMinimizedState() ? 1 : 0;
    v.HintColor = FWindow.HintergrundNr();
    const QFont font = FWindow.ProgramFont();
    v.FontName = font.family();
    v.FontSize = font.pointSize();
    v.FontColor = FWindow.FontColor();
    v.SetFontStyle(font.italic(), font.bold());

    const audio::TPlayer& p = *pl.Player();
    v.MainDevice = int(pl.MainDevice());
    v.HeadsetDevice = int(pl.HeadsetDevice());
    v.MicrophoneDevice = int(pl.MicrophoneDevice());
    v.MainVolume = FWindow.Volume(TOutputPath::Playlist);
    v.HeadsetVolume = FWindow.Volume(TOutputPath::Headset);
    v.MicrophoneVolume = p.MicrophoneVolume();
    v.MainVolumeReduktionByMicrophone = p.MainVolumeReduktionByMicrophone();
    v.SlideDelay = p.SlideDelay();
    v.NearDelay = p.NearDelay();
    v.Slidemodus = p.Slidemodus();
    v.StopAfterTitle = p.StopAfterTitle();
    v.MicrophoneFxEcho = p.MicrophoneFxEcho();
    v.MicrophoneFxHall = p.MicrophoneFxHall();
    v.Ansagen = FCore.Ansagen().Enabled();
    // Without an effects folder the stored choice stays for when it is back.
    if (FCore.Effekte().Count() > 0) v.EffekteLastIndex = FCore.Effekte().LastIndex();

    v.SavePlayingTime = pl.SavePlayingTime;
    v.AutoLoadPlaylist = pl.AutoLoadPlaylist;
    v.PlaylistFilename = FWindow.PlaylistFilename();
    v.PlayingIndex1 = pl.PlayingIndex1();
    v.PlayingIndex2 = pl.PlayingIndex2();
    v.PlayingTime = pl.SavePlayingTime ? pl.PlayingTime() : 0;
    v.PlayingRandom = pl.PlayingRandom();
    v.PlayingShuffle = pl.PlayingShuffle();

    const library::TMedienBib& bib = FCore.MedienBib();
    v.AutoLoadMedienBib = bib.AutoLoadMedienBib;
    v.AutoSaveMedienBib = bib.AutoSaveMedienBib;
    v.BibFilename = bib.BibFilename;
    v.InitialDialogFolder = bib.InitialDialogFolder;
}

bool TSettingsCommands::SaveIni()
{
    // Settings never read (no LoadIni) are not written over the file.
    if (!FLoaded) return true;
    CollectSettingsValues();
    return FCore.Settings()->SaveIni();
}

void TSettingsCommands::SaveAtOnce()
{
    // A look the user just chose is not lost to a crash later.
    if (!SaveIni())
        FWindow.Message(QMessageBox::Critical, QString::fromUtf8(settings::EinstellungenSpeichernFehler));
}

void TSettingsCommands::ChooseFont()
{
    FWindow.RememberFocus();
    if (const std::optional<QFont> font = ChooseProgramFont(FWindow.DialogParent(), FWindow.ProgramFont())) {
        // The colour comes second: cancelling it keeps the chosen font in the old colour.
        int color = FWindow.FontColor();
        if (const std::optional<QColor> chosen = ChooseFontColor(FWindow.DialogParent(), FWindow.TextColor()))
            color = StoredFontColor(*chosen);
        FWindow.SetLook(*font, color, FWindow.HintergrundNr());
        SaveAtOnce();
    }
    FWindow.RestoreFocus();
}

void TSettingsCommands::ChooseHintergrund()
{
    FWindow.RememberFocus();
    THintergrundForm form(FWindow.DialogParent(), 135, 10);
    form.SetHintergrundNr(FWindow.HintergrundNr());
    form.SchriftartZuweisen(FWindow.ProgramFont(), HintergrundColor(FWindow.HintergrundNr()));
    if (form.exec() == QDialog::Accepted) {
        FWindow.SetLook(FWindow.ProgramFont(), FWindow.FontColor(), form.HintergrundNr());
        SaveAtOnce();
    }
    FWindow.RestoreFocus();
}

} // namespace sonavo::app
