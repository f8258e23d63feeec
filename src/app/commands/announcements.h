#pragma once
// Spoken notices of changes whatever control has the focus: a new title or play state, a volume set
// by key, the microphone, echo and reverb switched. Each is said once and never interrupts; the
// "Ansagen" setting turns them off.
#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace sonavo::speech {
class TAnsagen;
}

namespace sonavo::app {

// Says `text` once `window` is active again (right away when it is): after a dialog or box closed,
// Orca first reads the window's focus and drops a text given before. Not said when the window does
// not come back within 5 s.
void AnsageWhenActive(QWidget* window, speech::TAnsagen& ansagen, const QString& text);
// A menu's title as spoken ("&Playlist" -> "Playlist").
QString MenuName(const QMenu* menu);
// A menu item that is switched on and off by itself (not one choice of a group).
bool IsSwitch(const QAction* action);

class TMainMenus;
class TProgramCore;
class TWindowContext;
enum class TOutputPath;

// What the window tells the notices about its focus: where the screen reader already reads a change
// by itself, a notice would say it twice.
struct TAnnouncementFocus
{
    std::function<bool()> TitleLineReadsChange; // the focused title line is read after this key
    std::function<bool(TOutputPath path)> VolumeFocused;
    std::function<bool()> MicrophoneFocused;
};

class TAnnouncements : public QObject
{
    Q_OBJECT
public:
    TAnnouncements(TProgramCore& core, TMainMenus& menus, TWindowContext& window, TAnnouncementFocus focus,
                   QObject* parent = nullptr);

    // The window's microphone box was switched (by key, menu or AltGr).
    void OnMicrophoneSwitched(bool on);
    // The window shows for the first time: the screen reader reads its title line now, so the state
    // the settings restored is no news.
    void TakeStateAsKnown();

private:
    void SayState();
    void SayVolume(TOutputPath path);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    TAnnouncementFocus FFocus;
    // A skip passes through "stopped" on its way: only the state it settles in is said.
    QTimer FStateTimer;
    // A menu of the menu bar says its name this long after it opened, after its first item.
    static constexpr int kMenuNameDelayMs = 200;
};

} // namespace sonavo::app
