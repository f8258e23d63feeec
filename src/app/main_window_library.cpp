// The main window's library side: opening and saving library files, the sort menu, emptying the
// library, the library history menu, and the messages of the library jobs and the device lists.
#include "list_selector.h"
#include "main_window.h"

#include "audio/soundcards.h"
#include "audiofile.h"
#include "medienbib.h"
#include "playlist.h"
#include "searchtool.h"
#include "settings/settings_file.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

namespace sonavo::app {

namespace {

// The open dialog offers library files plus a choice of every file, while the save dialog offers
// only the library type.
const QString kLibraryOpenFilter = QStringLiteral("Mediathek (*.mbk);;Alle Dateien (*)");
const QString kLibrarySaveFilter = QStringLiteral("Mediathek (*.mbk)");

// Turns a file path into its folder with a trailing slash, for use as a dialog start. For example,
// "/home/u/bib.mbk" gives "/home/u/", and an empty path gives an empty string.
QString FolderOf(const QString& file)
{
    if (file.isEmpty()) return {};
    return QFileInfo(file).path() + QLatin1Char('/');
}

} // namespace

void TForm1_SNV::ConnectLibraryCommands()
{
    // Every job message of the library goes through OnMedienBibMessage. This file also calls that
    // handler directly to mark the start and end of its own jobs.
    connect(
        FMedienBib.get(), &library::TMedienBib::JobMessage, this,
        [this](int message, int code, const QVariant& param) { OnMedienBibMessage(message, code, param); });

    ST_MedienBib = new library::TSearchTool(this);
    // OnSearchToolMessage drops any message whose id is not this one, so only this tool's search
    // feeds the library.
    ST_MedienBib->ID = 8;
    ST_MedienBib->Recurse = true;
    connect(ST_MedienBib, &library::TSearchTool::SearchMessage, this, &TForm1_SNV::OnSearchToolMessage);
    // While a search runs, this timer shows every 500 ms how many found files wait in the
    // library's update list and which folder is being read. OnSearchToolMessage starts and stops
    // it.
    TimerSuche.setInterval(500);
    connect(&TimerSuche, &QTimer::timeout, this, [this] {
        const int pending = FMedienBib->UpdateListCount();
        SetAuswahlStatus(QStringLiteral("(%1) Suche \"%2\"...").arg(pending).arg(ST_MedienBib->CurrentDir()));
        SetTextIfDifferent(Lbl_MedienBibStatus,
                           QStringLiteral("Suche Audiodateien ... %1 gefunden").arg(pending));
    });
    connect(Action(QStringLiteral("MM_MB_Computer")), &QAction::triggered, this,
            &TForm1_SNV::MedienBibDurchsuchen);
    // A single-shot 20 ms timer that asks whether to search the computer. It is not started here,
    // and it asks nothing once the window is closing.
    TimerMedienBibLaden.setSingleShot(true);
    TimerMedienBibLaden.setInterval(20);
    connect(&TimerMedienBibLaden, &QTimer::timeout, this, [this] {
        if (FClosing) return;
        if (Message(QMessageBox::Question,
                    QStringLiteral("Möchten Sie Ihren Computer nach Audiodateien untersuchen lassen?"),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            MedienBibDurchsuchen();
    });

    connect(Action(QStringLiteral("PM_MB_Anhaengen")), &QAction::triggered, this,
            [this] { MedienBibInPlaylist(1); });
    connect(Action(QStringLiteral("PM_MB_HinterTitelEinfuegen")), &QAction::triggered, this,
            [this] { MedienBibInPlaylist(2); });
    connect(Action(QStringLiteral("PM_MB_Entfernen")), &QAction::triggered, this,
            &TForm1_SNV::MedienBibEntfernen);
    connect(Action(QStringLiteral("PM_PL_GeheEintragMedienBib")), &QAction::triggered, this,
            &TForm1_SNV::GeheZuEintragInMedienBib);
    connect(Action(QStringLiteral("PM_MB_Explorer")), &QAction::triggered, this, [this] {
        // The row is checked against the library count because the selector can be empty or hold
        // no valid selection.
        const int row = CB_MedienBib->SelectedIndex();
        if (row >= 0 && row < FMedienBib->Count()) ImDateimanagerAnzeigen(FMedienBib->AudioListe(row));
    });
    // The playlist entry is passed unchecked, because ImDateimanagerAnzeigen returns at once on a
    // null entry.
    connect(Action(QStringLiteral("PM_PL_Explorer")), &QAction::triggered, this,
            [this] { ImDateimanagerAnzeigen(FPlayList->Playlist(CB_Playlist->SelectedIndex())); });

    connect(Action(QStringLiteral("MM_MB_Laden")), &QAction::triggered, this, [this] {
        // The focus is remembered before the dialog and SetActiveControl puts it back afterwards.
        // The selector only takes the focus when the load succeeded.
        MerkActiveControl = FLastFocus;
        const QString name = Dialogs.OpenFile(QStringLiteral("Lade Mediathek"), kLibraryOpenFilter,
                                              FolderOf(FMedienBib->BibFilename));
        bool ok = false;
        if (!name.isEmpty()) ok = MedienBibOeffnen(name);
        SetActiveControl();
        if (ok) CB_MedienBib->setFocus(Qt::OtherFocusReason);
    });
    connect(Action(QStringLiteral("MM_MB_Speichern")), &QAction::triggered, this, [this] {
        MerkActiveControl = FLastFocus;
        MedienBibSpeichernUnter();
        SetActiveControl();
    });
    connect(Action(QStringLiteral("MM_MB_Leeren")), &QAction::triggered, this, &TForm1_SNV::MedienBibLeeren);
    // Menu items MM_MB_Sort1 to MM_MB_Sort6 each pass their number to OnSortMenuChosen, which maps
    // it to a key pair.
    for (int setting = 1; setting <= 6; ++setting)
        connect(Action(QStringLiteral("MM_MB_Sort%1").arg(setting)), &QAction::triggered, this,
                [this, setting] { OnSortMenuChosen(setting); });
    // The check mark is worked out just before the sort menu opens, from the library's current
    // sort keys.
    connect(MM_MB_Sortieren, &QMenu::aboutToShow, this, &TForm1_SNV::CheckSortMenu);
    // History entries can only be picked while the library update status is 0.
    connect(MM_MedienBib, &QMenu::aboutToShow, this,
            [this] { settings::SetHistoryItemsEnabled(MM_MedienBib, FMedienBib->UpdateStatus() == 0); });
}

// ---- library files ----

bool TForm1_SNV::LoadSaveMedienBib(bool laden)
{
    // Used for loading and saving the library's own file. A missing library file is not an error
    // and yields true, and a successful load adds the name to the history.
    library::TMedienBib& bib = *FMedienBib;
    if (laden) {
        if (!QFileInfo(bib.BibFilename).isFile()) return true;
        if (!bib.LoadFromFile(bib.BibFilename)) return false;
        AddMedienBibHistory(bib.BibFilename);
        return true;
    }
    // An unchanged library is not written again, so the close path does no work when nothing was
    // edited.
    if (!bib.Changed()) return true;
    return SaveMedienBibTo(bib.BibFilename);
}

bool TForm1_SNV::SaveMedienBibTo(const QString& filename)
{
    // The result is r.Ok alone: skipped entries raise one error box but do not make the save fail.
    const library::TSaveResult r = FMedienBib->SaveToFile(filename);
    // Entries of a drive the library no longer knows are left out; that is said once per save.
    if (r.SkippedEntries > 0) Message(QMessageBox::Critical, QStringLiteral("Mediathek-Fehler!"));
    return r.Ok;
}

bool TForm1_SNV::SaveMedienBibOrSay(const QString& filename, const QString& shownName)
{
    // Wraps SaveMedienBibTo with a message naming shownName, so callers only have to test the
    // returned flag.
    if (SaveMedienBibTo(filename)) return true;
    Message(QMessageBox::Critical,
            QStringLiteral("Die Mediathek \"%1\" konnte nicht gespeichert werden!").arg(shownName));
    return false;
}

bool TForm1_SNV::MedienBibOeffnen(const QString& filename)
{
    library::TMedienBib& bib = *FMedienBib;
    // The file is checked and pending changes are saved before anything is cleared. Refusing or
    // failing at either step therefore leaves the current library untouched.
    if (!QFileInfo(filename).isFile()) {
        Message(QMessageBox::Critical, settings::MediathekExistiertNichtText(filename));
        return false;
    }
    if (bib.Changed()) {
        switch (Message(QMessageBox::Question, QStringLiteral("Änderungen an der Mediathek speichern?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            if (!SaveMedienBibOrSay(bib.BibFilename, QFileInfo(bib.BibFilename).fileName())) return false;
            break;
        case QMessageBox::No:
            break;
        default:
            return false;
        }
    }
    bib.Clear(); // empties the selector through its message
    SetTextIfDifferent(Lbl_MedienBibStatus, QStringLiteral("Lade Mediathek..."));
    // The library was emptied just above, so a failed load leaves it empty. The status label is
    // refreshed and the error names the file.
    if (!bib.LoadFromFile(filename)) {
        MbPlLblStatusAnzeigen(true);
        Message(QMessageBox::Critical,
                QStringLiteral("Die Mediathek \"%1\" konnte nicht geladen werden!").arg(filename));
        return false;
    }
    // The merge job fills the selector when it is done.
    bib.BibFilename = filename;
    // BibFilename is set above only after a successful load, so it keeps naming the last file that
    // really opened. The history gains the same name.
    AddMedienBibHistory(filename);
    return true;
}

bool TForm1_SNV::MedienBibSpeichernUnter()
{
    library::TMedienBib& bib = *FMedienBib;
    QString name = Dialogs.SaveFile(QStringLiteral("Speichere Mediathek"), kLibrarySaveFilter,
                                    bib.BibFilename.isEmpty() ? FProgramFolder : bib.BibFilename);
    if (name.isEmpty()) return false;
    // A name typed without a suffix gets one, so "Rock" becomes "Rock.mbk". A name with any other
    // suffix is kept as it is.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".mbk");
    // BibFilename and the history change only after the file was written, so a failed save keeps
    // the old name.
    if (!SaveMedienBibOrSay(name, name)) return false;
    bib.BibFilename = name;
    AddMedienBibHistory(name);
    return true;
}

void TForm1_SNV::MedienBibLeeren()
{
    // Emptying is refused with a warning while the library update status is not 0.
    if (FMedienBib->UpdateStatus() != 0) {
        Message(QMessageBox::Warning, QStringLiteral("Computer wird gerade durchsucht!"));
        return;
    }
    if (Message(QMessageBox::Question, QStringLiteral("Soll die Mediathek wirklich geleert werden?"),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FMedienBib->Clear(); // empties the selector through its message
    // The empty library is marked as changed, so LoadSaveMedienBib(false) writes it out instead of
    // skipping the save.
    FMedienBib->SetChanged(true);
    MbPlLblStatusAnzeigen(true);
    ApplyMenuStates();
}

void TForm1_SNV::AddMedienBibHistory(const QString& name)
{
    // Without a settings object there is no history to update, and the menus are not rebuilt.
    if (!FSettings) return;
    FSettings->MB_History.AddString(name);
    FillHistoryMenus();
}

// ---- file search ----

void TForm1_SNV::MedienBibDurchsuchen()
{
    library::TMedienBib& bib = *FMedienBib;
    // A new search is refused with a warning while the update status is not 0, whatever job set
    // it.
    if (bib.UpdateStatus() != 0) {
        Message(QMessageBox::Warning, QStringLiteral("Computer wird gerade durchsucht!"));
        return;
    }
    // The folder dialog first starts in the user's music folder, or the home folder when there is
    // none, each with a trailing slash. Later searches start where the last folder was chosen.
    if (bib.InitialDialogFolder.isEmpty()) {
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        bib.InitialDialogFolder =
            music.isEmpty() ? QDir::homePath() + QLatin1Char('/') : music + QLatin1Char('/');
    }
    // The search mask comes from the playlist's generated filter, so only the file types it names
    // are found.
    ST_MedienBib->SetMask(FPlayList->GenerateMedienBibStFilter());
    MerkActiveControl = FLastFocus;
    QString folder = Dialogs.ChooseFolder(QStringLiteral("Bitte Wurzelverzeichnis der Audiodateien wählen"),
                                          bib.InitialDialogFolder);
    SetActiveControl();
    if (folder.isEmpty()) return;
    // Folders are kept with a trailing slash, so "/data/mp3" becomes "/data/mp3/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    bib.InitialDialogFolder = folder;
    // The folder joins a queue. A search already running picks it up when its current folder ends,
    // so only an idle tool is started here.
    bib.ST_Ordnerlist << folder;
    if (!ST_MedienBib->IsSearching()) StartNextFolderSearch();
}

void TForm1_SNV::StartNextFolderSearch()
{
    // Precondition: ST_Ordnerlist is not empty, and its first folder is the one searched. Status 1
    // is announced through code 100, which refreshes the menus and disables the history items.
    FMedienBib->SetUpdateStatus(1);
    OnMedienBibMessage(library::WM_MEDIENBIB, 100, 1);
    ST_MedienBib->SearchFiles(FMedienBib->ST_Ordnerlist.first(), true);
}

void TForm1_SNV::OnSearchToolMessage(int message, int id, const QString& text)
{
    // Messages that arrive after closing began, or that come from a tool with another id, are
    // ignored.
    if (FClosing || id != ST_MedienBib->ID) return;
    library::TMedienBib& bib = *FMedienBib;
    switch (message) {
    case library::WM_SEARCHTOOL_START:
        SetAuswahlStatus(QStringLiteral("Suche gestartet..."));
        TimerSuche.start();
        break;
    case library::WM_SEARCHTOOL_FOUND:
        // Files the library already holds are skipped. Each new one is read for its audio data and
        // added to the update list, whose size the search timer shows.
        if (!bib.AudioFileExists(text)) {
            auto* entry = new library::TAudioFile;
            entry->GetAudioData(text);
            bib.AddToUpdateList(entry);
        }
        break;
    case library::WM_SEARCHTOOL_END:
        TimerSuche.stop();
        // The finished folder is the queue's head and is dropped, and the next queued folder
        // starts at once. Only when the queue is empty does NewFilesUpdate(false) take in the
        // found files.
        if (!bib.ST_Ordnerlist.isEmpty()) bib.ST_Ordnerlist.removeFirst();
        if (bib.ST_Ordnerlist.isEmpty())
            bib.NewFilesUpdate(false);
        else
            StartNextFolderSearch();
        break;
    default:
        break;
    }
}

// ---- library popup ----

void TForm1_SNV::MedienBibInPlaylist(int mode)
{
    const int row = CB_MedienBib->SelectedIndex();
    // Nothing happens without a valid library selection. The playlist receives a copy, not the
    // library's own entry.
    if (row < 0 || row >= FMedienBib->Count()) return;
    auto entry = std::make_unique<library::TAudioFile>();
    entry->Assign(*FMedienBib->AudioListe(row));
    playlist::TPlaylist& pl = *FPlayList;
    int position = pl.Count();
    // Mode 1 appends, and mode 2 inserts after the playing title. With 5 entries and PlayingIndex1
    // at 2, the position is 3. With PlayingIndex1 at 4, the test 5 < 5 fails, so the entry is
    // appended at 5.
    if (mode == 2 && pl.PlayingIndex1() + 1 < pl.Count()) position = pl.PlayingIndex1() + 1;
    pl.Insert(position, std::move(entry));
    // The first entry of an empty playlist becomes the current title, with PlayingIndex2 reset to
    // -1, and it is the row selected by the refill.
    if (pl.Count() == 1) {
        position = 0;
        pl.SetPlayingIndex1(0);
        pl.SetPlayingIndex2(-1);
    }
    CB_Playlist->Refill(pl.Count(), FSources.PlaylistRow, position);
    MbPlLblStatusAnzeigen(false);
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
    StatusBarAktualisieren();
}

void TForm1_SNV::MedienBibEntfernen()
{
    library::TMedienBib& bib = *FMedienBib;
    const int row = CB_MedienBib->SelectedIndex();
    // Removal needs a valid row and an update status of 0; otherwise it is skipped silently.
    if (row < 0 || row >= bib.Count() || bib.UpdateStatus() != 0) return;
    // Status 3 is set and announced through code 100 before the deletion, and status 0 afterwards,
    // so the menus follow both changes.
    bib.SetUpdateStatus(3);
    OnMedienBibMessage(library::WM_MEDIENBIB, 100, 3);
    bib.DeleteAudiofile(row, bib.AudioListe(row));
    FillMedienBibAnzeige(row); // the same place, or the new last entry
    bib.SetUpdateStatus(0);
    OnMedienBibMessage(library::WM_MEDIENBIB, 100, 0);
}

void TForm1_SNV::GeheZuEintragInMedienBib()
{
    // Playlist gives null for an invalid selection, which ends the command here, just like an
    // entry that is not a file.
    const library::TAudioFile* selected = FPlayList->Playlist(CB_Playlist->SelectedIndex());
    if (!selected || !selected->IsFile()) return; // stations are not looked up (the command is off)
    library::TMedienBib& bib = *FMedienBib;
    // The library knows its entry by path; the selector's row is where that entry stands.
    int position = -1;
    // The entry is found by path and then located by pointer in the library list, because its
    // index is the selector's row. For example, a match at index 7 gives position 7.
    if (const library::TAudioFile* known = bib.GetAudioFileWithFilename(selected->Pfad()))
        for (int i = 0; i < bib.Count() && position < 0; ++i)
            if (bib.AudioListe(i) == known) position = i;
    if (position < 0) {
        if (Message(QMessageBox::Question,
                    QStringLiteral(
                        "Die Audiodatei wurde nicht in der Mediathek gefunden! Soll sie aufgenommen werden?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // After a yes, a copy of the playlist entry is added to the library. A negative position
        // from AddAudioFile ends the command.
        auto* copy = new library::TAudioFile;
        copy->Assign(*selected);
        position = bib.AddAudioFile(copy);
        if (position < 0) return;
        // The selector is refilled because it now has one more row, with the new entry selected.
        CB_MedienBib->Refill(bib.Count(), FSources.LibraryRow, position);
    }
    CB_MedienBib->SetSelectedIndex(position);
    CB_MedienBib->setFocus(Qt::OtherFocusReason);
    MbPlLblStatusAnzeigen(true);
}

void TForm1_SNV::ImDateimanagerAnzeigen(const library::TAudioFile* file)
{
    // Null entries, and entries that are not files, have nothing to show.
    if (!file || !file->IsFile()) return;
    // The desktop's file manager selects the file; without one the folder opens.
    const QString path = file->Pfad();
    if (QFileInfo::exists(path)) {
        // The FileManager1 ShowItems call waits up to 3000 ms on the session bus, and only an
        // ordinary reply counts as done.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        if (QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return;
    }
    // A missing file, an error reply or a timeout all end here: the entry's folder is opened
    // through QDesktopServices.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file->Ordner()));
}

// ---- sort menu ----

void TForm1_SNV::CheckSortMenu()
{
    const library::TAudioFileStringIndex key1 = library::TMedienBib::SortArray(1);
    const library::TAudioFileStringIndex key2 = library::TMedienBib::SortArray(2);
    int current = 6; // any pair not in the menu counts as the path order
    // Each setting from 1 to 5 whose two keys equal the library's current pair becomes current. If
    // several match, the last one wins, and no match leaves 6.
    for (int setting = 1; setting <= 5; ++setting) {
        const library::TSortSetting keys = library::SortSettingKeys(setting);
        if (keys.Key1 == key1 && keys.Key2 == key2) current = setting;
    }
    // Only the matching action is checked here; this code does not touch the marks of the others.
    Action(QStringLiteral("MM_MB_Sort%1").arg(current))->setChecked(true);
}

void TForm1_SNV::OnSortMenuChosen(int setting)
{
    const library::TSortSetting keys = library::SortSettingKeys(setting);
    // Choosing the order that is already active returns at once, so nothing is rebuilt.
    if (keys.Key1 == library::TMedienBib::SortArray(1) && keys.Key2 == library::TMedienBib::SortArray(2))
        return;
    library::TMedienBib::SetSortSetting(setting);
    const int row = CB_MedienBib->SelectedIndex();
    // The path of the selected entry is passed, or an empty string without a valid selection.
    const QString pfad =
        row >= 0 && row < FMedienBib->Count() ? FMedienBib->AudioListe(row)->Pfad() : QString();
    // Re-sorting answers with a refill that selects the same entry at its new place.
    FMedienBib->RebuildArtistList(pfad);
}

// ---- messages ----

void TForm1_SNV::SetAuswahlStatus(const QString& text)
{
    SetTextIfDifferent(Lbl_AuswahlStatus, text);
}

int TForm1_SNV::OnMedienBibMessage(int message, int code, const QVariant& param)
{
    // Returns 1 while closing and 0 otherwise. Playlist messages, other message kinds and unknown
    // codes cause no action.
    if (FClosing) return 1;
    if (message == library::WM_PLAYLIST) return 0;
    if (message != library::WM_MEDIENBIB) return 0;
    switch (code) {
    // Codes 2 and 3 only set the status text, while code 5 clears it and refreshes the status
    // label.
    case 2:
        SetAuswahlStatus(QStringLiteral("Mediathek wird vorbereitet..."));
        return 0;
    case 3:
        SetAuswahlStatus(QStringLiteral("Mediathek fast fertig..."));
        return 0;
    case 5:
        SetAuswahlStatus(QString());
        MbPlLblStatusAnzeigen(true);
        return 0;
    case 8:
        SetAuswahlStatus(QStringLiteral("Fülle Mediathek..."));
        // Code 8 refills the selector, and a negative row in param is raised to 0, so -1 selects
        // the first row.
        FillMedienBibAnzeige(std::max(0, param.toInt()));
        SetAuswahlStatus(QString());
        MbPlLblStatusAnzeigen(true);
        return 0;
    case 9: {
        // Code 9 ignores a negative row. Otherwise the selector is refilled at its current
        // selection index.
        const int row = param.toInt();
        if (row < 0) return 0;
        // The entry is already gone from the library: the selector shows the list as it is now.
        FillMedienBibAnzeige(CB_MedienBib->SelectedIndex());
        return 0;
    }
    case 100:
        // Code 100 carries the update status in param. The menus are refreshed and the history
        // items are enabled only at 0. At 0, pending new-drive notifications are also handled.
        ApplyMenuStates();
        settings::SetHistoryItemsEnabled(MM_MedienBib, param.toInt() == 0);
        if (param.toInt() == 0 && FMedienBib->NewDrivesNotificationCount > 0) OnVolumeArrived();
        return 0;
    default:
        return 0;
    }
}

void TForm1_SNV::OnVolumeArrived()
{
    if (FClosing || !FMedienBib) return;
    // Failed shows an error and then falls through, so the selector is refilled after a failure as
    // well as after a change. Other results leave the display as it is.
    switch (FMedienBib->NewConnectedDrive()) {
    case library::TDriveCheck::Failed:
        Message(QMessageBox::Critical,
                QStringLiteral("Laufwerke der Mediathek konnten nicht geändert werden!"));
        [[fallthrough]];
    case library::TDriveCheck::Changed:
        // Paths changed their root: the selector shows the new lines.
        FillMedienBibAnzeige(std::max(0, CB_MedienBib->SelectedIndex()));
        break;
    default:
        break;
    }
}

int TForm1_SNV::OnSoundcardsMessage(int wParam)
{
    if (FClosing) return 1;
    // Until the playlist exists, device messages are answered with 0 and no menu is built.
    if (!FPlayList) return 0;
    const auto names = [](const audio::TSoundcards& list) {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << QString::fromStdString(list.GetDevice(i).DeviceInfo.name);
        return out;
    };
    // Message 1 rebuilds the main and headset menus from one name list, each marking its own
    // current device. Message 2 rebuilds the recording menu.
    if (wParam == 1) {
        const QStringList playback = names(*FSoundcardsP);
        RebuildDeviceMenu(1, playback, FSoundcardsP->GetIndexByDevice(int(FPlayList->MainDevice())));
        RebuildDeviceMenu(2, playback, FSoundcardsP->GetIndexByDevice(int(FPlayList->HeadsetDevice())));
    } else if (wParam == 2) {
        RebuildDeviceMenu(3, names(*FSoundcardsR),
                          FSoundcardsR->GetIndexByDevice(int(FPlayList->MicrophoneDevice())));
    }
    return 0;
}

void TForm1_SNV::ChooseDevice(int path, int listPosition)
{
    // Path 3 chooses from the recording list and every other path from the playback list. The
    // position must be valid in the chosen list.
    const audio::TSoundcards& list = path == 3 ? *FSoundcardsR : *FSoundcardsP;
    if (listPosition < 0 || listPosition >= list.Count()) return;
    const auto device = uint32_t(list.GetDevice(listPosition).Device);
    // Path 1 sets the main output, path 2 the headset output, and any other path the microphone
    // device.
    if (path == 1)
        FPlayList->SetMainDevice(device);
    else if (path == 2)
        FPlayList->SetHeadsetDevice(device);
    else
        FPlayList->SetMicrophoneDevice(device);
    PlayingLblTitelAnzeigen();
    ApplyMenuStates();
}

} // namespace sonavo::app
