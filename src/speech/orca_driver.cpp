#include "speech/orca_driver.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef SONAVO_HAVE_SPEECHD
#include <libspeechd.h>
#endif

namespace sonavo::speech {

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

} // namespace sonavo::speech

Q_DECLARE_METATYPE(sonavo::speech::TAtSpiReference)

namespace sonavo::speech {

namespace {

// The object most recently reported to the screen reader as focused. Item views report a fresh
// interface for their current cell each time, so the one Orca knows is only known from its event.
QAccessible::Id gReportedFocus = 0;
QAccessible::UpdateHandler gNextHandler = nullptr;

void Forward(QAccessibleEvent* event)
{
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(gNextHandler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

void NoteFocusEvents(QAccessibleEvent* event)
{
    // Qt has applied a table change to the view's interface before calling here, and Qt 6.4's bridge
    // ignores it: passed on, it would be applied twice. (Later Qt versions report it to AT-SPI.)
    if (event->type() == QAccessible::TableModelChanged) return;
    if (event->type() == QAccessible::Focus)
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            // The same interface goes on, so the screen reader gets the object remembered here.
            gReportedFocus = QAccessible::uniqueId(iface);
            QAccessibleEvent same(iface, QAccessible::Focus);
            Forward(&same);
            return;
        }
    Forward(event);
}

void WatchFocusEvents()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    gNextHandler = QAccessible::installUpdateHandler(&NoteFocusEvents);
}

// What Orca takes as its focus: the focused widget, or for an item view its current cell as reported.
QAccessibleInterface* FocusedInterface()
{
    if (!qGuiApp) return nullptr;
    QObject* focus = QGuiApplication::focusObject();
    if (!focus) return nullptr;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    if (!iface) return nullptr;
    // An open menu has the keyboard but names no focused child: its item is known from its event.
    if (QAccessibleInterface* reported = QAccessible::accessibleInterface(gReportedFocus))
        if (reported->isValid() && reported->parent() && reported->parent()->object() == focus)
            return reported;
    return iface->focusChild() ? iface->focusChild() : iface;
}

QDBusConnection AccessibilityBus()
{
    // The connection Qt's accessibility bridge opened to the accessibility bus.
    return QDBusConnection(QStringLiteral("a11y"));
}

} // namespace

bool NotifyFocusedObject(const QString& text)
{
    if (!QAccessible::isActive()) return false;
    QDBusConnection bus = AccessibilityBus();
    if (!bus.isConnected()) return false;
    QAccessibleInterface* iface = FocusedInterface();
    if (!iface) return false;
    static const QMetaType registered = qDBusRegisterMetaType<TAtSpiReference>();
    Q_UNUSED(registered);
    // Qt's bridge sends description changes without their text, so the event is made here.
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("PropertyChange"));
    const TAtSpiReference application{bus.baseService(),
                                      QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    return bus.send(signal);
}

TScreenReaderDriverOrca::TScreenReaderDriverOrca(QString AScreenReaderName, bool ASpeech, bool ABraille,
                                                 TPresence APresence)
    : TScreenReaderDriver(std::move(AScreenReaderName), ASpeech, ABraille),
      FPresence(APresence ? std::move(APresence) : TPresence(&TScreenReaderDriverOrca::OrcaProcessRuns))
{
    if (qGuiApp) WatchFocusEvents();
}

TScreenReaderDriverOrca::~TScreenReaderDriverOrca()
{
#ifdef SONAVO_HAVE_SPEECHD
    if (FSpeechd) spd_close(static_cast<SPDConnection*>(FSpeechd));
#endif
}

namespace {

// Whether /proc/<name>/comm (relative to the open /proc) says "orca".
bool IsOrca(int procFd, const char* name)
{
    char path[300];
    std::snprintf(path, sizeof path, "%s/comm", name);
    const int fd = openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char comm[32] = {};
    const ssize_t n = read(fd, comm, sizeof comm - 1);
    close(fd);
    return n == 5 && std::memcmp(comm, "orca\n", 5) == 0;
}

bool OwnedByMe(int procFd, const char* name)
{
    struct stat st
    {
    };
    return fstatat(procFd, name, &st, 0) == 0 && st.st_uid == getuid();
}

} // namespace

bool TScreenReaderDriverOrca::OrcaProcessRuns()
{
    // Asked at every call of the manager. The Orca found last is checked first; a full look through
    // /proc costs some milliseconds, so after finding none it is repeated at most once a second.
    static std::string lastPid;
    static std::chrono::steady_clock::time_point lastMiss{};
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    const int procFd = dirfd(proc);
    bool found = !lastPid.empty() && OwnedByMe(procFd, lastPid.c_str()) && IsOrca(procFd, lastPid.c_str());
    const auto now = std::chrono::steady_clock::now();
    if (!found &&
        (lastMiss == std::chrono::steady_clock::time_point{} || now - lastMiss >= std::chrono::seconds(1))) {
        lastPid.clear();
        while (const dirent* entry = readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            if (OwnedByMe(procFd, entry->d_name) && IsOrca(procFd, entry->d_name)) {
                lastPid = entry->d_name;
                found = true;
                break;
            }
        }
        lastMiss = found ? std::chrono::steady_clock::time_point{} : now;
    }
    closedir(proc);
    return found;
}

bool TScreenReaderDriverOrca::IsActive()
{
    return FPresence();
}

void* TScreenReaderDriverOrca::SpeechDispatcher()
{
#ifdef SONAVO_HAVE_SPEECHD
    if (!FSpeechdTried) {
        FSpeechdTried = true;
        // The session's server (SPEECHD_ADDRESS or the user's socket); never a second one of our own.
        char* error = nullptr;
        FSpeechd = spd_open2("sonavo", "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
        free(error);
    }
#endif
    return FSpeechd;
}

bool TScreenReaderDriverOrca::Speak(const QString& S, bool Interrupt)
{
    if (S.isEmpty()) return false;
    // Orca queues a message after what it is saying; it offers no way to cut in, so an interrupting
    // text first cuts all speech at the speech-dispatcher that Orca speaks through.
    if (Interrupt) Silence();
    if (QAccessible::isActive() && AccessibilityBus().isConnected() && FocusedInterface()) {
        // Sent once the event in hand is done: when a field is being entered, Orca has to see the
        // focus move before the text, or it takes the text for one of the object left behind.
        QTimer::singleShot(0, qGuiApp, [S] { NotifyFocusedObject(S); });
        return true;
    }
#ifdef SONAVO_HAVE_SPEECHD
    if (auto* spd = static_cast<SPDConnection*>(SpeechDispatcher()))
        return spd_say(spd, SPD_MESSAGE, S.toUtf8().constData()) > 0;
#endif
    return false;
}

bool TScreenReaderDriverOrca::Braille(const QString&)
{
    return false;
}

bool TScreenReaderDriverOrca::Output(const QString& S, bool Interrupt)
{
    return Speak(S, Interrupt);
}

bool TScreenReaderDriverOrca::Silence()
{
#ifdef SONAVO_HAVE_SPEECHD
    if (auto* spd = static_cast<SPDConnection*>(SpeechDispatcher())) return spd_cancel_all(spd) == 0;
#endif
    return false;
}

} // namespace sonavo::speech
