/*
 * Connects the playlist menu items to new, load, append and save actions, and keeps the playlist's
 * file name, history menu and the new-playlist flag in step. Saving goes through
 * PlaylistSpeichern, which hands over to PlaylistSpeichernUnter while FNeuePlaylistS is set. A
 * successful save-as or load clears that flag and adds the name to the history. Loading and a new
 * playlist first pass AskSavePlaylistChanges, so unsaved changes can stop them; appending reads
 * into a separate playlist without a player and copies its entries in. Loading, appending and a
 * new playlist each end in AfterPlaylistLoaded, which tells the core which row to select.
 */
#include "commands/playlist_file_commands.h"

#include "commands/announcements.h"
#include "commands/window_context.h"
#include "history_menu.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "speech/ansagen.h"
#include "window_texts.h"

#include "library/audiofile.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlistfile.h"
#include "settings/settings_file.h"

#include <QAction>
#include <QFileInfo>

namespace sonavo::app {

TPlaylistFileCommands::TPlaylistFileCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                             QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    connect(FMenus.MM_PL_Neu, &QAction::triggered, this, &TPlaylistFileCommands::NeuePlaylist);
    connect(FMenus.MM_PL_Speichern, &QAction::triggered, this, [this] { PlaylistSpeichern(); });
    connect(FMenus.MM_PL_SpeichernUnter, &QAction::triggered, this, [this] { PlaylistSpeichernUnter(); });
    // An empty name from the dialog loads nothing; the same holds for the append item below.
    connect(FMenus.MM_PL_Laden, &QAction::triggered, this, [this] {
        const QString name = FWindow.WindowDialogs().OpenFile(texts::LadePlaylistLeeren,
                                                              texts::PlaylistOpenFilter, PlaylistFolder());
        if (!name.isEmpty()) PlaylistLaden(name);
    });
    connect(FMenus.MM_PL_Laden2, &QAction::triggered, this, [this] {
        const QString name = FWindow.WindowDialogs().OpenFile(texts::LadePlaylistAnhaengen,
                                                              texts::PlaylistOpenFilter, PlaylistFolder());
        if (!name.isEmpty()) PlaylistAnhaengen(name);
    });
}

// A name that is empty or ends in a slash is treated as a folder and goes to dialogStartFolder as
// it stands. Otherwise the file's directory with a trailing slash is used, so "/music/lists/a.m3u"
// becomes "/music/lists/".
QString TPlaylistFileCommands::PlaylistFolder() const
{
    const QString file = FWindow.PlaylistFilename();
    if (file.isEmpty() || file.endsWith(QLatin1Char('/'))) return platform::dialogStartFolder(file);
    return platform::dialogStartFolder(platform::withTrailingSlash(QFileInfo(file).path()));
}

void TPlaylistFileCommands::AnnounceSaved(const QString& file)
{
    AnsageWhenActive(FWindow.DialogParent(), FCore.Ansagen(),
                     speech::Bestaetigung(speech::TBestaetigung::Gespeichert, QFileInfo(file).fileName()));
}

bool TPlaylistFileCommands::PlaylistSpeichern()
{
    // A playlist without a file of its own goes to save-as, so the name NeuePlaylist set is
    // confirmed in the dialog first.
    if (FNeuePlaylistS) return PlaylistSpeichernUnter();
    const QString file = FWindow.PlaylistFilename();
    QString error;
    if (FCore.PlayList().SaveToFile(file, &error)) {
        FCore.NotifyChanged(); // the playlist is saved
        AnnounceSaved(file);
        return true;
    }
    // The loader's own error text comes first when it gives one; the general message follows on
    // every failure.
    if (!error.isEmpty()) FWindow.Message(QMessageBox::Critical, error);
    FWindow.Message(QMessageBox::Critical, texts::PlaylistNichtGespeichert(file));
    return false;
}

bool TPlaylistFileCommands::PlaylistSpeichernUnter()
{
    const QString current = FWindow.PlaylistFilename();
    // Empty or folder-like names start in PlaylistFolder; otherwise dialogStartFolder gets the
    // full current file path.
    const QString start = current.endsWith(QLatin1Char('/')) || current.isEmpty()
                              ? PlaylistFolder()
                              : platform::dialogStartFolder(current);
    QString name =
        FWindow.WindowDialogs().SaveFile(texts::SpeicherePlaylist, texts::PlaylistSaveFilter, start);
    if (name.isEmpty()) return false;
    // The name passes through WithDefaultExtension before saving, so the file written and the name
    // remembered below are the same.
    name = playlist::WithDefaultExtension(name, QString::fromUtf16(playlist::kDefaultPlaylistExtension));
    QString error;
    if (!FCore.PlayList().SaveToFile(name, &error)) {
        if (!error.isEmpty()) FWindow.Message(QMessageBox::Critical, error);
        FWindow.Message(QMessageBox::Critical, texts::PlaylistNichtGespeichert(name));
        return false;
    }
    // Only after a successful write does the window take the new name, the history gain it and the
    // new-playlist flag drop; a failure leaves the old name in place.
    FWindow.SetPlaylistFilename(name);
    AddPlaylistHistory(name);
    FNeuePlaylistS = false;
    FCore.NotifyChanged(); // the playlist is saved
    AnnounceSaved(name);
    return true;
}

