// The mount table parser and the volume list built from it, on any bytes.
#include "platform/volumes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sonavo::platform;
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const MountEntry& m : parseMountInfo(text))
        if (m.mountPoint.isEmpty() || !m.mountPoint.startsWith(QLatin1Char('/'))) std::abort();
    VolumeSystem system;
    system.sysRoot = QStringLiteral("/nonexistent-sys");
    system.devDiskRoot = QStringLiteral("/nonexistent-disk");
    const auto volumes = volumesFromMountInfo(text, system);
    for (const Volume& v : volumes) {
        if (!v.root.endsWith(QLatin1Char('/'))) std::abort();
        // A path just inside a root belongs to that volume or to one mounted deeper.
        const auto owner = volumeOfPath(v.root + QStringLiteral("x"), volumes);
        if (!owner || !(v.root + QStringLiteral("x/")).startsWith(owner->root) ||
            owner->root.size() < v.root.size())
            std::abort();
    }
    return 0;
}
