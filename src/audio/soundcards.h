// The devices that can serve one kind of path (playback or recording), with the standard device marked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio/engine/engine.h"

namespace sonavo::audio {

// The change message: sent to the main window with wParam = Id and lParam = 1.
inline constexpr unsigned WM_SOUNDCARDS = 2024;

using TRecordInputs = std::vector<std::string>;

struct TSoundDevice
{
    engine::DeviceInfo DeviceInfo;
    int Device = 0;
    TRecordInputs RecordInputs;
};

using TSoundDevices = std::vector<TSoundDevice>;
using TDeviceChangedEvent = std::function<void(int Id)>;
// Stands in for the window handle: delivers a message synchronously to the main window.
using TSendMessage = std::function<void(unsigned msg, int wParam, int lParam)>;

class TSoundcards
{
public:
    TSoundcards(TSendMessage AHnd, bool AIsRecordS, engine::Engine& engine = engine::Engine::global());

    int Count() const { return static_cast<int>(FDevices.size()); }
    bool LoadSoundcards(bool Msg);
    TSoundDevice GetDevice(int Index) const { return FDevices.at(static_cast<size_t>(Index)); }
    int GetIndexByDevice(int ADevice) const;
    int GetStandardDevice() const;
    // The first listed device other than `ADevice` (the headset's first-start choice, away from the
    // playlist's output); `ADevice` when the list holds no other.
    int GetFirstOtherDevice(int ADevice) const;

    bool IsRecords() const { return FIsRecords; }
    int StandardDeviceIndex() const { return FStandardDeviceIndex; }
    const TDeviceChangedEvent& OnDeviceChanged() const { return FOnDeviceChanged; }
    void SetOnDeviceChanged(TDeviceChangedEvent handler) { FOnDeviceChanged = std::move(handler); }

    int Id = 0;

private:
    bool FIsRecords;
    TSoundDevices FDevices;
    int FStandardDeviceIndex = -1;
    TDeviceChangedEvent FOnDeviceChanged;
    TSendMessage MainWindowHandle;
    engine::Engine& FEngine;
};

} // namespace sonavo::audio
