/*
 * Connects the library search menu items to a dialog loop and to searching forwards or backwards
 * from the library selection. MedienBibSuchen shows the dialog through the replaceable
 * ShowSearchDialog, stores and saves each accepted setting, and searches until a hit or a cancel.
 * MedienBibWeitersuchen reuses the stored settings without a dialog. ShowHit selects a hit and
 * moves the focus so that the screen reader reads its line.
 */
#include "commands/search_commands.h"

#include "commands/window_context.h"
#include "dialogs/search_dlg.h"
#include "list_selector.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "window_texts.h"

#include "library/medienbib.h"
#include "library/suche.h"
#include "settings/settings_file.h"

#include <QAction>

#include <algorithm>

namespace sonavo::app {

TSearchCommands::TSearchCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                 QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    // The real dialog is the default; callers may replace ShowSearchDialog after construction.
    ShowSearchDialog = [this](const settings::TSearchSettings& value) { return RunDialog(value); };
    connect(FMenus.MM_MB_Suchen, &QAction::triggered, this, &TSearchCommands::MedienBibSuchen);
    connect(FMenus.MM_MB_SucheVor, &QAction::triggered, this,
            [this] { MedienBibWeitersuchen(library::soNext); });
    connect(FMenus.MM_MB_SucheRueck, &QAction::triggered, this,
            [this] { MedienBibWeitersuchen(library::soBack); });
}

settings::TSearchSettings TSearchCommands::SearchSettings() const
{
    return FCore.Settings()->Values.SearchSettings;
}

void TSearchCommands::StoreSearchSettings(const settings::TSearchSettings& value)
{
    // Without a SaveSettings function only the values in memory change.
    FCore.Settings()->Values.SearchSettings = value;
    // A crash later must not lose what the user just entered.
    if (SaveSettings) SaveSettings();
}

std::optional<settings::TSearchSettings> TSearchCommands::RunDialog(const settings::TSearchSettings& value)
{
    TSearchDlg dlg(FWindow.DialogParent());
    dlg.SchriftartZuweisen(FWindow.ProgramFont(), FWindow.TextColor());
    dlg.SetSearchSettings(value);
    connect(&dlg, &TSearchDlg::Speak, this, &TSearchCommands::Speak);
    // A cancel gives nullopt, which ends MedienBibSuchen's loop.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.GetSearchSettings();
}

void TSearchCommands::MedienBibSuchen()
{
    library::TMedienBib& bib = FCore.MedienBib();
    settings::TSearchSettings value = SearchSettings();
    // After each miss the dialog reopens with the settings just entered, so they can be changed.
    for (;;) {
        FWindow.RememberFocus();
        const std::optional<settings::TSearchSettings> chosen = ShowSearchDialog(value);
        FWindow.RestoreFocus();
        if (!chosen) return;
        value = *chosen;
        StoreSearchSettings(value);
        FCore.NotifyChanged(); // the search forward and back items
        // With no selection (-1) the search starts at row 0.
        const int start = std::max(0, FWindow.LibrarySelector().SelectedIndex());
        const int hit = bib.Suche(value, start, library::soNew);
        if (hit >= 0) {
            ShowHit(hit);
            return;
        }
        FWindow.Message(QMessageBox::Information, texts::KeineAudiodateiGefunden);
    }
}

void TSearchCommands::MedienBibWeitersuchen(int searchOpt)
{
    const library::TMedienBib& bib = FCore.MedienBib();
    const settings::TSearchSettings value = SearchSettings();
    // Without usable stored settings, searching on does nothing.
    if (!library::IsSearchSettings(value)) return;
    // Any value other than soBack counts as soNext.
    const auto opt = searchOpt == library::soBack ? library::soBack : library::soNext;
    const int start = FWindow.LibrarySelector().SelectedIndex();
    const int hit = bib.Suche(value, start, opt);
    if (hit >= 0) {
        ShowHit(hit);
        return;
    }
    // From an end of the list the whole library was searched.
    const bool whole =
        (opt == library::soNext && start <= 0) || (opt == library::soBack && start >= bib.Count() - 1);
    // Example: searching back from the last of 100 entries (start 99) covered the whole library
    // and reports none found; from row 40 it reports no further hit.
    FWindow.Message(QMessageBox::Information,
                    whole ? texts::KeineAudiodateiGefunden : texts::KeineAudiodateiMehr);
}

void TSearchCommands::ShowHit(int index)
{
    TListSelector& list = FWindow.LibrarySelector();
    // Orca reads a line only when the list gains the focus: it leaves the list for a moment first.
    if (list.hasFocus()) FWindow.PlaylistSelector().setFocus(Qt::OtherFocusReason);
    list.SetSelectedIndex(index); // its status label follows
    list.setFocus(Qt::OtherFocusReason);
}

} // namespace sonavo::app
