// A playing source as the mixer sees it. Control threads change it only through atomics and the
// command queue; the mixer owns the volume ramp and the position.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/decoder.h"
#include "audio/engine/effects.h"
#include "audio/engine/lockfree.h"
#include "audio/engine/types.h"

namespace sonavo::audio::engine {

enum class ChannelKind
{
    File,
    Url,
    Push
};
enum class PlayState : int
{
    Stopped = 0,
    Playing = 1,
    Paused = 2
};

constexpr int kMaxSyncs = 8;
constexpr int kMaxEffects = 4;
constexpr int kSetVolumeRampFrames = 64; // a plain volume change ramps this long: no click

struct VolumeCommand
{
    float target = 1.0f;
    int64_t frames = 0; // 0: at once
    bool pauseAfter = false;
};

struct SyncSlot
{
    std::atomic<uint32_t> id{0}; // 0 = free
    std::atomic<int> type{0};
    std::atomic<int64_t> frame{0};
};

struct SyncEvent
{
    uint32_t syncId = 0;
    Handle channel = 0;
};

struct Channel
{
    Channel(Handle h, ChannelKind k, int dev, size_t ringFrames)
        : handle(h), kind(k), device(dev), ring(ringFrames)
    {
    }

    const Handle handle;
    const ChannelKind kind;
    const int device;

    std::atomic<int> state{static_cast<int>(PlayState::Stopped)};
    FrameRing ring;
    std::atomic<int64_t> position{0};     // frames handed to the mixer
    std::atomic<int64_t> length{-1};      // frames; -1 unknown
    std::atomic<bool> sourceEnded{false}; // the decoder has written its last frame

    // Seek handshake: control asks (flushRequest), the decoder parks (flushReady), the mixer drops the
    // old frames and moves the position (flushDone); then the decoder writes from the new position.
    std::atomic<uint32_t> flushRequest{0};
    std::atomic<uint32_t> flushReady{0};
    std::atomic<uint32_t> flushDone{0};
    std::atomic<int64_t> flushTarget{0};
    std::atomic<bool> refilling{
        false}; // after a seek, until the decoder's first write: silence is no underrun

    // Volume: commands from control threads; the current values belong to the mixer.
    std::mutex commandMutex; // serialises producers only; the mixer never takes it
    SpscQueue<VolumeCommand, 64> commands;
    float volume = 1.0f;
    float slideFrom = 0.0f;
    int64_t slideTotal = 0;
    double slideInverse = 0.0;
    float slideTarget = 1.0f;
    int64_t slideLeft = 0;
    bool slidePause = false;
    std::atomic<float> publishedVolume{1.0f};
    std::atomic<bool> sliding{false};

    SyncSlot syncs[kMaxSyncs];
    std::atomic<Effect*> effects[kMaxEffects] = {};

    // Push streams: the delay stays bounded although the producer's clock drifts. `spare` is what is
    // left buffered after a mixer call. Spare left over for half a second is cut out in one cross-faded
    // splice; spare running low is made up by replaying the last few milliseconds, cross-faded.
    static constexpr int kPushHistory = 128;
    int64_t windowMin = INT64_MAX;
    int64_t windowFrames = 0;
    int64_t drainLeft = 0;
    float pushHistory[kPushHistory * 2] = {}; // the last frames handed on
    std::atomic<uint64_t> insertedFrames{0};
    std::atomic<uint64_t> droppedFrames{0};

    std::atomic<uint64_t> underruns{0};
    std::atomic<uint64_t> starvedFrames{0};
    bool endPosted = false;

    // Source side (not touched by the mixer).
    std::unique_ptr<Decoder> decoder;
    std::thread worker;
    std::atomic<bool> quit{false};
    std::mutex tagMutex;
    std::string streamTitle;
    std::string stationName;
};

// Where the mixer sends sync events; implemented by the engine with a lock-free queue.
class SyncSink
{
public:
    virtual ~SyncSink() = default;
    virtual void post(const SyncEvent& event) = 0;
};

struct MixOptions
{
    bool waitForSources = false; // offline rendering: wait for decoders instead of playing silence
};

// Adds `frames` frames of every channel in `channels` (null entries skipped) to `out` (interleaved
// stereo, not cleared here). `scratch` holds at least 2 * frames floats.
void mixChannels(std::atomic<Channel*>* channels, int count, float* out, float* scratch, int frames,
                 SyncSink& sink, const MixOptions& options);

} // namespace sonavo::audio::engine
