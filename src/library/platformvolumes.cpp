// The system's volumes through the platform layer (mounted file systems stand for drives).
#include "library/drives.h"

#include "platform/volumes.h"

#include <algorithm>

namespace sonavo::library {

namespace {
class PlatformVolumes final : public TVolumeSource
{
public:
    PlatformVolumes() = default;
    explicit PlatformVolumes(const platform::VolumeSystem& aSystem) : FSystem(aSystem) {}

    // Every path lies on a volume: without "/" in the mount table (a chroot, proot, some containers,
    // or no table at all) the root file system that stat names comes first.
    QList<TVolumeInfo> Volumes() override
    {
        std::vector<platform::Volume> volumes =
            platform::connectedVolumes(FSystem).value_or(std::vector<platform::Volume>());
        if (std::none_of(volumes.begin(), volumes.end(),
                         [](const platform::Volume& v) { return v.root == QLatin1String("/"); }))
            volumes.insert(volumes.begin(), platform::rootVolumeByStat(FSystem));
        QList<TVolumeInfo> result;
        result.reserve(qsizetype(volumes.size()));
        for (const platform::Volume& v : volumes)
            result.append({v.root, true, v.driveSerial(), v.driveName(), static_cast<int>(v.kind)});
        return result;
    }
    bool IsReady(const QString& aRoot) override { return platform::volumeReady(aRoot); }
    bool IsUsb(const QString& aRoot) override
    {
        const auto volumes = platform::connectedVolumes(FSystem);
        if (!volumes) return false;
        return platform::usbVolumeRoots(*volumes).contains(aRoot);
    }

private:
    platform::VolumeSystem FSystem;
};
} // namespace

std::unique_ptr<TVolumeSource> MakePlatformVolumeSource(const platform::VolumeSystem& aSystem)
{
    return std::make_unique<PlatformVolumes>(aSystem);
}

TVolumeSource& PlatformVolumeSource()
{
    static PlatformVolumes source;
    return source;
}

} // namespace sonavo::library
