/*
 * Builds and queries the list of enabled devices for one path, playback or recording, as the
 * engine reports them. LoadSoundcards rebuilds the list from the engine, marks the entry the
 * engine calls default, and on a change notifies the change handler or else the main window; the
 * lookups read that list. Until LoadSoundcards runs, the list is empty and GetStandardDevice gives
 * 0.
 */
#include "audio/soundcards.h"

namespace sonavo::audio {

TSoundcards::TSoundcards(TSendMessage AHnd, bool AIsRecordS, engine::Engine& engine)
    : FIsRecords(AIsRecordS), MainWindowHandle(std::move(AHnd)), FEngine(engine)
{
}

bool TSoundcards::LoadSoundcards(bool Msg)
{
    const int oldStandard = FStandardDeviceIndex;
    const size_t oldCount = FDevices.size();
    FStandardDeviceIndex = -1;
    TSoundDevices list;
    // Playback numbers start at 1, recording at 0; the loop ends at the first number the engine
    // has no info for.
    for (int device = FIsRecords ? 0 : 1;; ++device) {
        auto info = FIsRecords ? FEngine.recordDeviceInfo(device) : FEngine.deviceInfo(device);
        if (!info) break;
        if (!info->enabled) continue;
        TSoundDevice entry{*info, device, {}};
        if (FIsRecords) {
            FEngine.recordInit(device);
            FEngine.recordSetDevice(device);
            for (int input = 0;; ++input) {
                auto name = FEngine.recordInputName(input);
                if (!name || name->empty()) break;
                entry.RecordInputs.push_back(*name);
            }
            // A recording device that reports no inputs is left out of the list.
            if (entry.RecordInputs.empty()) continue;
        }
        list.push_back(std::move(entry));
        // This is a list index, not a device number; if several devices claim to be default, the
        // last one wins.
        if (info->isDefault) FStandardDeviceIndex = static_cast<int>(list.size()) - 1;
    }
    if (list.empty()) FStandardDeviceIndex = -1;
    // Only the count and the standard index are compared, so replacing one device with another at
    // the same position does not count as a change.
    const bool changed = list.size() != oldCount || FStandardDeviceIndex != oldStandard;
    FDevices = std::move(list);
    // The handler takes precedence; the window message is sent only when no handler is set.
    if (Msg && changed) {
        if (FOnDeviceChanged)
            FOnDeviceChanged(Id);
        else if (MainWindowHandle)
            MainWindowHandle(WM_SOUNDCARDS, Id, 1);
    }
    return changed;
}

int TSoundcards::GetIndexByDevice(int ADevice) const
{
    for (size_t i = 0; i < FDevices.size(); ++i)
        if (FDevices[i].Device == ADevice) return static_cast<int>(i);
    return -1;
}

int TSoundcards::GetStandardDevice() const
{
    // 0 stands for "no standard device", for example on an empty list.
    return FStandardDeviceIndex < 0 ? 0 : FDevices[static_cast<size_t>(FStandardDeviceIndex)].Device;
}

int TSoundcards::GetFirstOtherDevice(int ADevice) const
{
    for (const TSoundDevice& d : FDevices)
        if (d.Device != ADevice) return d.Device;
    return ADevice;
}

} // namespace sonavo::audio
