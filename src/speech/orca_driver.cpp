#include "speech/orca_driver.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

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

// What Orca takes as its focus: the focused widget, or inside it the focused child (the current cell of
// an item view, which the views announce as focused).
QAccessibleInterface* FocusedInterface()
{
    if (!qGuiApp) return nullptr;
    QObject* focus = QGuiApplication::focusObject();
    if (!focus) return nullptr;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    for (int depth = 0; iface && depth < 8; ++depth) {
        QAccessibleInterface* child = iface->focusChild();
        if (!child || child == iface) break;
        iface = child;
    }
    return iface;
}

} // namespace

bool NotifyFocusedObject(const QString& text)
{
    if (!QAccessible::isActive()) return false;
    // The connection Qt's accessibility bridge opened to the accessibility bus.
    QDBusConnection bus(QStringLiteral("a11y"));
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
}

TScreenReaderDriverOrca::~TScreenReaderDriverOrca()
{
#ifdef SONAVO_HAVE_SPEECHD
    if (FSpeechd) spd_close(static_cast<SPDConnection*>(FSpeechd));
#endif
}

bool TScreenReaderDriverOrca::OrcaProcessRuns()
{
    const uid_t me = getuid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit()) continue;
        const QByteArray dir = QByteArrayLiteral("/proc/") + pid.toLatin1();
        struct stat st
        {
        };
        if (stat(dir.constData(), &st) != 0 || st.st_uid != me) continue;
        QFile comm(QString::fromLatin1(dir + "/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "orca") return true;
    }
    return false;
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
        char* error = nullptr;
        // The session's server (SPEECHD_ADDRESS or the user's socket); never a second one of our own.
        FSpeechd = spd_open2("sonavo", "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
        free(error);
    }
#endif
    return FSpeechd;
}

bool TScreenReaderDriverOrca::Speak(const QString& S, bool Interrupt)
{
    if (S.isEmpty()) return false;
    if (NotifyFocusedObject(S)) return true;
#ifdef SONAVO_HAVE_SPEECHD
    if (auto* spd = static_cast<SPDConnection*>(SpeechDispatcher())) {
        if (Interrupt) spd_cancel_all(spd);
        return spd_say(spd, SPD_MESSAGE, S.toUtf8().constData()) > 0;
    }
#else
    Q_UNUSED(Interrupt);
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
