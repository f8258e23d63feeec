#include "keyboard_model.h"

#include "menus/main_menus.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace sonavo::app {

namespace {

// Evdev keycodes of the digit row "1" ... "0" as X11 reports them.
constexpr quint32 kFirstDigitScanCode = 10;
constexpr quint32 kLastDigitScanCode = 19;

// Whether Orca reads a change of the focused line by itself after this key: after Tab and Enter it
// does (and keeps doing so until the next key), after other keys it stays silent.
bool ScreenReaderReadsChangeAfter(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool MenuChainEnabled(const QAction* action)
{
    for (const QObject* o = action->parent(); o; o = o->parent()) {
        if (const auto* menu = qobject_cast<const QMenu*>(o)) {
            if (!menu->menuAction()->isEnabled()) return false;
        }
    }
    return true;
}

bool IsModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta;
}

} // namespace

QKeyCombination NormalizedShortcutKey(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    if ((modifiers & Qt::ShiftModifier) && !(key >= Qt::Key_0 && key <= Qt::Key_9)) {
        // Shift+1 arrives as "!" (or '"' for Shift+2 on German keyboards): the digit row decides.
        if (scanCode >= kFirstDigitScanCode && scanCode <= kLastDigitScanCode)
            key = scanCode == kLastDigitScanCode ? Qt::Key_0
                                                 : int(Qt::Key_1) + int(scanCode - kFirstDigitScanCode);
        else if (key == Qt::Key_Exclam)
            key = Qt::Key_1;
    }
    return QKeyCombination(modifiers, Qt::Key(key));
}

TKeyboardModel::TKeyboardModel(TKeyboardWindow window, TMainMenus& menus, QObject* parent)
    : QObject(parent), FWindow(std::move(window)), FMenus(menus)
{
}

bool TKeyboardModel::DispatchShortcut(QWidget* focus, QKeyCombination key)
{
    // The key is looked up first: most keys (arrows in a list, letters in a field) are no shortcut,
    // and only a shortcut is worth evaluating the rules for.
    const QKeySequence seq(key);
    QList<QAction*> candidates; // the focused control's context menu first, then the main menu
    if (const QMenu* menu = FWindow.ContextMenuFor(focus))
        if (QAction* a = TMainMenus::FindShortcut(menu, seq)) candidates << a;
    for (QAction* top : FWindow.MenuBar->actions())
        if (top->menu())
            if (QAction* a = TMainMenus::FindShortcut(top->menu(), seq)) candidates << a;
    if (candidates.isEmpty()) return false;

    FWindow.ApplyMenuStates();
    for (QAction* a : std::as_const(candidates)) {
        if (a->isEnabled() && a->isVisible() && MenuChainEnabled(a)) {
            a->trigger();
            return true;
        }
    }
    if (FWindow.DisabledShortcut) FWindow.DisabledShortcut(candidates.constFirst());
    return false;
}

void TKeyboardModel::ReleaseAltGrMikrofon()
{
    if (!FAltCtrlMikrofon) return;
    // Also when the switch-on failed and the box was cleared again: the key no longer holds it.
    FAltCtrlMikrofon = false;
    if (FWindow.MicrophoneOn()) FWindow.SetMicrophone(false);
}

bool TKeyboardModel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != QApplication::focusWidget() || widget->window() != FWindow.Window) return false;
    auto* key = static_cast<QKeyEvent*>(event);

    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat() &&
            (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Control || key->key() == Qt::Key_AltGr))
            ReleaseAltGrMikrofon();
        return false;
    }

    if (!key->isAutoRepeat() && !IsModifier(key->key()))
        FWindow.ScreenReaderEchoes(ScreenReaderReadsChangeAfter(key->key(), key->modifiers()));

    // Push-to-talk: AltGr, or Ctrl and Alt held together.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    const bool altGr = key->key() == Qt::Key_AltGr ||
                       ((held & Qt::AltModifier) && (held & Qt::ControlModifier)) ||
                       ((key->modifiers() & Qt::AltModifier) && (key->modifiers() & Qt::ControlModifier));
    // One try while the key is held: a failing microphone is not asked again at each repeat.
    if (altGr && !FAltCtrlMikrofon && FWindow.PushToTalkAllowed() && !FWindow.MicrophoneOn()) {
        FAltCtrlMikrofon = true;
        FWindow.SetMicrophone(true);
    }

    if (widget == FWindow.TitleLine && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        FWindow.ApplyMenuStates();
        if (FMenus.MM_S.PlayPause->isEnabled()) FMenus.MM_S.PlayPause->trigger();
        return true;
    }
    if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier &&
        FWindow.OpenContextMenu && FWindow.ContextMenuFor(widget)) {
        FWindow.OpenContextMenu(widget);
        return true;
    }
    if (key->key() == Qt::Key_unknown || IsModifier(key->key())) return false;
    return DispatchShortcut(widget,
                            NormalizedShortcutKey(key->key(), key->modifiers(), key->nativeScanCode()));
}

} // namespace sonavo::app
