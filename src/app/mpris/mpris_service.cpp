/*
 * Connects the player to the desktop's MPRIS media controls on the session bus. D-Bus calls reach
 * the two adaptors, which forward them to TMprisService. Each playback command first applies the
 * window's menu states, then triggers the matching "PL-Steuerung" main-menu item only when it is
 * enabled, so the desktop obeys the menus' enabling rules. Property reads build a fresh snapshot
 * from the core's playlist and those rules. Refresh does nothing until Register succeeds; after
 * that, each core change sends only the properties that differ from the last snapshot, plus Seeked
 * on a position jump.
 */
#include "mpris/mpris_service.h"

#include "menus/main_menus.h"
#include "program_core.h"

#include "library/audiofile.h"
#include "playlist/playlist.h"
#include "playlist/playlistcontroller.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QFileInfo>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace sonavo::app {

namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.sonavo");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A negative index gives the fixed NoTrack path, so "no title" is one id that SetPosition and
// Refresh can compare against.
QString TrackIdFor(int index)
{
    return index >= 0 ? QStringLiteral("/org/sonavo/track/%1").arg(index) : kNoTrack;
}

QVariantMap MetadataOf(const library::TAudioFile* f, int index)
{
    QVariantMap m;
    // The trackid is always present; for a null file it is NoTrack and the map holds nothing else.
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(TrackIdFor(f ? index : -1))));
    if (!f) return m;
    if (f->IsUrl()) {
        // A station has its name and no length.
        m.insert(QStringLiteral("xesam:title"), f->UrlName().isEmpty() ? f->Pfad() : f->UrlName());
        m.insert(QStringLiteral("xesam:url"), f->Pfad());
        return m;
    }
    // Without a tag title, the file name minus its last suffix is used, e.g. "Live.2019.mp3" gives
    // "Live.2019".
    const QString title = f->Titel().isEmpty() ? QFileInfo(f->Pfad()).completeBaseName() : f->Titel();
    m.insert(QStringLiteral("xesam:title"), title);
    if (!f->Artist().isEmpty()) m.insert(QStringLiteral("xesam:artist"), QStringList{f->Artist()});
    if (!f->Album().isEmpty()) m.insert(QStringLiteral("xesam:album"), f->Album());
    // Seconds become microseconds in 64-bit, e.g. 245 gives 245000000; an unknown length (0) is
    // left out.
    if (f->Dauer() > 0) m.insert(QStringLiteral("mpris:length"), qlonglong(f->Dauer()) * 1000000);
    m.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(f->Pfad()).toString());
    return m;
}

} // namespace

TMprisService::TMprisService(TProgramCore& core, TMainMenus& menus, TMprisWindow window, QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(std::move(window))
{
    // The adaptors are children of the service; registerObject with ExportAdaptors publishes both
    // under one object path.
    new TMprisRootAdaptor(this);
    auto* player = new TMprisPlayerAdaptor(this);
    // Emitting the service's Seeked goes out through the player adaptor as the D-Bus signal.
    connect(this, &TMprisService::Seeked, player, &TMprisPlayerAdaptor::Seeked);
    connect(&FCore, &TProgramCore::Changed, this, &TMprisService::Refresh);
}

bool TMprisService::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qInfo("Sonavo: no session bus, desktop media controls are off");
        return false;
    }
    // On either failure the bus's last error is logged and FRegistered stays false, so Refresh
    // stays silent.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors) ||
        !bus.registerService(kServiceName)) {
        qInfo("Sonavo: desktop media controls not registered: %s", qPrintable(bus.lastError().message()));
        return false;
    }
    FRegistered = true;
    // The baseline, so the first Refresh reports only later changes and measures elapsed time from
    // this moment.
    FLast = Snapshot();
    FLastAtMs = QDateTime::currentMSecsSinceEpoch();
    return true;
}

TMprisSnapshot TMprisService::Snapshot() const
{
    TMprisSnapshot s;
    const playlist::TPlaylist& pl = FCore.PlayList();
    const int status = pl.Status();
    // Every status other than play and pause is reported as Stopped.
    s.PlaybackStatus = status == plsPlay    ? QStringLiteral("Playing")
                       : status == plsPause ? QStringLiteral("Paused")
                                            : QStringLiteral("Stopped");
    const int index = pl.PlayingIndex1();
    const library::TAudioFile* current = pl.Playlist(index);
    s.Metadata = MetadataOf(current, index);
    s.TrackId = TrackIdFor(current ? index : -1);
    // The window's 0 to 100 becomes 0.0 to 1.0, e.g. 75 gives 0.75.
    s.Volume = FWindow.Volume() / 100.0;
    const TMenuStates rules = ComputeMenuStates(FWindow.State());
    s.CanGoNext = rules.Enabled.MM_S_Weiter;
    s.CanGoPrevious = rules.Enabled.MM_S_Zurueck;
    // Play and pause share one menu item, so both flags follow its rule.
    s.CanPlay = s.CanPause = rules.Enabled.MM_S_PlayPause;
    s.CanSeek = rules.Enabled.MM_S_Vorspulen;
    s.PositionSeconds = current ? pl.PlayingTime() : 0;
    return s;
}

