#include "drives.h"

namespace sonavo::library {

namespace {
class PlatformVolumes final : public TVolumeSource
{
public:
    QList<TVolumeInfo> Volumes() override { return {}; }
    bool IsReady(const QString&) override { return false; }
    bool IsUsb(const QString&) override { return false; }
};
} // namespace

TVolumeSource& PlatformVolumeSource()
{
    static PlatformVolumes source;
    return source;
}

} // namespace sonavo::library
