#pragma once
// The main window's keyboard model: a key runs the shortcut of the focused control's context menu
// first, then that of the main menu; Shift+F10 opens that context menu; Enter on the title line plays and
// pauses; AltGr (or Ctrl+Alt) held switches the microphone on for as long as it is held.
#include <QKeyCombination>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace sonavo::app {

class TMainMenus;

// A key event's key as the menus' shortcuts name it: keypad Enter is Enter, Shift+digit is the digit.
QKeyCombination NormalizedShortcutKey(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);

// What the keyboard model asks of the window.
struct TKeyboardWindow
{
    QWidget* Window = nullptr;
    QWidget* TitleLine = nullptr;
    QMenuBar* MenuBar = nullptr;
    std::function<QMenu*(const QWidget*)> ContextMenuFor;
    // Opens the control's context menu as the Menu key does (for Shift+F10).
    std::function<void(QWidget*)> OpenContextMenu;
    std::function<void()> ApplyMenuStates;
    // AltGr may switch the microphone on (the setting is on and a recording device exists).
    std::function<bool()> PushToTalkAllowed;
    std::function<bool()> MicrophoneOn;
    std::function<void(bool)> SetMicrophone;
    // Whether the screen reader reads a change of the focused line by itself after the last key.
    std::function<void(bool)> ScreenReaderEchoes;
    // A shortcut matched only items that cannot run now (the first of them).
    std::function<void(QAction*)> DisabledShortcut;
};

class TKeyboardModel : public QObject
{
    Q_OBJECT
public:
    TKeyboardModel(TKeyboardWindow window, TMainMenus& menus, QObject* parent = nullptr);

    // The shortcut of the focused control's context menu, then of the main menu; true when an
    // enabled item ran.
    bool DispatchShortcut(QWidget* focus, QKeyCombination key);
    // AltGr was let go, or the program lost the keyboard: a microphone it switched on goes off.
    void ReleaseAltGrMikrofon();
    bool AltCtrlMikrofon() const { return FAltCtrlMikrofon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKeyboardWindow FWindow;
    TMainMenus& FMenus;
    bool FAltCtrlMikrofon = false;
};

} // namespace sonavo::app
