#include "commands/announcements.h"

#include "commands/window_context.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "status_texts.h"

#include "playlist/playlist.h"
#include "speech/ansagen.h"

#include <QAction>

namespace sonavo::app {

namespace {

// Takes `text` as the state said last without saying it.
void RememberState(speech::TAnsagen& a, const QString& text)
{
    const bool enabled = a.Enabled();
    a.SetEnabled(false);
    a.Zustand(text);
    a.SetEnabled(enabled);
}

} // namespace

TAnnouncements::TAnnouncements(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                               TAnnouncementFocus focus, QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window), FFocus(std::move(focus))
{
    FStateTimer.setSingleShot(true);
    FStateTimer.setInterval(120);
    connect(&FStateTimer, &QTimer::timeout, this, &TAnnouncements::SayState);
    connect(&FCore, &TProgramCore::Changed, &FStateTimer, qOverload<>(&QTimer::start));
    // The state at start is known, not news.
    RememberState(FCore.Ansagen(), TitleLineText(TitleLineWithoutPosition(FCore.TitleLine())));

    // Connected after the window's own handlers: the track bar has moved when these run.
    for (QAction* a : {FMenus.MM_S.Lauter, FMenus.PM_S.Lauter, FMenus.MM_S.Leiser, FMenus.PM_S.Leiser})
        if (a) connect(a, &QAction::triggered, this, [this] { SayVolume(1); });
    for (QAction* a : {FMenus.MM_E_HeadsetLauter, FMenus.MM_E_HeadsetLeiser})
        connect(a, &QAction::triggered, this, [this] { SayVolume(2); });
    // After the playback commands switched the effect.
    connect(FMenus.MM_Mik_Echo, &QAction::triggered, this, [this] {
        FCore.Ansagen().Ansage(
            speech::SchalterAnsage(QStringLiteral("Echo"), FCore.PlayList().MicrophoneFxEcho()));
    });
    connect(FMenus.MM_Mik_Hall, &QAction::triggered, this, [this] {
        FCore.Ansagen().Ansage(
            speech::SchalterAnsage(QStringLiteral("Hall"), FCore.PlayList().MicrophoneFxHall()));
    });
    connect(FMenus.MM_E_Ansagen, &QAction::triggered, this, [this] {
        speech::TAnsagen& a = FCore.Ansagen();
        a.SetEnabled(!a.Enabled());
        FWindow.ApplyMenuStates();
    });
}

void TAnnouncements::SayState()
{
    const QString text = TitleLineText(TitleLineWithoutPosition(FCore.TitleLine()));
    speech::TAnsagen& a = FCore.Ansagen();
    // The screen reader reads the focused line itself after some keys.
    if (FFocus.TitleLineReadsChange && FFocus.TitleLineReadsChange())
        RememberState(a, text);
    else
        a.Zustand(text);
}

void TAnnouncements::SayVolume(int path)
{
    if (FFocus.VolumeFocused && FFocus.VolumeFocused(path)) return; // the track bar reads its value
    FCore.Ansagen().Ansage(speech::LautstaerkeAnsage(
        path == 1 ? QStringLiteral("Playlist") : QStringLiteral("Headset"), FWindow.Volume(path)));
}

void TAnnouncements::OnMicrophoneSwitched(bool on)
{
    if (FFocus.MicrophoneFocused && FFocus.MicrophoneFocused()) return; // the box reads its state
    // A switch-on that failed was taken back, and that was said: "on" would be wrong now.
    if (on && !FCore.PlayList().IsMicrophoneOn()) return;
    FCore.Ansagen().Ansage(speech::SchalterAnsage(QStringLiteral("Mikro"), on));
}

} // namespace sonavo::app
