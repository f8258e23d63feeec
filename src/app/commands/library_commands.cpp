/*
 * Drives the media library from the main window: opening, saving and emptying library files,
 * searching chosen folders for audio files, sorting, the library and playlist context menus, and
 * volumes that come and go. Folder searches are queued in the library's ST_Ordnerlist. The search
 * tool reports start, each found file and end through OnSearchToolMessage, which passes new files
 * to the library's update list and starts the next queued folder; once the queue is empty,
 * NewFilesUpdate merges the files. Many commands refuse to act while UpdateStatus is nonzero. Rows
 * come from the window's selectors and are range-checked against the library count before use.
 */
#include "commands/library_commands.h"

#include "commands/library_job_commands.h"
#include "commands/window_context.h"
#include "history_menu.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "window_texts.h"

#include "library/audiofile.h"
#include "library/medienbib.h"
#include "library/searchtool.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "settings/settings_file.h"
#include "speech/ansagen.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace sonavo::app {

namespace {

QString FolderOf(const QString& file)
{
    // An empty name gives an empty folder; otherwise the containing folder with a trailing slash,
    // e.g. "/music/a.mbk" gives "/music/".
    if (file.isEmpty()) return {};
    return QFileInfo(file).path() + QLatin1Char('/');
}

} // namespace