qlonglong TMprisService::PositionMicroseconds() const
{
    const playlist::TPlaylist& pl = FCore.PlayList();
    // Rounded to whole microseconds, e.g. 12.3456789 s gives 12345679.
    return pl.Playlist(pl.PlayingIndex1()) ? qlonglong(std::llround(pl.PlayingTime() * 1e6)) : 0;
}

bool TMprisService::Run(QAction* action)
{
    // The states are applied first so isEnabled reflects the current state; the trigger then runs
    // whatever a menu click runs.
    FWindow.ApplyMenuStates();
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

void TMprisService::Next()
{
    Run(FMenus.MM_S.Weiter);
}

void TMprisService::Previous()
{
    Run(FMenus.MM_S.Zurueck);
}

void TMprisService::PlayPause()
{
    Run(FMenus.MM_S.PlayPause);
}

void TMprisService::Play()
{
    // Play toggles only when not playing, and Pause only when playing, so neither can invert the
    // state.
    if (FCore.PlayList().Status() != playlist::plsPlay) Run(FMenus.MM_S.PlayPause);
}

void TMprisService::Pause()
{
    if (FCore.PlayList().Status() == playlist::plsPlay) Run(FMenus.MM_S.PlayPause);
}

void TMprisService::Stop()
{
    Run(FMenus.MM_S.Stop);
}

void TMprisService::Seek(qlonglong offsetMicroseconds)
{
    FWindow.ApplyMenuStates();
    if (!FMenus.MM_S.Vorspulen->isEnabled()) return;
    const playlist::TPlaylist& pl = FCore.PlayList();
    // The offset is relative, e.g. at 30 s an offset of -40000000 gives -10, which is clamped to 0
    // below.
    const double target = pl.PlayingTime() + double(offsetMicroseconds) / 1e6;
    const double length = pl.PlayingDauer();
    // Past the end is the next title, as the interface asks.
    if (length > 0 && target >= length) {
        Next();
        return;
    }
    FCore.Controller().SeekTo(std::max(0.0, target));
}

void TMprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong positionMicroseconds)
{
    FWindow.ApplyMenuStates();
    if (!FMenus.MM_S.Vorspulen->isEnabled()) return;
    const playlist::TPlaylist& pl = FCore.PlayList();
    // A position for another title than the playing one is stale and ignored.
    if (trackId.path() != TrackIdFor(pl.PlayingIndex1()) || positionMicroseconds < 0) return;
    const double target = double(positionMicroseconds) / 1e6;
    // Unlike Seek, a position past the end is ignored rather than skipping to the next title.
    if (pl.PlayingDauer() > 0 && target > pl.PlayingDauer()) return;
    FCore.Controller().SeekTo(target);
}

void TMprisService::SetVolume(double volume)
{
    if (!std::isfinite(volume)) return;
    // NaN and infinity are dropped above; otherwise the value is clamped and rounded, e.g. 1.5
    // gives 100 and 0.333 gives 33.
    FWindow.SetVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

void TMprisService::Raise()
{
    FWindow.Raise();
}

void TMprisService::Quit()
{
    FWindow.Quit();
}

void TMprisService::Refresh()
{
    if (!FRegistered) return;
    const TMprisSnapshot now = Snapshot();
    const qint64 atMs = QDateTime::currentMSecsSinceEpoch();
    QVariantMap changed;
    if (now.PlaybackStatus != FLast.PlaybackStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), now.PlaybackStatus);
    if (now.Metadata != FLast.Metadata) changed.insert(QStringLiteral("Metadata"), now.Metadata);
    if (now.Volume != FLast.Volume) changed.insert(QStringLiteral("Volume"), now.Volume);
    // Member pointers let the five capability flags be compared in one loop.
    const std::pair<const char*, bool TMprisSnapshot::*> flags[] = {
        {"CanGoNext", &TMprisSnapshot::CanGoNext},
        {"CanGoPrevious", &TMprisSnapshot::CanGoPrevious},
        {"CanPlay", &TMprisSnapshot::CanPlay},
        {"CanPause", &TMprisSnapshot::CanPause},
        {"CanSeek", &TMprisSnapshot::CanSeek}};
    for (const auto& [name, member] : flags)
        if (now.*member != FLast.*member) changed.insert(QString::fromLatin1(name), now.*member);
    // All changes go out in one signal, and none is sent when nothing changed.
    if (!changed.isEmpty()) SendPropertiesChanged(changed);

    // A jump within the same title (winding, seeking) is told as "Seeked".
    if (now.TrackId == FLast.TrackId && now.TrackId != kNoTrack) {
        // The expected position is the last one plus wall-clock time, but only if the last status
        // was Playing: last at 10 s and playing, 2500 ms later 12.5 is expected, so a reading of
        // 40 differs by 27.5 and emits Seeked(40000000).
        const double elapsed =
            FLast.PlaybackStatus == QLatin1String("Playing") ? (atMs - FLastAtMs) / 1000.0 : 0;
        if (std::abs(now.PositionSeconds - (FLast.PositionSeconds + elapsed)) > 1.0)
            emit Seeked(qlonglong(std::llround(now.PositionSeconds * 1e6)));
    }
    // The baseline moves on every call, so each comparison spans one interval only.
    FLast = now;
    FLastAtMs = atMs;
}

void TMprisService::SendPropertiesChanged(const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The PropertiesChanged arguments are the interface name, the changed values and an empty list
    // of invalidated names.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), FService(service)
{
}

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), FService(service)
{
}

} // namespace sonavo::app
