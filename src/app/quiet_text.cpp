/*
 * Keeps the screen reader from hearing one widget's changes while a change runs. It installs a Qt
 * accessibility update handler that drops events from that widget and passes all others on. Two
 * globals hold the silenced widget and the previous handler during the change. A nested call, or
 * inactive accessibility, simply runs the change.
 */
#include "quiet_text.h"

#include <QAccessible>
#include <QWidget>

namespace sonavo::app {

namespace {

const QObject* gQuietControl = nullptr;
QAccessible::UpdateHandler gPreviousHandler = nullptr;

void DropQuietChanges(QAccessibleEvent* event)
{
    if (event->object() == gQuietControl) return;
    if (gPreviousHandler) {
        gPreviousHandler(event);
        return;
    }
    // Without a handler of its own Qt hands the event to its accessibility bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&DropQuietChanges);
}

} // namespace

void ChangeTextQuietly(QWidget* control, const std::function<void()>& change)
{
    // A nested call runs its change directly; only the outer control stays silenced.
    if (gQuietControl || !QAccessible::isActive()) {
        change();
        return;
    }
    gQuietControl = control;
    gPreviousHandler = QAccessible::installUpdateHandler(&DropQuietChanges);
    change();
    QAccessible::installUpdateHandler(gPreviousHandler);
    gPreviousHandler = nullptr;
    gQuietControl = nullptr;
}

} // namespace sonavo::app
