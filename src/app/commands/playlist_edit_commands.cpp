/*
 * Handles the playlist editing commands: appending files, folders and clipboard file lists,
 * sorting, clearing, removing, moving, an internal entry clipboard, repair and clean-up, the tag
 * dialog for playlist and library entries, and inserting radio stations. Each playlist change goes
 * through AfterChange, which hands the row to select to the core's NotifyPlaylistChanged. The file
 * dialog and the tag dialog run through the replaceable OpenFiles and ExecMetaDlg members set in
 * the constructor. FillState reports the clipboard, desktop clipboard and station-list state for
 * the window's enabling rules. A repair that finds missing entries starts a repeating timer that
 * waits until no library job runs and then cleans up without asking again.
 */
#include "commands/playlist_edit_commands.h"

#include "command_rules.h"
#include "commands/announcements.h"
#include "commands/window_context.h"
#include "dialogs/meta_dlg.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "window_texts.h"

#include "speech/ansagen.h"

#include "library/audiofile.h"
#include "library/medienbib.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlistedit.h"
#include "playlist/radiosender.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

namespace sonavo::app {

namespace {

// The MIME type of file lists on the desktop clipboard, checked for the menu state and read when
// appending from the clipboard.
const QString kUriList = QStringLiteral("text/uri-list");

// Missing MIME data counts as no files.
bool ClipboardHasFiles()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(kUriList);
}

} // namespace

TPlaylistEditCommands::TPlaylistEditCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                             QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window),
      FClipboard(std::make_unique<playlist::TAudioFileClipboard>())
{
    // Without a window dialog the result is an empty list, which the callers treat as cancelled.
    OpenFiles = [this](const QString& title, const QString& filter, const QString& start) {
        return FWindow.WindowDialogs().OpenFiles ? FWindow.WindowDialogs().OpenFiles(title, filter, start)
                                                 : QStringList();
    };
    // True only when the dialog is accepted.
    ExecMetaDlg = [](TMetaDlg& dlg) { return dlg.exec() == QDialog::Accepted; };

    connect(FMenus.MM_PL_Dateien, &QAction::triggered, this, &TPlaylistEditCommands::DateienAnhaengen);
    connect(FMenus.MM_PL_Ordner, &QAction::triggered, this, &TPlaylistEditCommands::OrdnerAnhaengen);
    connect(FMenus.PM_PL_WindowsZwischenablage, &QAction::triggered, this,
            &TPlaylistEditCommands::ZwischenablageAnhaengen);
    // Modes 1 to 4 map to MM_PL_Sort[0] to [3]; each lambda keeps its own copy of modus.
    for (int modus = 1; modus <= 4; ++modus)
        connect(FMenus.MM_PL_Sort[modus - 1], &QAction::triggered, this, [this, modus] { Sortieren(modus); });
    connect(FMenus.MM_PL_Leeren, &QAction::triggered, this, &TPlaylistEditCommands::Leeren);
    connect(FMenus.PM_PL_Entfernen, &QAction::triggered, this, &TPlaylistEditCommands::Entfernen);
    connect(FMenus.PM_PL_NachOben, &QAction::triggered, this, [this] { Verschieben(-1); });
    connect(FMenus.PM_PL_NachUnten, &QAction::triggered, this, [this] { Verschieben(1); });
    connect(FMenus.PM_PL_Kopieren, &QAction::triggered, this, &TPlaylistEditCommands::Kopieren);
    connect(FMenus.PM_MB_Kopieren, &QAction::triggered, this, &TPlaylistEditCommands::MedienBibKopieren);
    connect(FMenus.PM_PL_Ausschneiden, &QAction::triggered, this, &TPlaylistEditCommands::Ausschneiden);
    connect(FMenus.PM_PL_Einfuegen, &QAction::triggered, this, &TPlaylistEditCommands::Einfuegen);
    connect(FMenus.MM_PL_Aktualisieren, &QAction::triggered, this, &TPlaylistEditCommands::Aktualisieren);
    connect(FMenus.MM_PL_Aufraeumen, &QAction::triggered, this, [this] { Aufraeumen(true); });
    connect(FMenus.PM_MB_Eigenschaften, &QAction::triggered, this,
            &TPlaylistEditCommands::EigenschaftenMedienBib);
    connect(FMenus.PM_PL_Eigenschaften, &QAction::triggered, this,
            &TPlaylistEditCommands::EigenschaftenPlaylist);
    // The station submenu is refilled each time the playlist context menu is about to show.
    connect(FMenus.PM_Playlist, &QMenu::aboutToShow, this, &TPlaylistEditCommands::FillRadiosenderMenu);
    // The desktop clipboard changes outside the program: the context menu follows it. Its formats are
    // asked once per change, as asking another program's clipboard may take a while.
    FClipboardHasFiles = ClipboardHasFiles();
    // NotifyChanged lets the paste-from-desktop item follow the new clipboard contents.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        FClipboardHasFiles = ClipboardHasFiles();
        FCore.NotifyChanged();
    });

    // New or re-read library entries: the playlist's copies take their texts.
    connect(&FCore.MedienBib(), &library::TMedienBib::MergeDone, this,
            &TPlaylistEditCommands::OnLibraryMerged);

    // The timer is not single shot: it fires every 25 ms until the library is idle or the window
    // closes, and it is stopped before the clean-up runs.
    TimerAufraeumen.setObjectName(QStringLiteral("TimerAufraeumen"));
    TimerAufraeumen.setProperty("Tag", 2);
    TimerAufraeumen.setInterval(25);
    connect(&TimerAufraeumen, &QTimer::timeout, this, [this] {
        if (FWindow.Closing()) {
            TimerAufraeumen.stop();
            return;
        }
        // The clean-up asks the library, so it waits until no library job runs.
        if (FCore.MedienBib().UpdateStatus() != 0) return;
        TimerAufraeumen.stop();
        // No question here; the user already said Yes in Aktualisieren.
        Aufraeumen(false);
    });
}

