#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "channel.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace sonavo::audio::engine {

namespace {
constexpr size_t kDrainMargin = kSampleRate / 50; // 20 ms above the wanted delay starts draining
constexpr double kDrainRate = 1.02;               // drains 20 ms per second, a pitch change nobody hears

bool isPlaying(const Channel& c)
{
    return c.state.load(std::memory_order_acquire) == static_cast<int>(PlayState::Playing);
}

void takeCommands(Channel& c)
{
    while (auto cmd = c.commands.pop()) {
        if (cmd->frames <= 0) {
            // At once: the channel was silent when the command was given.
            c.volume = cmd->target;
            c.slideLeft = 0;
            c.slidePause = false;
            if (cmd->pauseAfter) {
                int playing = static_cast<int>(PlayState::Playing);
                c.state.compare_exchange_strong(playing, static_cast<int>(PlayState::Paused));
            }
            continue;
        }
        c.slideTarget = cmd->target;
        c.slideLeft = cmd->frames;
        c.slideFrom = c.volume;
        c.slideTotal = cmd->frames;
        c.slideInverse = 1.0 / static_cast<double>(cmd->frames);
        c.slidePause = cmd->pauseAfter;
    }
}

// Returns false while a seek is still under way (the channel stays silent meanwhile).
bool settleFlush(Channel& c, const MixOptions& options)
{
    const uint32_t request = c.flushRequest.load(std::memory_order_acquire);
    if (request == c.flushDone.load(std::memory_order_relaxed)) return true;
    if (c.flushReady.load(std::memory_order_acquire) != request) {
        if (!options.waitForSources) return false;
        for (int i = 0; i < 50000 && c.flushReady.load(std::memory_order_acquire) != request; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (c.flushReady.load(std::memory_order_acquire) != request) return false;
    }
    c.ring.skip(c.ring.readable());
    c.position.store(c.flushTarget.load(std::memory_order_relaxed), std::memory_order_release);
    c.endPosted = false;
    c.draining = false;
    c.pushFrac = 0.0;
    c.flushDone.store(request, std::memory_order_release);
    return true;
}

struct Fetched
{
    int produced = 0; // frames written to dst
    int consumed = 0; // frames taken from the source (the position moves by this)
};

Fetched fetchDecoded(Channel& c, float* dst, int frames, const MixOptions& options)
{
    if (options.waitForSources) {
        for (int i = 0; i < 100000; ++i) {
            if (c.ring.readable() >= static_cast<size_t>(frames) ||
                c.sourceEnded.load(std::memory_order_acquire))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    const int n = static_cast<int>(c.ring.read(dst, static_cast<size_t>(frames)));
    return {n, n};
}

Fetched fetchPushed(Channel& c, float* dst, int frames)
{
    const size_t avail = c.ring.readable();
    const size_t target =
        static_cast<size_t>(std::max<int64_t>(c.pushTarget.load(std::memory_order_relaxed), 0));
    if (!c.draining && avail > target + kDrainMargin) c.draining = true;
    if (c.draining && avail <= target) c.draining = false;
    if (!c.draining) {
        const int n = static_cast<int>(c.ring.read(dst, static_cast<size_t>(frames)));
        if (n < frames) {
            std::memset(dst + n * 2, 0, static_cast<size_t>(frames - n) * 2 * sizeof(float));
            c.starvedFrames.fetch_add(static_cast<uint64_t>(frames - n), std::memory_order_relaxed);
        }
        return {frames, n};
    }
    // Read a little faster than real time, interpolating between neighbouring frames.
    int produced = 0;
    float pair[4];
    size_t base = 0;
    while (produced < frames) {
        const size_t idx = base + static_cast<size_t>(c.pushFrac);
        if (c.ring.peek(pair, idx, 2) < 2) break;
        const float t = static_cast<float>(c.pushFrac - static_cast<double>(static_cast<size_t>(c.pushFrac)));
        dst[produced * 2] = pair[0] + (pair[2] - pair[0]) * t;
        dst[produced * 2 + 1] = pair[1] + (pair[3] - pair[1]) * t;
        ++produced;
        c.pushFrac += kDrainRate;
        const size_t whole = static_cast<size_t>(c.pushFrac);
        base += whole;
        c.pushFrac -= static_cast<double>(whole);
    }
    c.ring.skip(base);
    if (produced < frames) {
        std::memset(dst + produced * 2, 0, static_cast<size_t>(frames - produced) * 2 * sizeof(float));
        c.starvedFrames.fetch_add(static_cast<uint64_t>(frames - produced), std::memory_order_relaxed);
    }
    return {frames, static_cast<int>(base)};
}

void postPositionSyncs(Channel& c, int64_t from, int64_t to, SyncSink& sink)
{
    for (auto& s : c.syncs) {
        const uint32_t id = s.id.load(std::memory_order_acquire);
        if (id == 0 || s.type.load(std::memory_order_relaxed) != static_cast<int>(SyncType::Position))
            continue;
        const int64_t f = s.frame.load(std::memory_order_relaxed);
        if (f >= from && f < to) sink.post({id, c.handle});
    }
}

void postEndSyncs(Channel& c, SyncSink& sink)
{
    if (c.endPosted) return;
    c.endPosted = true;
    for (auto& s : c.syncs) {
        const uint32_t id = s.id.load(std::memory_order_acquire);
        if (id != 0 && s.type.load(std::memory_order_relaxed) == static_cast<int>(SyncType::End))
            sink.post({id, c.handle});
    }
}

// Applies the ramp and adds the frames to out; returns true when a fade-out has just ended in a pause.
bool addWithVolume(Channel& c, const float* src, float* out, int frames)
{
    for (int i = 0; i < frames; ++i) {
        if (c.slideLeft > 0) {
            // Computed from the start each frame: no drift over long fades.
            --c.slideLeft;
            const double t = static_cast<double>(c.slideTotal - c.slideLeft) * c.slideInverse;
            c.volume = c.slideLeft == 0 ? c.slideTarget
                                        : static_cast<float>(c.slideFrom + (c.slideTarget - c.slideFrom) * t);
        }
        out[2 * i] += src[2 * i] * c.volume;
        out[2 * i + 1] += src[2 * i + 1] * c.volume;
    }
    if (c.slideLeft == 0 && c.slidePause) {
        c.slidePause = false;
        return true;
    }
    return false;
}

void mixOne(Channel& c, float* out, float* scratch, int frames, SyncSink& sink, const MixOptions& options)
{
    takeCommands(c);
    if (!settleFlush(c, options) || !isPlaying(c)) return;
    int done = 0;
    while (done < frames && isPlaying(c)) {
        int segment = frames - done;
        if (c.slidePause && c.slideLeft > 0)
            segment = static_cast<int>(std::min<int64_t>(segment, c.slideLeft));
        float* dst = scratch + done * 2;
        const Fetched got = c.kind == ChannelKind::Push ? fetchPushed(c, dst, segment)
                                                        : fetchDecoded(c, dst, segment, options);
        const int64_t pos = c.position.load(std::memory_order_relaxed);
        postPositionSyncs(c, pos, pos + got.consumed, sink);
        c.position.store(pos + got.consumed, std::memory_order_release);
        for (auto& slot : c.effects)
            if (Effect* fx = slot.load(std::memory_order_acquire)) fx->process(dst, got.produced);
        const bool paused = addWithVolume(c, dst, out + done * 2, got.produced);
        done += got.produced;
        if (paused) {
            int playing = static_cast<int>(PlayState::Playing);
            c.state.compare_exchange_strong(playing, static_cast<int>(PlayState::Paused));
            break;
        }
        if (got.produced < segment) {
            if (c.sourceEnded.load(std::memory_order_acquire) && c.ring.readable() == 0) {
                c.length.store(c.position.load(std::memory_order_relaxed), std::memory_order_release);
                int playing = static_cast<int>(PlayState::Playing);
                c.state.compare_exchange_strong(playing, static_cast<int>(PlayState::Stopped));
                postEndSyncs(c, sink);
            } else {
                c.underruns.fetch_add(1, std::memory_order_relaxed);
            }
            break;
        }
    }
    c.publishedVolume.store(c.volume, std::memory_order_relaxed);
    c.sliding.store(c.slideLeft > 0, std::memory_order_relaxed);
}
} // namespace

void mixChannels(std::atomic<Channel*>* channels, int count, float* out, float* scratch, int frames,
                 SyncSink& sink, const MixOptions& options)
{
#if defined(__SSE__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush denormals to zero: reverb tails must not slow us down
#endif
    for (int i = 0; i < count; ++i)
        if (Channel* c = channels[i].load(std::memory_order_acquire))
            mixOne(*c, out, scratch, frames, sink, options);
}

} // namespace sonavo::audio::engine
