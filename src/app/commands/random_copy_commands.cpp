/*
 * Serves the random-playlist and copy-playlist menu items: each runs its dialog, keeps the
 * dialog's values in the settings and writes the settings file right after. ZufallsPlaylist
 * appends the titles AddRandom picks and selects the first new one. PlaylistKopieren runs the copy
 * dialog on the single TCopyEx the class owns, which the destructor cancels. Both remember the
 * focus before their dialog and restore it afterwards, and both wire speech so that field names
 * and combo box changes are announced.
 */
#include "commands/random_copy_commands.h"

#include "commands/window_context.h"
#include "dialogs/playlist_copy_dlg.h"
#include "dialogs/random_dlg.h"

#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "speech/ansagen.h"
#include "speech/field_names.h"
#include "speech/srd_manager.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "playlist/playlist.h"
#include "playlist/playlist_copy.h"
#include "settings/settings_file.h"

#include <QAction>

#include <algorithm>

namespace sonavo::app {

// Only a change made while the combo has the focus and its popup list is closed is spoken. The
// combo is the connection's context, so the connection goes with it; ansagen must outlive the
// combo.
void AnnounceClosedComboChanges(QComboBox* combo, speech::TAnsagen& ansagen)
{
    // Orca reads the open list item by item, but a closed combo box changes silently.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, &ansagen] {
        if (combo->hasFocus() && !(combo->view() && combo->view()->isVisible()))
            ansagen.Ansage(combo->currentText());
    });
}

TRandomCopyCommands::TRandomCopyCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                         std::function<bool()> saveSettings, QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window), FSaveSettings(std::move(saveSettings)),
      FCopyEx(std::make_unique<playlist::TCopyEx>())
{
    connect(FMenus.MM_PL_ZufallsPlaylist, &QAction::triggered, this, &TRandomCopyCommands::ZufallsPlaylist);
    connect(FMenus.MM_PL_PlaylistKopieren, &QAction::triggered, this, &TRandomCopyCommands::PlaylistKopieren);
}

TRandomCopyCommands::~TRandomCopyCommands()
{
    // A running copy is cancelled before FCopyEx is destroyed with this object.
    CancelCopy();
}

void TRandomCopyCommands::CancelCopy()
{
    if (FCopyEx) FCopyEx->Cancel();
}

void TRandomCopyCommands::SaveSettings()
{
    // The injected function is preferred because it collects the window's values first; without
    // one only the stored values are written. A failure only shows an error.
    const bool saved = FSaveSettings ? FSaveSettings() : FCore.Settings()->SaveIni();
    if (!saved)
        FWindow.Message(QMessageBox::Critical, QString::fromUtf8(settings::EinstellungenSpeichernFehler));
}

void TRandomCopyCommands::ZufallsPlaylist()
{
    settings::TSettingsValues& v = FCore.Settings()->Values;
    // The focus is restored on the cancel path and again after the playlist update.
    FWindow.RememberFocus();
    {
        // Gone before the playlist takes the focus, so that the box gives it back there.
        TRandomDlg dlg(FWindow.DialogParent());
        // Each field says its name when entered, also when Orca alone would leave it silent.
        for (const auto& [field, name] : {std::pair<QObject*, const char*>{dlg.SeAnzahl, "Anzahl"},
                                          {dlg.SeMinDauer, "Min. Dauer"},
                                          {dlg.SeMaxDauer, "Max. Dauer"},
                                          {dlg.SeVonJahr, "Von Jahr"},
                                          {dlg.SeBisJahr, "Bis Jahr"}})
            speech::SpeakNameOnFocus(field, QString::fromUtf8(name), FCore.SrdManager());
        connect(&dlg, &TRandomDlg::Speak, this,
                [this](const QString& text) { FCore.SrdManager().Output(text, false); });
        dlg.SchriftartZuweisen(FWindow.ProgramFont());
        dlg.SetRandomSettings(v.RandomSettings);
        // A cancelled dialog, or one closed while the window is closing, leaves the settings and
        // the playlist unchanged.
        if (dlg.exec() != QDialog::Accepted || FWindow.Closing()) {
            FWindow.RestoreFocus();
            return;
        }
        // The values are taken inside the block, while the dialog still exists.
        v.RandomSettings = dlg.GetRandomSettings();
    }
    SaveSettings();

    playlist::TPlaylist& pl = FCore.PlayList();
    const int old = pl.Count();
    const int selected = FWindow.PlaylistSelector().SelectedIndex();
    // AddRandom returns how many titles it added.
    const int added = pl.AddRandom(v.RandomSettings);
    // The first new title is selected; nothing new: the selection stays where it was.
    int row = added > 0 ? old : selected;
    // With no selection before, row 0 is selected and becomes playing index 1, index 2 cleared.
    // Example: 4 old entries, selection 2 and 10 added gives row 4; selection -1 gives row 0;
    // nothing added keeps row 2.
    if (selected < 0 && added > 0) {
        row = 0;
        pl.SetPlayingIndex1(0);
        pl.SetPlayingIndex2(-1);
    }
    // The row is clamped to the last entry; an empty playlist selects -1.
    FCore.NotifyPlaylistChanged(pl.Count() > 0 ? std::min(row, pl.Count() - 1) : -1);
    FWindow.Message(QMessageBox::Information, RandomAddedText(added));
    // The window becomes active again before the playlist takes the focus, so that it is read.
    FWindow.RestoreFocus();
    FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
}

void TRandomCopyCommands::PlaylistKopieren()
{
    settings::TSettingsValues& v = FCore.Settings()->Values;
    FWindow.RememberFocus();
    {
        TPlaylistCopyDlg dlg(FWindow.DialogParent(), &FCore.PlayList(), FCopyEx.get());
        speech::SpeakNameOnFocus(dlg.LeOrdner, QStringLiteral("Zielordner"), FCore.SrdManager());
        speech::SpeakNameOnFocus(dlg.CBoxRename, QStringLiteral("Dateiname umbenennen"), FCore.SrdManager());
        // Speaks whether the copy was cancelled or finished.
        dlg.CopyEnded = [this](bool cancelled) {
            using B = speech::TBestaetigung;
            FCore.Ansagen().Ansage(speech::Bestaetigung(cancelled ? B::KopierenAbbruch : B::KopierenFertig));
        };
        AnnounceClosedComboChanges(dlg.CBoxRename, FCore.Ansagen());
        dlg.SchriftartZuweisen(FWindow.ProgramFont());
        // The dialog's message boxes go through the window's Message; its folder chooser is
        // replaced only when the window has one.
        dlg.Box = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
            return FWindow.Message(icon, text, buttons);
        };
        if (FWindow.WindowDialogs().ChooseFolder) dlg.ChooseFolder = FWindow.WindowDialogs().ChooseFolder;
        dlg.SetCopyExSettings(v.CopyExSettings);
        dlg.exec();
        // However the dialog was closed: what it shows is kept.
        dlg.GetCopyExSettings(v.CopyExSettings);
    }
    // The settings are written even after a cancel, since the dialog's values were taken above.
    SaveSettings();
    FWindow.RestoreFocus();
}

} // namespace sonavo::app
