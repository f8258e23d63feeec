/*
 * Gets text to the screen reader alongside Qt's own accessibility events. NotifyScreenReader puts
 * an AT-SPI PropertyChange signal for a control's description straight onto the accessibility bus.
 * ChangeTextQuietly runs a change while a temporary update handler drops every accessibility event
 * of one control. ScreenReaderReadsChangeAfter tells from a key whether the screen reader reads a
 * change by itself. The quiet control and the handler it replaced are file-wide state, set only
 * for the length of one change.
 */
#include "screen_reader_notice.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>

namespace sonavo::app {

namespace {

// The application reference that every AT-SPI event carries: (bus name, object path).
struct TAtSpiReference
{
    QString Service;
    QDBusObjectPath Path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TAtSpiReference& r)
{
    argument.beginStructure();
    argument << r.Service << r.Path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TAtSpiReference& r)
{
    argument.beginStructure();
    argument >> r.Service >> r.Path;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace sonavo::app

Q_DECLARE_METATYPE(sonavo::app::TAtSpiReference)

namespace sonavo::app {

bool NotifyScreenReader(QWidget* control, const QString& text)
{
    // Nothing is sent for a null control, or while no assistive technology has activated Qt's
    // accessibility.
    if (!control || !QAccessible::isActive()) return false;
    // The connection Qt's accessibility bridge opened to the accessibility bus.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (!iface) return false;
    // The static registers the reference type on the first call only; the registration is what
    // lets QVariant carry it as a D-Bus structure of a string and an object path.
    static const QMetaType registered = qDBusRegisterMetaType<TAtSpiReference>();
    Q_UNUSED(registered);
    // The object path is built from the interface's unique id under the AT-SPI accessible prefix.
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("PropertyChange"));
    // baseService is this connection's unique bus name, so the event names this application as its
    // sender.
    const TAtSpiReference application{bus.baseService(),
                                      QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    // The arguments follow the event's order: property name, two integer details set to zero, the
    // new text wrapped as a variant, and the application reference.
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    return bus.send(signal);
}

namespace {

const QObject* gQuietControl = nullptr;
QAccessible::UpdateHandler gPreviousHandler = nullptr;

void DropQuietChanges(QAccessibleEvent* event)
{
    // Events of the quiet control vanish here; all others go on unchanged.
    if (event->object() == gQuietControl) return;
    if (gPreviousHandler) {
        gPreviousHandler(event);
        return;
    }
    // Without a handler of its own Qt hands the event to its accessibility bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    // Reinstalled so that events raised later in the same change are filtered again.
    QAccessible::installUpdateHandler(&DropQuietChanges);
}

} // namespace

void ChangeTextQuietly(QWidget* control, const std::function<void()>& change)
{
    // A nested call runs its change under the outer call's quiet control; without active
    // accessibility there is nothing to silence.
    if (gQuietControl || !QAccessible::isActive()) {
        change();
        return;
    }
    gQuietControl = control;
    // installUpdateHandler returns the handler it replaces, which is kept for forwarding and put
    // back afterwards.
    gPreviousHandler = QAccessible::installUpdateHandler(&DropQuietChanges);
    change();
    QAccessible::installUpdateHandler(gPreviousHandler);
    gPreviousHandler = nullptr;
    gQuietControl = nullptr;
}

bool ScreenReaderReadsChangeAfter(int key, Qt::KeyboardModifiers modifiers)
{
    // Any key with Ctrl or Alt, e.g. Ctrl+Tab, counts as one after which nothing is read.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace sonavo::app