TPlaylistEditCommands::~TPlaylistEditCommands() = default;

void TPlaylistEditCommands::FillState(TCommandState& s) const
{
    s.ClipboardHasRecord = FClipboard->HasRecord();
    s.ClipboardHasFiles = FClipboardHasFiles;
    // The "(Keine)" placeholder is added disabled, so a menu holding only it counts as empty.
    s.StationListNotEmpty = FMenus.PM_PL_Radiosender->actions().size() > 0 &&
                            FMenus.PM_PL_Radiosender->actions().constFirst()->isEnabled();
}

void TPlaylistEditCommands::AfterChange(int row)
{
    FCore.NotifyPlaylistChanged(row);
}

// ---- appending ----

void TPlaylistEditCommands::AppendAndShow(const QStringList& files)
{
    playlist::TPlaylist& pl = FCore.PlayList();
    const playlist::TAppendResult r =
        playlist::AppendFiles(pl, files, &FCore.MedienBib(), FWindow.PlaylistSelector().SelectedIndex());
    // The append's own selection if it gives one, otherwise the current row stays selected.
    AfterChange(r.Selection >= 0 ? r.Selection : FWindow.PlaylistSelector().SelectedIndex());
    FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
    // The count of appended titles is announced in thousands form via Tausender.
    AnsageWhenActive(FWindow.DialogParent(), FCore.Ansagen(),
                     speech::Bestaetigung(speech::TBestaetigung::TitelHinzu, speech::Tausender(r.Count)));
}

void TPlaylistEditCommands::DateienAnhaengen()
{
    library::TMedienBib& bib = FCore.MedienBib();
    const QString start = platform::dialogStartFolder(bib.InitialDialogFolder);
    // Focus is remembered before the dialog and restored after it, including on cancel.
    FWindow.RememberFocus();
    const QStringList files = OpenFiles(texts::AudiodateienAnhaengenTitel, FCore.PlayList().Filter(), start);
    FWindow.RestoreFocus();
    if (files.isEmpty()) return;
    // The next dialog starts in the folder of the first chosen file, with a trailing slash.
    bib.InitialDialogFolder = QFileInfo(files.constFirst()).path() + QLatin1Char('/');
    AppendAndShow(files);
}

