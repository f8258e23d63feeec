#pragma once
// The "Effekte" menu: one submenu per effects folder in front of the menu's own items, the random
// (F8) and repeat (F9) commands, and the effects player's set-up, which follows the playlist's main
// device, volume and microphone ducking.
#include "audio/effekte.h"

#include <QObject>

class QAction;

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;

class TEffectsCommands : public QObject
{
    Q_OBJECT
public:
    TEffectsCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                     QObject* parent = nullptr);

    // Hands the playlist's device, volume and ducking to the effects player when they changed since
    // the last time (at start, after a device, volume or defaults change).
    void SetUpEffectsPlayer();
    // Plays effect `index` (a submenu item's tag) at the playlist volume on the main output.
    void Play(int index);
    // A shortcut of a disabled item was pressed: without effect files, that is said.
    void OnDisabledShortcut(QAction* action);

private:
    void BuildMenus();
    // After an effect was asked to play: a failure is said.
    void Played(bool ok);
    audio::TEffectsPlayerSettings CurrentSettings() const;

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    bool FSetUp = false;
    audio::TEffectsPlayerSettings FApplied;
};

} // namespace sonavo::app
