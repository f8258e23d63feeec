/*
 * Watches the mount table and reports which volumes appeared or disappeared since the last look.
 * start() takes a snapshot; then the timer and, for the real mount table, a kernel change
 * notification both call check(), which rebuilds the list and compares it with the snapshot.
 */
#include "platform/volume_watcher.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace sonavo::platform {

namespace {
bool sameVolume(const Volume& a, const Volume& b)
{
    return a.root == b.root && a.fsType == b.fsType && a.source == b.source && a.serial == b.serial;
}

// Volumes of from with no same-volume match in in; called both ways, it gives the added and the
// removed ones.
QList<Volume> missingFrom(const std::vector<Volume>& from, const std::vector<Volume>& in)
{
    QList<Volume> result;
    for (const Volume& v : from)
        if (std::none_of(in.begin(), in.end(), [&](const Volume& w) { return sameVolume(v, w); }))
            result.append(v);
    return result;
}
} // namespace

VolumeWatcher::VolumeWatcher(QObject* parent) : VolumeWatcher(VolumeSystem{}, parent)
{
}

VolumeWatcher::VolumeWatcher(VolumeSystem system, QObject* parent)
    : QObject(parent), m_system(std::move(system)), m_timer(new QTimer(this))
{
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, &VolumeWatcher::check);
}

VolumeWatcher::~VolumeWatcher()
{
    stop();
}

void VolumeWatcher::setPollInterval(int ms)
{
    // Clamped to at least 1 ms.
    m_timer->setInterval(std::max(ms, 1));
}

bool VolumeWatcher::isActive() const
{
    return m_timer->isActive();
}

void VolumeWatcher::start()
{
    // Stopping first closes any earlier descriptor and notifier, so start can be called again.
    stop();
    m_volumes = volumesFromMountInfo(m_system.readMountInfo().value_or(QByteArray()), m_system);
    // An injected mountInfo source has no file to watch, so only the timer runs.
    if (!m_system.mountInfo) {
        // The kernel marks the mount table with POLLPRI when it changes; reading clears the mark.
        m_fd = ::open(QFile::encodeName(m_system.mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0) {
            drainKernelEvent();
            m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] {
                drainKernelEvent();
                check();
            });
        }
    }
    m_timer->start();
}

void VolumeWatcher::stop()
{
    m_timer->stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void VolumeWatcher::drainKernelEvent()
{
    if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) < 0) return;
    char buffer[4096];
    while (::read(m_fd, buffer, sizeof buffer) > 0) {}
}

void VolumeWatcher::check()
{
    const auto text = m_system.readMountInfo();
    if (!text) return; // a passing read error is no change
    std::vector<Volume> now = volumesFromMountInfo(*text, m_system);
    const QList<Volume> added = missingFrom(now, m_volumes);
    const QList<Volume> removed = missingFrom(m_volumes, now);
    // The new list replaces the old one even when nothing differs.
    m_volumes = std::move(now);
    if (!added.isEmpty() || !removed.isEmpty()) emit volumesChanged(added, removed);
}

} // namespace sonavo::platform