void TPlaylistEditCommands::OrdnerAnhaengen()
{
    library::TMedienBib& bib = FCore.MedienBib();
    FWindow.RememberFocus();
    const QString folder = FWindow.WindowDialogs().ChooseFolder(
        texts::WurzelverzeichnisWaehlen,
        platform::dialogStartFolder(platform::withTrailingSlash(bib.InitialDialogFolder)));
    FWindow.RestoreFocus();
    if (folder.isEmpty()) return;
    bib.InitialDialogFolder = platform::withTrailingSlash(folder);
    playlist::TPlaylist& pl = FCore.PlayList();
    // The search status is cleared here only when nothing was found.
    FWindow.SetListStatusText(TListKind::Playlist, texts::SucheGestartet);
    const QStringList files =
        playlist::CollectAudioFiles(folder, playlist::AudioMask(pl.GenerateMedienBibStFilter()));
    if (files.isEmpty()) {
        FWindow.SetListStatusText(TListKind::Playlist, QString());
        FWindow.Message(QMessageBox::Information, texts::KeineAudiodateienImOrdner(folder));
        return;
    }
    AppendAndShow(files);
}

void TPlaylistEditCommands::ZwischenablageAnhaengen()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QStringList files;
    // The URI list is decoded as UTF-8 and filtered with the same audio mask.
    if (mime && mime->hasFormat(kUriList))
        files = playlist::FilesFromUriList(QString::fromUtf8(mime->data(kUriList)),
                                           playlist::AudioMask(FCore.PlayList().GenerateMedienBibStFilter()));
    if (files.isEmpty()) {
        FWindow.Message(QMessageBox::Information, texts::ZwischenablageOhneAudiodateien);
        return;
    }
    AppendAndShow(files);
}

// ---- sorting, emptying ----

void TPlaylistEditCommands::Sortieren(int modus)
{
    playlist::TPlaylist& pl = FCore.PlayList();
    // With fewer than two entries there is nothing to sort, so no question is asked.
    if (pl.Count() < 2) return;
    if (FWindow.Message(QMessageBox::Question, texts::PlaylistSortierenFrage(modus),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    pl.SortListe(modus);
    // After sorting, the selection moves to the first row.
    AfterChange(pl.Count() > 0 ? 0 : -1);
}

void TPlaylistEditCommands::Leeren()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    if (FWindow.Message(QMessageBox::Question, texts::PlaylistLeerenFrage,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    pl.Clear();
    // -1 leaves no row selected in the empty list.
    AfterChange(-1);
}

// ---- removing, moving, clipboard ----

void TPlaylistEditCommands::Entfernen()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    const int sel = FWindow.PlaylistSelector().SelectedIndex();
    if (sel < 0 || sel >= pl.Count()) return;
    // RemoveEntry returns the row to select after the removal.
    AfterChange(playlist::RemoveEntry(pl, sel));
}

void TPlaylistEditCommands::Verschieben(int delta)
{
    const int row = playlist::MoveEntry(FCore.PlayList(), FWindow.PlaylistSelector().SelectedIndex(), delta);
    // A negative result means nothing moved, so no notification is sent.
    if (row >= 0) AfterChange(row);
}

void TPlaylistEditCommands::Kopieren()
{
    // No selection gives a null entry: nothing is copied, but NotifyChanged still runs.
    if (const library::TAudioFile* f =
            FCore.PlayList().Playlist(FWindow.PlaylistSelector().SelectedIndex())) {
        FClipboard->Copy(*f);
        FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::Kopiert, EntryName(*f)));
    }
    FCore.NotifyChanged();
}

void TPlaylistEditCommands::MedienBibKopieren()
{
    const library::TMedienBib& bib = FCore.MedienBib();
    const int row = FWindow.LibrarySelector().SelectedIndex();
    if (row >= 0 && row < bib.Count()) {
        FClipboard->Copy(*bib.AudioListe(row));
        FCore.Ansagen().Ansage(
            speech::Bestaetigung(speech::TBestaetigung::Kopiert, EntryName(*bib.AudioListe(row))));
    }
    FCore.NotifyChanged();
}

void TPlaylistEditCommands::Ausschneiden()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    const int sel = FWindow.PlaylistSelector().SelectedIndex();
    if (sel < 0 || sel >= pl.Count()) return;
    // The name is taken before the cut, since the entry then leaves the list.
    const QString name = EntryName(*pl.Playlist(sel));
    AfterChange(FClipboard->Cut(pl, sel));
    // After the list has read its new row.
    FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::Ausgeschnitten, name));
}

void TPlaylistEditCommands::Einfuegen()
{
    const int row =
        FClipboard->Paste(FCore.PlayList(), FWindow.PlaylistSelector().SelectedIndex(), &FCore.MedienBib());
    // A negative row means nothing was pasted.
    if (row >= 0) AfterChange(row);
}

