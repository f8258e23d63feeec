#pragma once
// The library search: the search dialog (Ctrl+F and the button "Suchen..."), searching on forwards
// and backwards (F3, Shift+F3 and their buttons), and showing a hit so that the screen reader reads
// its line.
#include "settings/dialog_settings.h"

#include <QObject>

#include <functional>
#include <optional>

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;

class TSearchCommands : public QObject
{
    Q_OBJECT
public:
    TSearchCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window, QObject* parent = nullptr);

    // Shows the search dialog with the given settings; the settings entered, or nothing when
    // cancelled. The default is the real dialog; tests put their own answers in.
    std::function<std::optional<settings::TSearchSettings>(const settings::TSearchSettings&)>
        ShowSearchDialog;
    // Writes the settings file (the window collects its own values first).
    std::function<bool()> SaveSettings;

    // The dialog, then the first hit from the selection on; again after "not found" until a hit
    // or cancel.
    void MedienBibSuchen();
    // From the entry after (soNext) or before (soBack) the selection, without wrapping.
    void MedienBibWeitersuchen(int searchOpt);
    // The stored settings (empty before the settings file was read).
    settings::TSearchSettings SearchSettings() const;

signals:
    // The dialog's field names as they are entered, for the speech output (not interrupting).
    void Speak(const QString& text);

private:
    void StoreSearchSettings(const settings::TSearchSettings& value);
    void ShowHit(int index);
    std::optional<settings::TSearchSettings> RunDialog(const settings::TSearchSettings& value);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
};

} // namespace sonavo::app
