#include "commands/announcements.h"

#include "commands/window_context.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "status_texts.h"

#include "playlist/playlist.h"
#include "speech/ansagen.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>

namespace sonavo::app {

namespace {

// Takes `key` as the state said last without saying it.
void RememberState(speech::TAnsagen& a, const QString& key)
{
    const bool enabled = a.Enabled();
    a.SetEnabled(false);
    a.Zustand(key, key);
    a.SetEnabled(enabled);
}

} // namespace

namespace {
// How long after the window became active a notice waits: Orca reads the window and its focused
// control first, the focused row of a list a moment after the window.
constexpr int kAfterActivationMs = 300;
} // namespace

void AnsageWhenActive(QWidget* window, speech::TAnsagen& ansagen, const QString& text)
{
    if (!window || window->isActiveWindow()) {
        ansagen.Ansage(text);
        return;
    }
    auto* waiting = new QObject(window);
    QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, waiting, [window, waiting, &ansagen, text] {
            if (!window->isActiveWindow()) return;
            // After the control that gets the focus has been reported: a text given
            // to the object Orca is leaving is dropped.
            QTimer::singleShot(kAfterActivationMs, window, [&ansagen, text] { ansagen.Ansage(text); });
            waiting->deleteLater();
        });
    QTimer::singleShot(5000, waiting, &QObject::deleteLater);
}

QString MenuName(const QMenu* menu)
{
    return QString(menu->title()).remove(QLatin1Char('&'));
}

bool IsSwitch(const QAction* action)
{
    // A device list's items are one choice, not switches of their own.
    return action->isCheckable() && !(action->actionGroup() && action->actionGroup()->isExclusive());
}

TAnnouncements::TAnnouncements(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                               TAnnouncementFocus focus, QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window), FFocus(std::move(focus))
{
    FStateTimer.setSingleShot(true);
    FStateTimer.setInterval(120);
    connect(&FStateTimer, &QTimer::timeout, this, &TAnnouncements::SayState);
    connect(&FCore, &TProgramCore::Changed, &FStateTimer, qOverload<>(&QTimer::start));
    // The state at start is known, not news.
    RememberState(FCore.Ansagen(), TitleStateKey(FCore.TitleLine()));

    // Connected after the window's own handlers: the track bar has moved when these run.
    for (QAction* a : {FMenus.MM_S.Lauter, FMenus.PM_S.Lauter, FMenus.MM_S.Leiser, FMenus.PM_S.Leiser})
        if (a) connect(a, &QAction::triggered, this, [this] { SayVolume(TOutputPath::Playlist); });
    for (QAction* a : {FMenus.MM_E_HeadsetLauter, FMenus.MM_E_HeadsetLeiser})
        connect(a, &QAction::triggered, this, [this] { SayVolume(TOutputPath::Headset); });
    // After the playback commands switched the effect.
    connect(FMenus.MM_Mik_Echo, &QAction::triggered, this, [this] {
        FCore.Ansagen().Ansage(
            speech::SchalterAnsage(QStringLiteral("Echo"), FCore.PlayList().MicrophoneFxEcho()));
    });
    connect(FMenus.MM_Mik_Hall, &QAction::triggered, this, [this] {
        FCore.Ansagen().Ansage(
            speech::SchalterAnsage(QStringLiteral("Hall"), FCore.PlayList().MicrophoneFxHall()));
    });
    // Moving across the menu bar opens each menu with its first item read, but not the menu's name.
    // It is said once the shown menu's item has been reported as focused: Orca drops a text given to
    // the control it is leaving.
    for (QMenu* m : {FMenus.MM_MedienBib, FMenus.MM_Playlist, FMenus.MM_Steuerung, FMenus.MM_Effekte,
                     FMenus.MM_Mikrofon, FMenus.MM_Fenster, FMenus.MM_Einstellungen, FMenus.MM_Hilfe})
        if (m)
            connect(m, &QMenu::aboutToShow, this, [this, m] {
                QTimer::singleShot(kMenuNameDelayMs, m, [this, m] {
                    if (!m->isVisible()) return;
                    // The speech goes to the object last reported as focused, and a menu opened from
                    // the menu bar may not have reported its first item: it is reported once more
                    // (Orca does not read an object that already has its focus again).
                    if (QAction* active = m->activeAction(); active && QAccessible::isActive()) {
                        QAccessibleEvent reported(m, QAccessible::Focus);
                        reported.setChild(int(m->actions().indexOf(active)));
                        QAccessible::updateAccessibility(&reported);
                    }
                    FCore.Ansagen().Ansage(MenuName(m));
                });
            });
    // Orca says "aktiviert" for a ticked switch and nothing for one that is not.
    if (QWidget* mainWindow = FWindow.DialogParent())
        for (QMenu* m : mainWindow->findChildren<QMenu*>())
            connect(m, &QMenu::hovered, this, [this](QAction* a) {
                if (a && IsSwitch(a) && !a->isChecked())
                    FCore.Ansagen().Ansage(speech::Bestaetigung(speech::TBestaetigung::NichtAktiviert));
            });
    connect(FMenus.MM_E_Ansagen, &QAction::triggered, this, [this] {
        speech::TAnsagen& a = FCore.Ansagen();
        a.SetEnabled(!a.Enabled());
        FCore.NotifyChanged();
    });
}

void TAnnouncements::SayState()
{
    const TTitleLineInput in = FCore.TitleLine();
    const QString key = TitleStateKey(in);
    if (key.isEmpty()) return; // a title ends, the next starts: only where it lands is news
    speech::TAnsagen& a = FCore.Ansagen();
    // The screen reader reads the focused line itself after some keys.
    if (FFocus.TitleLineReadsChange && FFocus.TitleLineReadsChange())
        RememberState(a, key);
    else
        a.Zustand(TitleLineText(TitleLineWithoutPosition(in)), key);
}

void TAnnouncements::TakeStateAsKnown()
{
    FStateTimer.stop();
    RememberState(FCore.Ansagen(), TitleStateKey(FCore.TitleLine()));
}

void TAnnouncements::SayVolume(TOutputPath path)
{
    if (FFocus.VolumeFocused && FFocus.VolumeFocused(path)) return; // the track bar reads its value
    FCore.Ansagen().Ansage(speech::LautstaerkeAnsage(
        path == TOutputPath::Playlist ? QStringLiteral("Playlist") : QStringLiteral("Headset"),
        FWindow.Volume(path)));
}

void TAnnouncements::OnMicrophoneSwitched(bool on)
{
    if (FFocus.MicrophoneFocused && FFocus.MicrophoneFocused()) return; // the box reads its state
    // A switch-on that failed was taken back, and that was said: "on" would be wrong now.
    if (on && !FCore.PlayList().IsMicrophoneOn()) return;
    FCore.Ansagen().Ansage(speech::SchalterAnsage(QStringLiteral("Mikro"), on));
}

} // namespace sonavo::app
