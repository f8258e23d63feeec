/*
 * Turns one snapshot of program state into the enabled, checked and visible flags of the menu
 * items, and lets the window look those flags up by an item's object name. ComputeMenuStates fills
 * a TMenuStates from a TCommandState and hands the playback items to the playlist's shared rule
 * through PlaybackStateOf. Three field tables, built from the same item lists as the flag structs,
 * map each name to a member pointer. FieldsByName merges those tables once, and StatesOf reads one
 * name's flags after mapping a copy of a playback item to its main-menu twin.
 */
#include "command_rules.h"

#include <QHash>

namespace sonavo::app {

// Copies only the fields the playback rule reads; HandingOver and all library fields are not
// passed on.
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
    auto& c = m.Checked;
    // Any UpdateStatus other than 0 means a library job runs, and every item below that requires
    // idle then stays disabled.
    const bool idle = s.UpdateStatus == 0;
    const int n = s.LibraryCount;
    const int p = s.PlaylistCount;

    // Mediathek
    e.MM_MB_Computer = e.MM_MB_Sortieren = e.MM_MB_Laden = e.MM_MB_Speichern = idle;
    // Search needs at least two library entries, so with 0 or 1 it is off even when idle.
    e.MM_MB_Suchen = idle && n > 1;
    e.MM_MB_SucheVor = e.MM_MB_SucheRueck = idle && n > 1 && s.SearchSettings;
    e.MM_MB_AddPlaylist2MedienBib = idle && p > 0;
    e.MM_MB_Aktualisieren = e.MM_MB_Aufraeumen = e.MM_MB_Leeren = idle && n > 0;

    // Playlist
    e.MM_PL_ZufallsPlaylist = n > 0 && idle;
    e.MM_PL_PlaylistKopieren = e.MM_PL_Leeren = p > 0;
    e.MM_PL_Sortieren = p > 1;
    e.MM_PL_Speichern = s.PlaylistChanged;
    e.MM_PL_Aktualisieren = n > 0 && idle && p > 0;
    e.MM_PL_Aufraeumen = idle && p > 0;

    // PL-Steuerung: the playback rule shared with every other client of playback
    const bool headset = s.HeadsetStatus == 1 || s.HeadsetStatus == 2;
    // With 5 entries, CurrentIndex 0 to 4 passes and -1 (nothing current) fails.
    const bool currentValid = s.CurrentIndex >= 0 && s.CurrentIndex < p;
    const playlist::TPlaybackCommandStates play = playlist::PlaybackCommandStates(PlaybackStateOf(s));
    e.MM_S_PlayPause = play.PlayPause;
    e.MM_S_NeuStarten = play.Restart;
    e.MM_S_Stop = play.Stop;
    e.MM_S_StopHeadset = play.StopHeadset;
    e.MM_S_AllesStoppen = play.StopAll;
    e.MM_S_Weiter = play.Next;
    e.MM_S_Zurueck = play.Previous;
    e.MM_S_Vorspulen = e.MM_S_Rueckspulen = play.Seek;
    // The volume items are enabled in every state.
    e.MM_S_Lauter = e.MM_S_Leiser = true;

    // Effekte
    e.MM_Ef_Zufall = s.EffectCount > 0;
    e.MM_Ef_Wiederholen = s.LastEffectIndex >= 0;

    // Mikrofon
    e.MM_Mikrofon = s.RecordingDeviceExists;
    c.MM_Mik_Ein = s.MicrophoneOn;
    c.MM_Mik_Aus = !s.MicrophoneOn;
    c.MM_Mik_Echo = s.Echo;
    c.MM_Mik_Hall = s.Hall;

    // Fenster
    e.MM_F_AktuellerTitel = currentValid;
    // A next title needs a following row and no random play: with 5 entries and CurrentIndex 4
    // there is none.
    e.MM_F_NaechsterTitel = currentValid && s.CurrentIndex < p - 1 && !s.PlayingRandom;

    // Einstellungen
    c.MM_E_Zufall = s.PlayingRandom;
    c.MM_E_Endlos = s.PlayingShuffle;
    // Endless mode can be toggled only while random play is off, but its check mark still shows
    // PlayingShuffle either way.
    e.MM_E_Endlos = !s.PlayingRandom;
    c.MM_E_StopAfterTitle = s.StopAfterTitle;
    c.MM_E_Slidemodus = s.Slidemodus;
    c.MM_E_SavePlayingTime = s.SavePlayingTime;
    c.MM_E_AutoLoadPlaylist = s.AutoLoadPlaylist;
    c.MM_E_AutoLoadMedienBib = s.AutoLoadMedienBib;
    c.MM_E_AutoSaveMedienBib = s.AutoSaveMedienBib;
    c.MM_E_AltGr = s.AltGrEnabled;
    c.MM_E_SplashScreen = s.ShowSplashScreen;
    c.MM_E_Ansagen = s.Ansagen;

    // Hilfe
    e.MM_H_Hilfe = s.HelpFileExists;
    e.MM_H_Kurztasten = s.ShortcutsFileExists;
    e.MM_H_Aenderungen = s.HistoryFileExists;
    // The updater item is shown or hidden rather than enabled or disabled.
    m.Visible.MM_H_Aktualisierung = s.UpdaterExists;