bool TPlaylistFileCommands::AskSavePlaylistChanges()
{
    // An unchanged playlist passes straight through. Yes returns the save's own result, so a
    // failed or cancelled save stops the caller; No clears the new-playlist flag and lets the
    // caller go on; Cancel, or anything else, returns false.
    if (!FCore.PlayList().Changed()) return true;
    switch (FWindow.Message(QMessageBox::Question, texts::PlaylistAenderungenSpeichern,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return PlaylistSpeichern();
    case QMessageBox::No:
        FNeuePlaylistS = false;
        return true;
    default:
        return false;
    }
}

void TPlaylistFileCommands::AfterPlaylistLoaded(int selectRow)
{
    FCore.NotifyPlaylistChanged(selectRow);
}

bool TPlaylistFileCommands::PlaylistLaden(const QString& filename)
{
    // Existence is checked before the save prompt, so a missing file never asks about unsaved
    // changes.
    if (!QFileInfo::exists(filename)) {
        FWindow.Message(QMessageBox::Critical, texts::PlaylistDateiExistiertNicht(filename));
        return false;
    }
    if (!AskSavePlaylistChanges()) return false;
    playlist::TPlaylist& pl = FCore.PlayList();
    // Playback stops before the list is replaced.
    pl.Stop();
    FWindow.SetListStatusText(TListKind::Playlist, texts::LadePlaylist);
    const bool ok = pl.LoadFromFile(filename) == playlist::TPlaylistLoadResult::Ok;
    // A failed load keeps what it read; the view shows the list as it is.
    AfterPlaylistLoaded(0);
    // On failure the file name, the history and the new-playlist flag stay as they were.
    if (!ok) {
        FWindow.Message(QMessageBox::Critical, texts::PlaylistNichtGeladen(filename));
        return false;
    }
    FNeuePlaylistS = false;
    FWindow.SetPlaylistFilename(filename);
    AddPlaylistHistory(filename);
    FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
    return true;
}

bool TPlaylistFileCommands::PlaylistAnhaengen(const QString& filename)
{
    // Appending neither asks to save nor stops playback; each entry read is copied as a new
    // TAudioFile into the program's playlist.
    playlist::TPlaylist& pl = FCore.PlayList();
    FWindow.SetListStatusText(TListKind::Playlist, texts::LadePlaylist);
    // A playlist only for reading: no player, and the station lists of the program's playlist.
    playlist::TPlaylist read(nullptr);
    read.SetMedienBib(&FCore.MedienBib());
    read.SetStationNameLookup(pl.StationNameLookup());
    if (read.LoadFromFile(filename) != playlist::TPlaylistLoadResult::Ok) {
        // The status text set above is cleared before the error is shown.
        FWindow.SetListStatusText(TListKind::Playlist, QString());
        FWindow.Message(QMessageBox::Critical, texts::PlaylistNichtGeladen(filename));
        return false;
    }
    // The old count is the row of the first appended entry.
    const int firstNew = pl.Count();
    const bool hadSelection = FWindow.PlaylistSelector().SelectedIndex() >= 0;
    for (const auto& entry : read.GetPlaylistListe())
        pl.Add(std::make_unique<library::TAudioFile>(*entry));
    int row = firstNew;
    // Without a selection the list starts at its top: row 0 is selected, playing index 1 points at
    // it and index 2 is cleared. Example: 3 entries, no selection and 2 appended gives row 0; with
    // a selection it gives row 3.
    if (!hadSelection && pl.Count() > 0) {
        row = 0;
        pl.SetPlayingIndex1(0);
        pl.SetPlayingIndex2(-1);
    }
    // The min keeps the row inside the list when the file added nothing: 3 entries plus none gives
    // min(3, 2) = 2, and an empty playlist gives -1.
    AfterPlaylistLoaded(std::min(row, pl.Count() - 1));
    FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
    return true;
}

void TPlaylistFileCommands::NeuePlaylist()
{
    if (!AskSavePlaylistChanges()) return;
    playlist::TPlaylist& pl = FCore.PlayList();
    pl.Stop();
    // The flag makes the next save ask for a name; SetChanged(false) keeps the emptied list from
    // counting as unsaved.
    FNeuePlaylistS = true;
    pl.Clear();
    pl.SetChanged(false);
    // PlaylistFolder still reads the previous playlist's name here, so the new name lands in that
    // folder.
    FWindow.SetPlaylistFilename(PlaylistFolder() + QStringLiteral("NeuePlaylist.m3u"));
    // -1 selects no row in the empty list.
    AfterPlaylistLoaded(-1);
    FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
}

void TPlaylistFileCommands::AddPlaylistHistory(const QString& name)
{
    FCore.Settings()->PL_History.AddString(name);
    FillHistoryMenu();
}

void TPlaylistFileCommands::FillHistoryMenu()
{
    // Each history item loads through PlaylistLaden, so the unsaved-changes prompt still applies;
    // a name that is no longer a file only shows an error.
    app::FillHistoryMenu(FMenus.MM_Playlist, FCore.Settings()->PL_History, THistoryMenuKind::Playlist, true,
                         [this](const QString& name) {
                             if (!QFileInfo(name).isFile())
                                 FWindow.Message(QMessageBox::Critical, PlaylistExistiertNichtText(name));
                             else
                                 PlaylistLaden(name);
                         });
}

} // namespace sonavo::app
