#include "window_return.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace sonavo::app {

namespace {

// How long after a close a lost activation is still the close's doing and not the user's (Alt+Tab
// to another program is left alone after that).
constexpr qint64 kReturnWindowMs = 1500;

// Dialogs and boxes take the activation from their window; menus never do (they grab the keyboard
// and the window stays active), and a program opened from a menu must keep what it gets.
bool IsDialog(const QWidget* w)
{
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Dialog || type == Qt::Sheet;
}

} // namespace

TWindowReturn::TWindowReturn(QWidget* main) : QObject(main), FMain(main)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The activation left the application right after a close: nobody else took it.
        if (state != Qt::ApplicationActive && FClosedAt.isValid() && FClosedAt.elapsed() < kReturnWindowMs)
            QMetaObject::invokeMethod(this, &TWindowReturn::GiveBack, Qt::QueuedConnection);
    });
}

TWindowReturn::~TWindowReturn()
{
    qApp->removeEventFilter(this);
}

bool TWindowReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !IsDialog(w)) return false;
    QWidget* opener = w->parentWidget() ? w->parentWidget()->window() : FMain;
    if (event->type() == QEvent::Show) {
        // The main window's control to come back to (a dialog's own controls are its own business).
        QWidget* focus = QApplication::focusWidget();
        if (opener == FMain && focus && focus->window() == FMain) FFocus = focus;
        return false;
    }
    FOpener = opener;
    FClosedAt.start();
    // Once at once, then when the window manager has had its say; the application state change
    // covers a later loss.
    QMetaObject::invokeMethod(this, &TWindowReturn::GiveBack, Qt::QueuedConnection);
    QTimer::singleShot(300, this, &TWindowReturn::GiveBack);
    return false;
}

void TWindowReturn::GiveBack()
{
    QWidget* opener = FOpener;
    if (!opener || !opener->isVisible() || opener->isMinimized()) return;
    if (!FClosedAt.isValid() || FClosedAt.elapsed() >= kReturnWindowMs) return;
    // Another dialog or a menu has taken over, or another window of the program is active.
    if (QApplication::activePopupWidget()) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != opener) return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != opener) return;
    if (!active) opener->activateWindow();
    // The focus where it was, when the close left it nowhere in the window.
    QWidget* focus = opener == FMain ? FFocus.data() : nullptr;
    QWidget* now = opener->focusWidget();
    if (focus && focus->isVisible() && focus->isEnabled() && (!now || !now->isVisible()))
        focus->setFocus(Qt::OtherFocusReason);
}

} // namespace sonavo::app