// ---- repair and clean-up ----

void TPlaylistEditCommands::Aktualisieren()
{
    if (FWindow.Message(QMessageBox::Question, texts::PlaylistAktualisierenFrage,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The selection is read before the repair and selected again afterwards.
    const int sel = FWindow.PlaylistSelector().SelectedIndex();
    FWindow.SetListStatusText(TListKind::Playlist, texts::AktualisierePlaylist);
    const playlist::TRepairResult r = playlist::Aktualisieren(FCore.PlayList(), FCore.MedienBib());
    AfterChange(sel);
    if (r.Missing > 0) {
        // On Yes, the clean-up is left to the timer, which waits for the library to be idle.
        if (FWindow.Message(QMessageBox::Question, texts::AktualisiertUndNichtGefunden(r.Updated, r.Missing),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            TimerAufraeumen.start();
    } else if (r.Updated > 0) {
        FWindow.Message(QMessageBox::Information, texts::AktualisierteAudiodateien(r.Updated));
    } else {
        FWindow.Message(QMessageBox::Information, texts::PlaylistBereitsAktuell);
    }
}

void TPlaylistEditCommands::Aufraeumen(bool ask)
{
    if (ask && FWindow.Message(QMessageBox::Question, texts::PlaylistAufraeumenFrage,
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    playlist::TPlaylist& pl = FCore.PlayList();
    const int sel = FWindow.PlaylistSelector().SelectedIndex();
    FWindow.SetListStatusText(TListKind::Playlist, texts::PlaylistAufraeumen);
    const playlist::TCleanupResult r = playlist::Aufraeumen(pl, &FCore.MedienBib());
    // Each removed row before the selection moves it up once. Selection 5 with removed rows {1, 3,
    // 7} gives 4, then 3, and 7 is not below 3, so row 3. The clamp keeps the row inside the
    // shorter list, and an empty list gives -1.
    int row = sel;
    for (int removed : r.RemovedRows)
        if (removed < row) --row;
    AfterChange(pl.Count() > 0 ? std::clamp(row, 0, pl.Count() - 1) : -1);
    FWindow.Message(QMessageBox::Information, r.Removed() > 0 ? texts::EntfernteAudiodateien(r.Removed())
                                                              : texts::AlleAudiodateienInPlaylistVorhanden);
}

// ---- library messages ----

void TPlaylistEditCommands::OnLibraryMerged(bool aSynchronise)
{
    // Runs only when the merge asks for synchronising; otherwise the playlist is left as it is.
    if (FWindow.Closing() || !aSynchronise) return;
    // A non-empty result lists the changed entries, so the list is refreshed with the current
    // selection.
    if (!playlist::SynchNewFilesWithMedienBib(FCore.PlayList(), FCore.MedienBib()).empty())
        AfterChange(FWindow.PlaylistSelector().SelectedIndex());
}

void TPlaylistEditCommands::CopyOntoDuplicates()
{
    if (FWindow.Closing()) return;
    const int selected = FWindow.PlaylistSelector().SelectedIndex();
    // Other playlist entries with the same file take the edited texts; the list is refreshed only
    // if any changed.
    if (!playlist::CopyOntoDuplicates(FCore.PlayList(), selected).empty()) AfterChange(selected);
}

// ---- tag dialog ----

bool TPlaylistEditCommands::EditTexts(const library::TAudioFile& entry, TMetaTexts& result)
{
    FWindow.RememberFocus();
    TMetaDlg dlg(FWindow.DialogParent(), entry);
    // The dialog's speech output goes through this class's OnSpeak.
    dlg.OnSpeak = OnSpeak;
    dlg.SchriftartZuweisen(FWindow.ProgramFont(), FWindow.BackgroundColor());
    const bool ok = ExecMetaDlg(dlg);
    // The result is written only when the dialog was accepted.
    if (ok) result = dlg.Ergebnis();
    // Cancelled: the focus goes back at once; accepted, the caller gives it back once the list shows
    // the edited entry, so that the screen reader reads the new texts.
    if (!ok) FWindow.RestoreFocus();
    return ok;
}

void TPlaylistEditCommands::EigenschaftenMedienBib()
{
    library::TMedienBib& bib = FCore.MedienBib();
    const int sel = FWindow.LibrarySelector().SelectedIndex();
    if (sel < 0 || sel >= bib.Count()) return;
    TMetaTexts t;
    if (!EditTexts(*bib.AudioListe(sel), t)) return;
    // The job may have started while the dialog was open.
    if (bib.UpdateStatus() != 0) {
        FWindow.RestoreFocus();
        FWindow.Message(QMessageBox::Warning, texts::ComputerWirdDurchsucht);
        return;
    }
    int i = sel;
    // The entry is found by index, with an empty path. ChangeEigenschaften may update i, and the
    // list selects the row it reports.
    const bool changed = bib.ChangeEigenschaften(i, {}, t.Artist, t.Titel, t.Album, t.Jahr);
    if (changed) FWindow.LibrarySelector().SetSelectedIndex(i); // the list shows it there
    FWindow.RestoreFocus();
    if (!changed) return;
    // Queued, so the playlist copies are updated from the event loop after this handler returns.
    QMetaObject::invokeMethod(
        this, [this] { OnLibraryMerged(true); }, Qt::QueuedConnection);
}

void TPlaylistEditCommands::EigenschaftenPlaylist()
{
    playlist::TPlaylist& pl = FCore.PlayList();
    const int sel = FWindow.PlaylistSelector().SelectedIndex();
    const library::TAudioFile* entry = pl.Playlist(sel);
    // Only file entries can be edited; a missing selection or a non-file entry does nothing.
    if (!entry || !entry->IsFile()) return;
    // The path is copied before the dialog; with i = -1, the library looks the entry up by this
    // path.
    const QString pfad = entry->Pfad();
    TMetaTexts t;
    if (!EditTexts(*entry, t)) return;
    if (pl.ChangeEigenschaften(sel, t.Artist, t.Titel, t.Album, t.Jahr)) AfterChange(sel);
    library::TMedienBib& bib = FCore.MedienBib();
    int i = -1;
    // The library copy is changed only while no library job runs.
    if (bib.UpdateStatus() == 0 && bib.ChangeEigenschaften(i, pfad, t.Artist, t.Titel, t.Album, t.Jahr))
        FWindow.LibrarySelector().SetSelectedIndex(i); // the list shows it there
    FWindow.RestoreFocus();
    // Queued, so the duplicates are updated after this handler has returned.
    QMetaObject::invokeMethod(
        this, [this] { CopyOntoDuplicates(); }, Qt::QueuedConnection);
}

// ---- stations ----

void TPlaylistEditCommands::FillRadiosenderMenu()
{
    QMenu* menu = FMenus.PM_PL_Radiosender;
    // The old items are deleted later from the event loop, not at once.
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        a->deleteLater();
    }
    std::vector<playlist::TSender> stations;
    playlist::TRadiosenderThread* radio = FCore.PlayList().Radiosender();
    // A slow directory holds the menu only for the limit; the menu says "(Keine)" meanwhile.
    if (radio && radio->WaitFor(playlist::kRadiosenderWaitLimit)) stations = radio->Radiosender();
    for (int i = 0; i < static_cast<int>(stations.size()); ++i) {
        QString caption = stations[size_t(i)].Name;
        // A doubled '&' shows a literal ampersand instead of marking a shortcut letter.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = menu->addAction(caption);
        a->setData(i);
        // The index is checked again against the thread's current Count when the item is used.
        connect(a, &QAction::triggered, this, [this, i] { RadiosenderEinfuegen(i); });
    }
    if (stations.empty()) menu->addAction(texts::KeineRadiosender)->setEnabled(false);
    FCore.NotifyChanged(); // the station item follows the list
}

void TPlaylistEditCommands::RadiosenderEinfuegen(int index)
{
    playlist::TRadiosenderThread* radio = FCore.PlayList().Radiosender();
    if (!radio || index < 0 || index >= radio->Count()) return;
    playlist::TPlaylist& pl = FCore.PlayList();
    // The station becomes a playlist record inserted at the selection; the returned row is then
    // selected.
    const int row = playlist::InsertAtSelection(pl, playlist::StationRecord(radio->Get(index)),
                                                FWindow.PlaylistSelector().SelectedIndex());
    AfterChange(row);
    // Through the title line and back: the screen reader reads the list line anew.
    if (QWidget* title = FWindow.DialogParent()->findChild<QWidget*>(QStringLiteral("Lbl_Titel")))
        title->setFocus(Qt::OtherFocusReason);
    FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
}

} // namespace sonavo::app
