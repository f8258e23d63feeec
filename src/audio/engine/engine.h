// The sound engine: devices, channels, mixing, syncs, effects and recording, with the operations and
// numbering of the classic BASS interface. Playback devices count from 1 (0 is the silent device,
// never listed), recording devices from 0. Byte positions are 16-bit stereo at 44100 Hz (4 bytes a frame).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine/backend.h"
#include "audio/engine/types.h"

namespace sonavo::audio::engine {

constexpr uint32_t kEngineVersion = 0x02040000; // high word 2.4, like the interface it stands in for
constexpr int kBytesPerFrame = 4;
constexpr float kSlidePause = -2.0f; // volume slide target: fade out, then pause

enum class Error
{
    Ok,
    Init,     // device not initialised
    Already,  // already initialised
    Device,   // no such device
    Handle,   // no such channel
    FileOpen, // cannot open the file or address
    Format,   // not a format we decode
    Timeout,  // a station did not answer in time
    Position, // position out of range
    NotAvail, // not available for this channel
    Start,    // the sound system cannot start
    Busy,     // the device cannot be opened
    Full,     // too many syncs or effects
};

enum class Active
{
    Stopped,
    Playing,
    Paused,
    Stalled
};
enum class FxType
{
    Echo,
    Reverb
};

struct DeviceInfo
{
    std::string name;
    bool enabled = false;
    bool isDefault = false;
    bool initialised = false;
};

struct Info
{
    int minbuf = 0; // ms: the least buffered sound that plays without gaps on the current device
    int period = 0; // frames per mixer call on the current device
};

struct Format
{
    std::string name;       // "FLAC"
    std::string extensions; // "*.flac;*.fla"
};

struct Plugin
{
    std::string name;
    std::vector<Format> formats;
};

// Sync callbacks run on the engine's notification thread, never on the audio thread.
using SyncProc = std::function<void(uint32_t sync, Handle channel)>;
// Recording callback, on the recording thread; return false to stop.
using RecordProc = std::function<bool(Handle record, const float* frames, int count)>;

// How a push stream evened out its producer's clock (frames).
struct PushStats
{
    uint64_t starved = 0;  // played as silence: nothing was there
    uint64_t inserted = 0; // replayed because the producer fell behind
    uint64_t dropped = 0;  // cut out because the producer ran ahead
};

struct EngineStats
{
    uint64_t underruns = 0;        // mixer calls that found a decoder behind
    uint64_t outputUnderflows = 0; // times the sound server found an output stream empty
};

class Engine
{
public:
    // An engine over `backend`; the process normally uses `global()` over SDL.
    explicit Engine(std::unique_ptr<Backend> backend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The process-wide engine over SDL2.
    static Engine& global();

    // kEngineVersion, or 0 when the sound system cannot start at all.
    uint32_t version();
    Error lastError() const;
    std::string lastErrorText() const;

    // Devices.
    std::optional<DeviceInfo> deviceInfo(int device);
    std::optional<DeviceInfo> recordDeviceInfo(int device);
    bool init(int device); // -1: the default device
    bool setDevice(int device);
    int currentDevice() const;
    Info info();
    bool freeDevice();           // the current device; its channels are freed
    bool stop();                 // stops every channel of the current device
    bool recordInit(int device); // -1: the default recording device
    bool recordSetDevice(int device);
    int recordGetDevice() const;
    std::optional<std::string> recordInputName(int input);
    bool recordSetInput(int input, std::optional<bool> on, float volume); // volume -1: unchanged
    // -1 when there is no such input; else 1 (on) or 0 (off), and the volume.
    int recordGetInput(int input, float* volume);
    bool recordFree();

    // Formats decoded besides the standard ones, grouped like format plug-ins.
    std::vector<Plugin> plugins();

    // Channels on the current device.
    Handle streamCreateFile(const std::string& path, bool prescan);
    Handle musicLoad(const std::string& path);
    Handle streamCreateUrl(const std::string& url);
    Handle streamCreatePush();
    bool streamPutData(Handle push, const float* frames, int count);
    bool streamFree(Handle channel);
    Handle recordStart(int periodMs, RecordProc proc);
    bool recordStop(Handle record);

    bool channelPlay(Handle channel, bool restart);
    bool channelPause(Handle channel);
    bool channelStop(Handle channel);
    Active channelIsActive(Handle channel);
    bool channelSetVolume(Handle channel, float volume);
    std::optional<float> channelGetVolume(Handle channel);
    bool channelSlideVolume(Handle channel, float target, uint32_t ms); // target -2: fade out, then pause
    bool channelIsSliding(Handle channel);
    int64_t channelGetLength(Handle channel);   // bytes, -1 when unknown
    int64_t channelGetPosition(Handle channel); // bytes, -1 on error
    bool channelSetPosition(Handle channel, int64_t bytes);
    int64_t channelGetDataAvailable(Handle channel); // bytes buffered, -1 on error
    double channelBytes2Seconds(Handle channel, int64_t bytes);
    int64_t channelSeconds2Bytes(Handle channel, double seconds);
    int channelGetDevice(Handle channel);
    std::string channelStreamTitle(Handle channel); // ICY StreamTitle of a station
    std::string channelStationName(Handle channel); // icy-name of a station
    uint64_t channelUnderruns(Handle channel);
    std::optional<PushStats> channelPushStats(Handle push);

    uint32_t channelSetSync(Handle channel, SyncType type, int64_t bytes, SyncProc proc);
    bool channelRemoveSync(Handle channel, uint32_t sync);
    uint32_t channelSetFx(Handle channel, FxType type, int priority);
    bool channelRemoveFx(Handle channel, uint32_t fx);

    EngineStats stats();

    // For tests and tools: waits until every sync posted so far has been delivered.
    void waitForSyncs();
    // Offline backend only: renders `frames` frames of `device` (waiting for decoders); false when the
    // device is not open on the offline backend.
    bool renderOffline(int device, float* out, int frames);
    Backend& backend();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace sonavo::audio::engine
