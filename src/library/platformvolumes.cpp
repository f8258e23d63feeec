// The system's volumes through the platform layer (mounted file systems stand for drives).
#include "library/drives.h"

#include "platform/volumes.h"

namespace sonavo::library {

namespace {
class PlatformVolumes final : public TVolumeSource
{
public:
    PlatformVolumes() = default;
    explicit PlatformVolumes(const platform::VolumeSystem& aSystem) : FSystem(aSystem) {}

    QList<TVolumeInfo> Volumes() override
    {
        QList<TVolumeInfo> result;
        const auto volumes = platform::connectedVolumes(FSystem);
        if (!volumes) return result;
        result.reserve(qsizetype(volumes->size()));
        for (const platform::Volume& v : *volumes)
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
