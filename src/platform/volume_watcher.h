#pragma once

#include "platform/volumes.h"

#include <QList>
#include <QObject>

class QSocketNotifier;
class QTimer;

namespace sonavo::platform {

// Reports mount changes: the stand-in for the device-change notifications of volumes. It reacts at
// once when the kernel flags a change of /proc/self/mountinfo and polls as a fallback (and for
// injected sources); it emits only when the list of volumes has really changed.
class VolumeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit VolumeWatcher(QObject* parent = nullptr);
    explicit VolumeWatcher(VolumeSystem system, QObject* parent = nullptr);
    ~VolumeWatcher() override;

    void setPollInterval(int ms); // default 2000
    // Takes the current volumes as the starting point and begins watching.
    void start();
    void stop();
    bool isActive() const;

    const std::vector<Volume>& volumes() const { return m_volumes; }

    // Compares with the last known volumes now (also called by the notifier and the timer).
    void check();

signals:
    // Volumes are the same when root, file system, source and serial are.
    void volumesChanged(const QList<sonavo::platform::Volume>& added,
                        const QList<sonavo::platform::Volume>& removed);

private:
    void drainKernelEvent();

    VolumeSystem m_system;
    std::vector<Volume> m_volumes;
    QTimer* m_timer = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    int m_fd = -1;
};

} // namespace sonavo::platform
