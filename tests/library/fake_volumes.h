/*
 * Lets a test choose the volumes the library sees: it registers itself as the global volume source
 * for its lifetime, and a test fills volumes, notReady and usb directly or through the chainable
 * add, even between calls.
 */
#pragma once
// Stand-in for the system's volume list.
#include "library/drives.h"

#include <QSet>

namespace sonavo::library::test {

class FakeVolumes final : public TVolumeSource
{
public:
    FakeVolumes() { SetVolumeSource(this); }
    ~FakeVolumes() override { SetVolumeSource(nullptr); }
    QList<TVolumeInfo> Volumes() override { return volumes; }
    bool IsReady(const QString& root) override { return !notReady.contains(root); }
    bool IsUsb(const QString& root) override { return usb.contains(root); }

    FakeVolumes& add(const QString& root, quint32 serial, const QString& label = QStringLiteral("Vol"),
                     int kind = 3)
    {
        volumes.append({root, true, serial, label, kind});
        return *this;
    }
    QList<TVolumeInfo> volumes;
    QSet<QString> notReady;
    QSet<QString> usb;
};

} // namespace sonavo::library::test