    // Context menu of the playlist selector
    const bool plSel = p > 0 && s.PlaylistSelected >= 0 && s.PlaylistSelected < p;
    e.PM_PL_HierAbspielen = e.PM_PL_PlayHeadset = plSel;
    e.PM_PL_GeheEintragMedienBib = plSel && s.SelectedPlaylistIsFile && idle;
    e.PM_PL_Radiosender = s.StationListNotEmpty;
    e.PM_PL_WindowsZwischenablage = s.ClipboardHasFiles;
    e.PM_PL_StopHeadset = headset;
    e.PM_PL_HeadsetVorspulen = e.PM_PL_HeadsetRueckspulen = s.HeadsetStatus == 1 && s.HeadsetIsFile;
    // Moving up needs a row above the selection, so row 0 cannot move up. Moving down needs a row
    // below: with 3 rows, row 2 cannot move down.
    e.PM_PL_NachOben = p >= 2 && plSel && s.PlaylistSelected > 0;
    e.PM_PL_NachUnten = p >= 2 && plSel && s.PlaylistSelected < p - 1;
    e.PM_PL_Kopieren = e.PM_PL_Ausschneiden = e.PM_PL_Entfernen = plSel;
    e.PM_PL_Einfuegen = s.ClipboardHasRecord;
    e.PM_PL_Explorer = plSel && s.SelectedPlaylistIsFile && s.SelectedPlaylistFolderExists;
    e.PM_PL_Eigenschaften = plSel && s.SelectedPlaylistIsFile;

    // Context menu of the library selector
    const bool mbSel = n > 0 && s.LibrarySelected >= 0 && s.LibrarySelected < n;
    // These items stay available while a library job runs, except at UpdateStatus 3. Removal and
    // the file items below need no job at all.
    e.PM_MB_Anhaengen = e.PM_MB_HinterTitelEinfuegen = e.PM_MB_PlayHeadset = e.PM_MB_Kopieren =
        mbSel && s.UpdateStatus != 3;
    e.PM_MB_StopHeadset = headset;
    e.PM_MB_HeadsetVorspulen = e.PM_MB_HeadsetRueckspulen = s.HeadsetStatus == 1 && s.HeadsetIsFile;
    e.PM_MB_Entfernen = mbSel && idle;
    e.PM_MB_Explorer = mbSel && idle && s.SelectedLibraryIsFile && s.SelectedLibraryFolderExists;
    e.PM_MB_Eigenschaften = mbSel && idle && s.SelectedLibraryIsFile;
    return m;
}

// Each use yields an initialiser {"name", &Items::name}, so a table's names and member pointers
// come from the same list as the struct members.
#define SONAVO_MENU_ITEM_FIELD(Items, name) {#name, &Items::name},
#define SONAVO_ENABLED_FIELD(name) SONAVO_MENU_ITEM_FIELD(TEnabledItems, name)
#define SONAVO_CHECKED_FIELD(name) SONAVO_MENU_ITEM_FIELD(TCheckedItems, name)
#define SONAVO_VISIBLE_FIELD(name) SONAVO_MENU_ITEM_FIELD(TVisibleItems, name)

std::span<const TMenuItemField<TEnabledItems>> EnabledItemFields()
{
    // This function-local static is built on the first call, and the returned span points into it
    // for the rest of the program.
    static const TMenuItemField<TEnabledItems> fields[] = {SONAVO_ENABLED_ITEMS(SONAVO_ENABLED_FIELD)};
    return fields;
}

std::span<const TMenuItemField<TCheckedItems>> CheckedItemFields()
{
    static const TMenuItemField<TCheckedItems> fields[] = {SONAVO_CHECKED_ITEMS(SONAVO_CHECKED_FIELD)};
    return fields;
}

std::span<const TMenuItemField<TVisibleItems>> VisibleItemFields()
{
    static const TMenuItemField<TVisibleItems> fields[] = {SONAVO_VISIBLE_ITEMS(SONAVO_VISIBLE_FIELD)};
    return fields;
}

namespace {

// One object name can hold up to three flags; for example, MM_E_Endlos is in both the enabled and
// the checked list.
struct TItemFields
{
    bool TEnabledItems::*Enabled = nullptr;
    bool TCheckedItems::*Checked = nullptr;
    bool TVisibleItems::*Visible = nullptr;
};

const QHash<QString, TItemFields>& FieldsByName()
{
    // Built once from the three tables. A name found in several tables fills one entry, and
    // pointers for the tables it is missing from stay null.
    static const QHash<QString, TItemFields> byName = [] {
        QHash<QString, TItemFields> h;
        for (const auto& f : EnabledItemFields())
            h[QString::fromLatin1(f.Name)].Enabled = f.Field;
        for (const auto& f : CheckedItemFields())
            h[QString::fromLatin1(f.Name)].Checked = f.Field;
        for (const auto& f : VisibleItemFields())
            h[QString::fromLatin1(f.Name)].Visible = f.Field;
        return h;
    }();
    return byName;
}

} // namespace

TItemStates StatesOf(const TMenuStates& m, const QString& objectName)
{
    TItemStates out;
    // The name is first mapped to its main-menu twin, so PM_S_Stop reads the flags of MM_S_Stop.
    const auto it = FieldsByName().constFind(MainMenuTwin(objectName));
    // For an unknown name all three optionals stay empty, meaning the rules decide nothing for it.
    if (it == FieldsByName().cend()) return out;
    // Only the flags that exist for this name are set; the others stay empty.
    if (it->Enabled) out.Enabled = m.Enabled.*(it->Enabled);
    if (it->Checked) out.Checked = m.Checked.*(it->Checked);
    if (it->Visible) out.Visible = m.Visible.*(it->Visible);
    return out;
}

QString MainMenuTwin(const QString& name)
{
    // PM_S_Weiter loses its 5-character prefix and becomes MM_S_Weiter, while PM_Cti_S_Stop loses
    // 9 characters and becomes MM_S_Stop. Any other name is returned unchanged.
    if (name.startsWith(QLatin1String("PM_S_"))) return QStringLiteral("MM_S_") + name.mid(5);
    if (name.startsWith(QLatin1String("PM_Cti_S_"))) return QStringLiteral("MM_S_") + name.mid(9);
    return name;
}

} // namespace sonavo::app