TLibraryCommands::TLibraryCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                   QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    // Volumes that came while a job ran are looked at once the library is idle again.
    connect(&FCore.MedienBib(), &library::TMedienBib::JobStateChanged, this,
            [this](library::TJobState state) {
                // A pending drive notification is handled only on the change to Idle and never
                // while the window is closing.
                if (!FWindow.Closing() && state == library::TJobState::Idle &&
                    FCore.MedienBib().NewDrivesNotificationCount > 0)
                    OnVolumeArrived();
            });

    connect(&FCore, &TProgramCore::VolumeArrived, this, &TLibraryCommands::OnVolumeArrived);

    // The search tool is a child of this object; OnSearchToolMessage ignores every message whose
    // id is not this tool's ID of 8, and Recurse is set for folder searches.
    ST_MedienBib = new library::TSearchTool(this);
    ST_MedienBib->ID = 8;
    ST_MedienBib->Recurse = true;
    connect(ST_MedienBib, &library::TSearchTool::SearchMessage, this, &TLibraryCommands::OnSearchToolMessage);
    // Every 500 ms while a search runs, the status labels show the pending count and the folder
    // being searched.
    TimerSuche.setInterval(500);
    connect(&TimerSuche, &QTimer::timeout, this, [this] {
        const int pending = FCore.MedienBib().UpdateListCount();
        FWindow.SetAuswahlStatus(texts::SucheOrdner(pending, ST_MedienBib->CurrentDir()));
        FWindow.SetListStatusText(TListKind::Library, texts::SucheAudiodateienGefunden(pending));
        // The count found so far is said every few seconds (the labels are not read by themselves).
        if (++FSucheTicks % kSucheAnsageTicks == 0 && pending != FSucheGesagt) {
            FSucheGesagt = pending;
            FCore.Ansagen().Ansage(speech::SucheLaeuftAnsage(pending));
        }
    });
    connect(FMenus.MM_MB_Computer, &QAction::triggered, this, &TLibraryCommands::MedienBibDurchsuchen);
    // Single shot after 20 ms, so the question is asked from the event loop and not inside
    // OfferFirstSearch's caller.
    TimerMedienBibLaden.setSingleShot(true);
    TimerMedienBibLaden.setInterval(20);
    connect(&TimerMedienBibLaden, &QTimer::timeout, this, [this] {
        // A window that began closing during the delay asks nothing.
        if (FWindow.Closing()) return;
        if (FWindow.Message(QMessageBox::Question, texts::ComputerUntersuchenFrage,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            MedienBibDurchsuchen();
    });

    // Mode 1 appends to the playlist, mode 2 inserts after the playing title.
    connect(FMenus.PM_MB_Anhaengen, &QAction::triggered, this, [this] { MedienBibInPlaylist(1); });
    connect(FMenus.PM_MB_HinterTitelEinfuegen, &QAction::triggered, this, [this] { MedienBibInPlaylist(2); });
    connect(FMenus.PM_MB_Entfernen, &QAction::triggered, this, &TLibraryCommands::MedienBibEntfernen);
    connect(FMenus.PM_PL_GeheEintragMedienBib, &QAction::triggered, this,
            &TLibraryCommands::GeheZuEintragInMedienBib);
    connect(FMenus.PM_MB_Explorer, &QAction::triggered, this, [this] {
        const int row = FWindow.LibrarySelector().SelectedIndex();
        // A selection outside the library's range does nothing.
        if (row >= 0 && row < FCore.MedienBib().Count())
            ImDateimanagerAnzeigen(FCore.MedienBib().AudioListe(row));
    });
    connect(FMenus.PM_PL_Explorer, &QAction::triggered, this, [this] {
        // ImDateimanagerAnzeigen returns at once on a null entry or one that is not a file.
        ImDateimanagerAnzeigen(FCore.PlayList().Playlist(FWindow.PlaylistSelector().SelectedIndex()));
    });

    connect(FMenus.MM_MB_Laden, &QAction::triggered, this, [this] {
        // Focus is saved before the dialog and restored after it; the library selector takes the
        // focus only after a successful open.
        FWindow.RememberFocus();
        const QString name = FWindow.WindowDialogs().OpenFile(
            texts::LadeMediathekTitel, texts::MediathekOpenFilter,
            platform::dialogStartFolder(FolderOf(FCore.MedienBib().BibFilename)));
        bool ok = false;
        if (!name.isEmpty()) ok = MedienBibOeffnen(name);
        FWindow.RestoreFocus();
        if (ok) FWindow.LibrarySelector().setFocus(Qt::OtherFocusReason);
    });
    connect(FMenus.MM_MB_Speichern, &QAction::triggered, this, [this] {
        FWindow.RememberFocus();
        MedienBibSpeichernUnter();
        FWindow.RestoreFocus();
    });
    connect(FMenus.MM_MB_Leeren, &QAction::triggered, this, &TLibraryCommands::MedienBibLeeren);
    // Settings 1 to 6 map to MM_MB_Sort[0] to MM_MB_Sort[5]; each lambda captures its own setting.
    for (int setting = 1; setting <= 6; ++setting)
        connect(FMenus.MM_MB_Sort[setting - 1], &QAction::triggered, this,
                [this, setting] { OnSortMenuChosen(setting); });
    // The check mark is set anew each time the sort submenu opens, so it follows sort changes made
    // elsewhere.
    connect(FMenus.MM_MB_Sortieren, &QMenu::aboutToShow, this, &TLibraryCommands::CheckSortMenu);
    // History items are enabled only while UpdateStatus is 0, checked each time the library menu
    // opens.
    connect(FMenus.MM_MedienBib, &QMenu::aboutToShow, this,
            [this] { SetHistoryItemsEnabled(FMenus.MM_MedienBib, FCore.MedienBib().UpdateStatus() == 0); });
}

TLibraryCommands::~TLibraryCommands()
{
    // A running file search is stopped while the library it fills still exists.
    if (ST_MedienBib) ST_MedienBib->Break();
}

void TLibraryCommands::AbortJobs()
{
    // The queue is emptied first, so a search end message that arrives after the break finds no
    // next folder to start.
    FCore.MedienBib().ST_Ordnerlist.clear();
    if (ST_MedienBib) ST_MedienBib->Break();
    TimerSuche.stop();
    FCore.MedienBib().Abort();
}

void TLibraryCommands::ResumeJobs()
{
    // The library tells its state again, and the window shows it as the stopped job left it.
    FCore.MedienBib().ResumeAfterAbort();
}

void TLibraryCommands::OfferFirstSearch()
{
    const library::TMedienBib& bib = FCore.MedienBib();
    // The offer is made only for an idle, empty library; e.g. one loaded entry or a running job
    // skips it.
    if (bib.UpdateStatus() == 0 && bib.Count() == 0) TimerMedienBibLaden.start();
}

void TLibraryCommands::FillHistoryMenu()
{
    // A history entry is opened when chosen, and the selector takes focus only if opening
    // succeeded.
    app::FillHistoryMenu(FMenus.MM_MedienBib, FCore.Settings()->MB_History, THistoryMenuKind::Mediathek,
                         FCore.MedienBib().UpdateStatus() == 0, [this](const QString& name) {
                             if (MedienBibOeffnen(name))
                                 FWindow.LibrarySelector().setFocus(Qt::OtherFocusReason);
                         });
}

// ---- library files ----

bool TLibraryCommands::LoadSaveMedienBib(bool laden)
{
    library::TMedienBib& bib = FCore.MedienBib();
    if (laden) {
        // A library file that does not exist is no error: nothing is loaded and true is returned.
        if (!QFileInfo(bib.BibFilename).isFile()) return true;
        const bool loaded = bib.LoadFromFile(bib.BibFilename);
        // A partial read is reported before the result is checked; a failed load returns false and
        // adds nothing to the history.
        SayIfDamaged(bib.BibFilename, loaded);
        if (!loaded) return false;
        AddMedienBibHistory(bib.BibFilename);
        return true;
    }
    // An unchanged library is not written, and that counts as success.
    if (!bib.Changed()) return true;
    return SaveMedienBibTo(bib.BibFilename);
}

bool TLibraryCommands::SaveMedienBibTo(const QString& filename)
{
    const library::TSaveResult r = FCore.MedienBib().SaveToFile(filename);
    // Entries of a drive the library no longer knows are left out; that is said once per save.
    if (r.SkippedEntries > 0) FWindow.Message(QMessageBox::Critical, texts::MediathekFehler);
    // Only one of the two copy messages can show: a failed copy wins over a copy name.
    if (r.KeepCopyFailed)
        FWindow.Message(QMessageBox::Critical, texts::BeschaedigteMediathekNichtGesichert(filename));
    else if (!r.KeptCopy.isEmpty())
        FWindow.Message(QMessageBox::Information, texts::BeschaedigteMediathekAufbewahrt(r.KeptCopy));
    // The result is Ok alone; the messages above do not change it.
    return r.Ok;
}

void TLibraryCommands::SayIfDamaged(const QString& filename, bool loaded)
{
    const library::TMedienBib& bib = FCore.MedienBib();
    // What could not be read stays in the file until the next save keeps a copy of it. A file that is
    // no library at all is kept the same way, and its load failure is said by the caller.
    if (loaded && bib.LastLoadIncomplete())
        FWindow.Message(QMessageBox::Warning, texts::MediathekTeilweiseGelesen(
                                                  filename, library::TMedienBib::DamagedCopyName(filename)));
}

bool TLibraryCommands::SaveMedienBibOrSay(const QString& filename, const QString& shownName)
{
    // The caller's shownName is used only in the failure message; a successful save says nothing
    // more here.
    if (SaveMedienBibTo(filename)) return true;
    FWindow.Message(QMessageBox::Critical, texts::MediathekNichtGespeichert(shownName));
    return false;
}

bool TLibraryCommands::MedienBibOeffnen(const QString& filename)
{
    library::TMedienBib& bib = FCore.MedienBib();
    // A missing file is reported before any question, so the user is not asked to save the current
    // library for nothing.
    if (!QFileInfo(filename).isFile()) {
        FWindow.Message(QMessageBox::Critical, MediathekExistiertNichtText(filename));
        return false;
    }
    // With unsaved changes: Yes saves to the current file and cancels the open if saving fails; No
    // discards them; Cancel or closing the box cancels the open.
    if (bib.Changed()) {
        switch (FWindow.Message(QMessageBox::Question, texts::MediathekAenderungenSpeichern,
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
    // The row is taken before ReplaceFromFile empties the selector, so a failed load can select it
    // again if the kept library still has that row.
    const int selected = FWindow.LibrarySelector().SelectedIndex();
    FWindow.SetListStatusText(TListKind::Library, texts::LadeMediathek);
    // The selector is emptied and, when the file cannot be read, shows the kept library again.
    const bool loaded = bib.ReplaceFromFile(filename);
    if (!loaded) {
        if (selected >= 0 && selected < bib.Count()) FWindow.LibrarySelector().SetSelectedIndex(selected);
        FWindow.SetAuswahlStatus(QString());
        FWindow.Message(QMessageBox::Critical, texts::MediathekNichtGeladen(filename));
    }
    SayIfDamaged(filename, loaded);
    if (!loaded) return false;
    // The merge job fills the selector when it is done.
    bib.BibFilename = filename;
    AddMedienBibHistory(filename);
    return true;
}

bool TLibraryCommands::MedienBibSpeichernUnter()
{
    library::TMedienBib& bib = FCore.MedienBib();
    QString name =
        FWindow.WindowDialogs().SaveFile(texts::SpeichereMediathekTitel, texts::MediathekSaveFilter,
                                         platform::dialogStartFolder(bib.BibFilename));
    if (name.isEmpty()) return false;
    // A name without a suffix gets ".mbk", e.g. "archiv" becomes "archiv.mbk"; any existing suffix
    // is kept as it is.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".mbk");
    // The full path is both the target and the name shown if saving fails; the library's file name
    // changes only after a successful save.
    if (!SaveMedienBibOrSay(name, name)) return false;
    bib.BibFilename = name;
    AddMedienBibHistory(name);
    return true;
}

void TLibraryCommands::MedienBibLeeren()
{
    // Emptying is refused while a library job runs.
    if (FCore.MedienBib().UpdateStatus() != 0) {
        FWindow.Message(QMessageBox::Warning, texts::ComputerWirdDurchsucht);
        return;
    }
    if (FWindow.Message(QMessageBox::Question, texts::MediathekWirklichLeeren,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FCore.MedienBib().Clear(); // the list follows
    // The empty library is marked changed, so a later save writes it like any other change.
    FCore.MedienBib().SetChanged(true);
    FCore.NotifyChanged();
}

void TLibraryCommands::AddMedienBibHistory(const QString& name)
{
    // The name is added to the settings' history, and the menu is rebuilt from it at once.
    FCore.Settings()->MB_History.AddString(name);
    FillHistoryMenu();
}

// ---- file search ----

void TLibraryCommands::MedienBibDurchsuchen()
{
    library::TMedienBib& bib = FCore.MedienBib();
    // A new search is not started while a library job runs.
    if (bib.UpdateStatus() != 0) {
        FWindow.Message(QMessageBox::Warning, texts::ComputerWirdDurchsucht);
        return;
    }
    // No folder yet, or one that is gone: the music folder, else the home folder.
    bib.InitialDialogFolder =
        platform::dialogStartFolder(platform::withTrailingSlash(bib.InitialDialogFolder));
    // The search mask is taken from the playlist anew each time this command runs.
    ST_MedienBib->SetMask(FCore.PlayList().GenerateMedienBibStFilter());
    FWindow.RememberFocus();
    QString folder =
        FWindow.WindowDialogs().ChooseFolder(texts::WurzelverzeichnisWaehlen, bib.InitialDialogFolder);
    FWindow.RestoreFocus();
    if (folder.isEmpty()) return;
    // Folders are kept with a trailing slash, e.g. "/home/u/Musik" becomes "/home/u/Musik/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    bib.InitialDialogFolder = folder;
    bib.ST_Ordnerlist << folder;
    // A folder chosen while a search runs only joins the queue; the end of the running search
    // starts the next folder.
    if (!ST_MedienBib->IsSearching()) StartNextFolderSearch();
}

void TLibraryCommands::StartNextFolderSearch()
{
    // The first queued folder is searched and stays at the head of the queue until its end message
    // removes it.
    FCore.MedienBib().SetJobState(library::TJobState::Searching);
    ST_MedienBib->SearchFiles(FCore.MedienBib().ST_Ordnerlist.first(), true);
}

void TLibraryCommands::OnSearchToolMessage(int message, int id, const QString& text)
{
    // Messages that arrive after closing began, or that come from another search tool, are
    // dropped.
    if (FWindow.Closing() || id != ST_MedienBib->ID) return;
    library::TMedienBib& bib = FCore.MedienBib();
    switch (message) {
    case library::WM_SEARCHTOOL_START:
        FWindow.SetAuswahlStatus(texts::SucheGestartet);
        // Tick and spoken counts are reset for each folder, so the first 5 s mark of every folder
        // may speak again.
        FSucheTicks = 0;
        FSucheGesagt = -1;
        TimerSuche.start();
        break;
    case library::WM_SEARCHTOOL_FOUND:
        // Files the library already knows are skipped; each new one has its audio data read and is
        // passed to the library's update list.
        if (!bib.AudioFileExists(text)) {
            auto* entry = new library::TAudioFile;
            entry->GetAudioData(text);
            bib.AddToUpdateList(entry);
        }
        break;
    case library::WM_SEARCHTOOL_END:
        TimerSuche.stop();
        // The finished folder is removed; an empty queue ends with an announcement and the merge,
        // otherwise the next folder starts.
        if (!bib.ST_Ordnerlist.isEmpty()) bib.ST_Ordnerlist.removeFirst();
        if (bib.ST_Ordnerlist.isEmpty()) {
            // Said whatever has the focus: a long search should not end in silence.
            FCore.Ansagen().Ansage(speech::SucheBeendetAnsage(bib.UpdateListCount()));
            bib.NewFilesUpdate(false);
        } else
            StartNextFolderSearch();
        break;
    default:
        break;
    }
}

// ---- library popup ----

void TLibraryCommands::MedienBibInPlaylist(int mode)
{
    const int row = FWindow.LibrarySelector().SelectedIndex();
    if (row < 0 || row >= FCore.MedienBib().Count()) return;
    // The playlist gets its own copy of the library entry, not the entry itself.
    auto entry = std::make_unique<library::TAudioFile>();
    entry->Assign(*FCore.MedienBib().AudioListe(row));
    const QString name = EntryName(*entry);
    playlist::TPlaylist& pl = FCore.PlayList();
    int position = pl.Count();
    // Mode 2 goes right after the playing title, e.g. playing index 3 of 10 entries gives position
    // 4, while playing the last one (9) fails 10 < 10 and appends at 10.
    if (mode == 2 && pl.PlayingIndex1() + 1 < pl.Count()) position = pl.PlayingIndex1() + 1;
    pl.Insert(position, std::move(entry));
    // The first entry of a playlist that was empty becomes the playing title, with no second
    // index.
    if (pl.Count() == 1) {
        position = 0;
        pl.SetPlayingIndex1(0);
        pl.SetPlayingIndex2(-1);
    }
    FCore.NotifyPlaylistChanged(position);
    // The library keeps the focus: nothing there shows the change.
    FCore.Ansagen().Ansage(speech::Bestaetigung(
        mode == 1 ? speech::TBestaetigung::Angehaengt : speech::TBestaetigung::Eingefuegt, name));
}

void TLibraryCommands::MedienBibEntfernen()
{
    library::TMedienBib& bib = FCore.MedienBib();
    const int row = FWindow.LibrarySelector().SelectedIndex();
    // No removal happens while a library job runs or when the selection is out of range.
    if (row < 0 || row >= bib.Count() || bib.UpdateStatus() != 0) return;
    // The state is Busy only for the removal itself and goes back to Idle right after it.
    bib.SetJobState(library::TJobState::Busy);
    // The list follows: the same place shows the next entry, or the new last one.
    bib.DeleteAudiofile(row, bib.AudioListe(row));
    bib.SetJobState(library::TJobState::Idle);
}

void TLibraryCommands::GeheZuEintragInMedienBib()
{
    const library::TAudioFile* selected =
        FCore.PlayList().Playlist(FWindow.PlaylistSelector().SelectedIndex());
    if (!selected || !selected->IsFile()) return; // stations are not looked up (the command is off)
    library::TMedienBib& bib = FCore.MedienBib();
    // The library knows its entry by path; the selector's row is where that entry stands.
    int position = -1;
    // The lookup by path gives a pointer; the scan finds that pointer's row by identity and stops
    // at the first match.
    if (const library::TAudioFile* known = bib.GetAudioFileWithFilename(selected->Pfad()))
        for (int i = 0; i < bib.Count() && position < 0; ++i)
            if (bib.AudioListe(i) == known) position = i;
    // An entry missing from the library is added as a copy only if the user agrees.
    if (position < 0) {
        if (FWindow.Message(QMessageBox::Question, texts::NichtInMediathekAufnehmen,
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        auto* copy = new library::TAudioFile;
        copy->Assign(*selected);
        position = bib.AddAudioFile(copy); // the list follows, showing it
        // When AddAudioFile gives a negative position, the selection and focus are left as they
        // were.
        if (position < 0) return;
    }
    FWindow.LibrarySelector().SetSelectedIndex(position);
    FWindow.LibrarySelector().setFocus(Qt::OtherFocusReason);
}

void TLibraryCommands::ImDateimanagerAnzeigen(const library::TAudioFile* file)
{
    if (!file || !file->IsFile()) return;
    // The desktop's file manager selects the file; without one the folder opens.
    const QString path = file->Pfad();
    // Only an existing file goes to the file manager's ShowItems call over the session bus, and
    // the call waits at most 3000 ms.
    if (QFileInfo::exists(path)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs and a startup id, here an empty string.
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Only a proper reply counts; an error or a timeout falls through to opening the folder.
        if (QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return;
    }
    // This is also the path taken for a file that no longer exists.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file->Ordner()));
}

// ---- sort menu ----

void TLibraryCommands::CheckSortMenu()
{
    const library::TAudioFileStringIndex key1 = library::TMedienBib::SortArray(1);
    const library::TAudioFileStringIndex key2 = library::TMedienBib::SortArray(2);
    // The two active keys are compared with settings 1 to 5, e.g. keys matching setting 3 check
    // item 3, and a pair matching none checks item 6.
    int current = 6; // any pair not in the menu counts as the path order
    for (int setting = 1; setting <= 5; ++setting) {
        const library::TSortSetting keys = library::SortSettingKeys(setting);
        if (keys.Key1 == key1 && keys.Key2 == key2) current = setting;
    }
    FMenus.MM_MB_Sort[current - 1]->setChecked(true);
}

void TLibraryCommands::OnSortMenuChosen(int setting)
{
    const library::TSortSetting keys = library::SortSettingKeys(setting);
    // Choosing the order already in use does nothing.
    if (keys.Key1 == library::TMedienBib::SortArray(1) && keys.Key2 == library::TMedienBib::SortArray(2))
        return;
    library::TMedienBib::SetSortSetting(setting);
    const int row = FWindow.LibrarySelector().SelectedIndex();
    // The selected entry's path, or an empty string without a valid selection, lets the rebuilt
    // list select the same entry again.
    const QString pfad =
        row >= 0 && row < FCore.MedienBib().Count() ? FCore.MedienBib().AudioListe(row)->Pfad() : QString();
    // Re-sorting answers with a refill that selects the same entry at its new place.
    FCore.MedienBib().RebuildArtistList(pfad);
}

// ---- volumes ----

void TLibraryCommands::OnVolumeArrived()
{
    // Ignored while closing; only a Failed drive check is reported, and every other result stays
    // silent.
    if (FWindow.Closing()) return;
    // The list follows the moved entries.
    if (FCore.MedienBib().NewConnectedDrive() == library::TDriveCheck::Failed)
        FWindow.Message(QMessageBox::Critical, texts::LaufwerkeNichtGeaendert);
}

} // namespace sonavo::app
