#include "command_rules.h"

namespace sonavo::app {

playlist::TPlaybackState PlaybackStateOf(const TCommandState& s)
{
    playlist::TPlaybackState p;
    p.Count = s.PlaylistCount;
    p.Status = s.PlaylistStatus;
    p.CurrentIndex = s.CurrentIndex;
    p.Random = s.PlayingRandom;
    p.CurrentIsFile = s.CurrentIsFile;
    p.EffectsPlaying = s.EffectsPlaying;
    p.HeadsetStatus = s.HeadsetStatus;
    return p;
}

TMenuStates ComputeMenuStates(const TCommandState& s)
{
    TMenuStates m;
    auto& e = m.Enabled;
    const bool idle = s.UpdateStatus == 0;
    const int n = s.LibraryCount;
    const int p = s.PlaylistCount;

    // Mediathek
    for (const char* name : {"MM_MB_Computer", "MM_MB_Sortieren", "MM_MB_Laden", "MM_MB_Speichern"})
        e[QString::fromLatin1(name)] = idle;
    e["MM_MB_Suchen"] = idle && n > 1;
    e["MM_MB_SucheVor"] = e["MM_MB_SucheRueck"] = idle && n > 1 && s.SearchSettings;
    e["MM_MB_AddPlaylist2MedienBib"] = idle && p > 0;
    e["MM_MB_Aktualisieren"] = e["MM_MB_Aufraeumen"] = e["MM_MB_Leeren"] = idle && n > 0;

    // Playlist
    e["MM_PL_ZufallsPlaylist"] = n > 0 && idle;
    e["MM_PL_PlaylistKopieren"] = e["MM_PL_Leeren"] = p > 0;
    e["MM_PL_Sortieren"] = p > 1;
    e["MM_PL_Speichern"] = s.PlaylistChanged;
    e["MM_PL_Aktualisieren"] = n > 0 && idle && p > 0;
    e["MM_PL_Aufraeumen"] = idle && p > 0;

    // PL-Steuerung: the playback rule shared with every other client of playback
    const bool headset = s.HeadsetStatus == 1 || s.HeadsetStatus == 2;
    const bool currentValid = s.CurrentIndex >= 0 && s.CurrentIndex < p;
    const playlist::TPlaybackCommandStates play = playlist::PlaybackCommandStates(PlaybackStateOf(s));
    e["MM_S_PlayPause"] = play.PlayPause;
    e["MM_S_NeuStarten"] = play.Restart;
    e["MM_S_Stop"] = play.Stop;
    e["MM_S_StopHeadset"] = play.StopHeadset;
    e["MM_S_AllesStoppen"] = play.StopAll;
    e["MM_S_Weiter"] = play.Next;
    e["MM_S_Zurueck"] = play.Previous;
    e["MM_S_Vorspulen"] = e["MM_S_Rueckspulen"] = play.Seek;
    e["MM_S_Lauter"] = e["MM_S_Leiser"] = true;

    // Effekte
    e["MM_Ef_Zufall"] = s.EffectCount > 0;
    e["MM_Ef_Wiederholen"] = s.LastEffectIndex >= 0;

    // Mikrofon
    e["MM_Mikrofon"] = s.RecordingDeviceExists;
    m.Checked["MM_Mik_Ein"] = s.MicrophoneOn;
    m.Checked["MM_Mik_Aus"] = !s.MicrophoneOn;
    m.Checked["MM_Mik_Echo"] = s.Echo;
    m.Checked["MM_Mik_Hall"] = s.Hall;

    // Fenster
    e["MM_F_AktuellerTitel"] = currentValid;
    e["MM_F_NaechsterTitel"] = currentValid && s.CurrentIndex < p - 1 && !s.PlayingRandom;

    // Einstellungen
    m.Checked["MM_E_Zufall"] = s.PlayingRandom;
    m.Checked["MM_E_Endlos"] = s.PlayingShuffle;
    e["MM_E_Endlos"] = !s.PlayingRandom;
    m.Checked["MM_E_StopAfterTitle"] = s.StopAfterTitle;
    m.Checked["MM_E_Slidemodus"] = s.Slidemodus;
    m.Checked["MM_E_SavePlayingTime"] = s.SavePlayingTime;
    m.Checked["MM_E_AutoLoadPlaylist"] = s.AutoLoadPlaylist;
    m.Checked["MM_E_AutoLoadMedienBib"] = s.AutoLoadMedienBib;
    m.Checked["MM_E_AutoSaveMedienBib"] = s.AutoSaveMedienBib;
    m.Checked["MM_E_AltGr"] = s.AltGrEnabled;
    m.Checked["MM_E_SplashScreen"] = s.ShowSplashScreen;
    m.Checked["MM_E_Ansagen"] = s.Ansagen;

    // Hilfe
    e["MM_H_Hilfe"] = s.HelpFileExists;
    e["MM_H_Kurztasten"] = s.ShortcutsFileExists;
    e["MM_H_Aenderungen"] = s.HistoryFileExists;
    m.Visible["MM_H_Aktualisierung"] = s.UpdaterExists;

    // Context menu of the playlist selector
    const bool plSel = p > 0 && s.PlaylistSelected >= 0 && s.PlaylistSelected < p;
    e["PM_PL_HierAbspielen"] = e["PM_PL_PlayHeadset"] = plSel;
    e["PM_PL_GeheEintragMedienBib"] = plSel && s.SelectedPlaylistIsFile && idle;
    e["PM_PL_Radiosender"] = s.StationListNotEmpty;
    e["PM_PL_WindowsZwischenablage"] = s.ClipboardHasFiles;
    e["PM_PL_StopHeadset"] = headset;
    e["PM_PL_HeadsetVorspulen"] = e["PM_PL_HeadsetRueckspulen"] = s.HeadsetStatus == 1 && s.HeadsetIsFile;
    e["PM_PL_NachOben"] = p >= 2 && plSel && s.PlaylistSelected > 0;
    e["PM_PL_NachUnten"] = p >= 2 && plSel && s.PlaylistSelected < p - 1;
    e["PM_PL_Kopieren"] = e["PM_PL_Ausschneiden"] = e["PM_PL_Entfernen"] = plSel;
    e["PM_PL_Einfuegen"] = s.ClipboardHasRecord;
    e["PM_PL_Explorer"] = plSel && s.SelectedPlaylistIsFile && s.SelectedPlaylistFolderExists;
    e["PM_PL_Eigenschaften"] = plSel && s.SelectedPlaylistIsFile;

    // Context menu of the library selector
    const bool mbSel = n > 0 && s.LibrarySelected >= 0 && s.LibrarySelected < n;
    e["PM_MB_Anhaengen"] = e["PM_MB_HinterTitelEinfuegen"] = e["PM_MB_PlayHeadset"] = e["PM_MB_Kopieren"] =
        mbSel && s.UpdateStatus != 3;
    e["PM_MB_StopHeadset"] = headset;
    e["PM_MB_HeadsetVorspulen"] = e["PM_MB_HeadsetRueckspulen"] = s.HeadsetStatus == 1 && s.HeadsetIsFile;
    e["PM_MB_Entfernen"] = mbSel && idle;
    e["PM_MB_Explorer"] = mbSel && idle && s.SelectedLibraryIsFile && s.SelectedLibraryFolderExists;
    e["PM_MB_Eigenschaften"] = mbSel && idle && s.SelectedLibraryIsFile;
    return m;
}

QString MainMenuTwin(const QString& name)
{
    if (name.startsWith(QLatin1String("PM_S_"))) return QStringLiteral("MM_S_") + name.mid(5);
    if (name.startsWith(QLatin1String("PM_Cti_S_"))) return QStringLiteral("MM_S_") + name.mid(9);
    return name;
}

} // namespace sonavo::app
