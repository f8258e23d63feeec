/*
 * Builds the effects menu from the effect folders that the core's effects collection reports, and
 * plays effects through the core's effects player on the playlist's main device at the window's
 * playlist volume. Each way of playing (a submenu item, the random command or the repeat command)
 * ends in Played, which notifies the core and announces a failure. The effects player's settings
 * are applied once at construction and again on each Changed signal from the core. They are only
 * applied again when the device, the volume or the microphone ducking differ from the last set
 * applied.
 */
#include "commands/effects_commands.h"

#include "commands/window_context.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "speech/ansagen.h"

#include "audio/player.h"
#include "playlist/playlist.h"

#include <QAction>
#include <QMenu>

namespace sonavo::app {

TEffectsCommands::TEffectsCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                                   QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    // The menus are built before the connections and the player set-up; BuildMenus puts each
    // folder's submenu ahead of the menu's first existing action.
    BuildMenus();
    audio::TEffekte& effekte = FCore.Effekte();
    // The lambdas hold a reference to the core's effects object, so that object must outlive this
    // one; the connections end when this object is destroyed.
    connect(FMenus.MM_Ef_Zufall, &QAction::triggered, this, [this, &effekte] {
        Played(effekte.PlayRandom(FCore.EffectsPlayer(), FCore.PlayList().MainDevice(),
                                  FWindow.Volume(TOutputPath::Playlist)));
    });
    connect(FMenus.MM_Ef_Wiederholen, &QAction::triggered, this, [this, &effekte] {
        Played(effekte.PlayLast(FCore.EffectsPlayer(), FCore.PlayList().MainDevice(),
                                FWindow.Volume(TOutputPath::Playlist)));
    });
    // A device chosen or the defaults restored end in Changed; the volume comes from the window.
    connect(&FCore, &TProgramCore::Changed, this, &TEffectsCommands::SetUpEffectsPlayer);
    // A direct first call configures the player before any Changed arrives; FSetUp is still false
    // here, so the comparison is skipped and the settings are always applied.
    SetUpEffectsPlayer();
}

void TEffectsCommands::BuildMenus()
{
    QMenu* effekte = FMenus.MM_Effekte;
    // The menu's own items follow the submenus.
    QAction* ownItems = effekte->actions().value(0);
    for (const audio::TEffektMenu& folder : FCore.Effekte().Menus()) {
        auto* sub =
            new QMenu(QString::fromStdString(folder.Caption).replace(u'&', QStringLiteral("&&")), effekte);
        for (const audio::TEffektItem& item : folder.Items) {
            QAction* a =
                sub->addAction(QString::fromStdString(item.Caption).replace(u'&', QStringLiteral("&&")));
            a->setData(item.Tag);
            // The tag is captured by value, so each item plays its own effect.
            connect(a, &QAction::triggered, this, [this, tag = item.Tag] { Play(tag); });
        }
        effekte->insertMenu(ownItems, sub);
    }
}

void TEffectsCommands::Play(int index)
{
    Played(FCore.Effekte().Play(index, FCore.EffectsPlayer(), FCore.PlayList().MainDevice(),
                                FWindow.Volume(TOutputPath::Playlist)));
}

void TEffectsCommands::Played(bool ok)
{
    // The core is notified whether or not playing worked; only the announcement depends on ok.
    FCore.NotifyChanged();
    // A jingle that stays silent must not pass unnoticed on air.
    if (!ok) FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::EffektFehler));
}

void TEffectsCommands::OnDisabledShortcut(QAction* action)
{
    // Only the random and repeat shortcuts are explained, and only when there are no effects at
    // all; other disabled shortcuts stay silent.
    if ((action == FMenus.MM_Ef_Zufall || action == FMenus.MM_Ef_Wiederholen) && FCore.Effekte().Count() == 0)
        FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::KeineEffekte));
}

audio::TEffectsPlayerSettings TEffectsCommands::CurrentSettings() const
{
    const playlist::TPlaylist& pl = FCore.PlayList();
    return {pl.MainDevice(), FWindow.Volume(TOutputPath::Playlist),
            pl.Player()->MainVolumeReduktionByMicrophone()};
}

void TEffectsCommands::SetUpEffectsPlayer()
{
    const audio::TEffectsPlayerSettings s = CurrentSettings();
    // Compares all three values with the last applied set, e.g. a Changed that leaves device,
    // volume and ducking as they were returns here without touching the player.
    if (FSetUp && s.MainDevice == FApplied.MainDevice && s.MainVolume == FApplied.MainVolume &&
        s.MainVolumeReduktionByMicrophone == FApplied.MainVolumeReduktionByMicrophone)
        return;
    audio::SetUpEffectsPlayer(FCore.EffectsPlayer(), s);
    // The applied set is stored only after the player was configured with it.
    FApplied = s;
    FSetUp = true;
}

} // namespace sonavo::app
