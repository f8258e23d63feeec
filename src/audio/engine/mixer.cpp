/*
 * Mixes every live channel into one output buffer per mixer call. mixChannels hands each non-null
 * channel to mixOne. mixOne first applies queued volume commands and finishes any pending seek.
 * Then, segment by segment, it fetches frames (decoded channels straight from their ring, push
 * streams with clock correction), advances the position while posting the position syncs passed
 * over, runs the effects, and adds the frames with the volume ramp. State the control thread reads
 * (play state, position, length, volume, statistics) is shared through the channel's atomics.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/engine/channel.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace sonavo::audio::engine {

namespace {
// Spare sound a push stream keeps after each mixer call (frames): above the limit for half a second it
// is played away down to `keep`; under `low` it is made up to `keep`. Enough for a late recording
// period on a busy machine, small enough for a live microphone.
constexpr int64_t kSlackLimit = kSampleRate * 10 / 1000;
constexpr int64_t kSlackKeep = kSampleRate * 4 / 1000;
constexpr int64_t kSlackLow = kSampleRate * 3 / 2000;
constexpr int64_t kSlackWindow = kSampleRate / 2;
constexpr int64_t kSlackBurst = kSampleRate * 40 / 1000; // this much at once (a late recording): cut at once
constexpr size_t kSpliceFade = Channel::kPushHistory;    // 3 ms cross-fade at a splice

bool isPlaying(const Channel& c)
{
    return c.state.load(std::memory_order_acquire) == static_cast<int>(PlayState::Playing);
}

void takeCommands(Channel& c)
{
    // Drains every queued command in order, so the last one wins.
    while (auto cmd = c.commands.pop()) {
        // A zero-length command sets the volume outright; its pause uses a compare-exchange, so a
        // channel that is already stopped or paused keeps its state.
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
        // The reciprocal is stored so the ramp multiplies each frame instead of dividing.
        c.slideInverse = 1.0 / static_cast<double>(cmd->frames);
        c.slidePause = cmd->pauseAfter;
    }
}

// Returns false while a seek is still under way (the channel stays silent meanwhile).
bool settleFlush(Channel& c, const MixOptions& options)
{
    const uint32_t request = c.flushRequest.load(std::memory_order_acquire);
    // flushRequest is bumped per seek, flushReady once the source has answered that request, and
    // flushDone once the mixer has acted on it; equal request and done means no seek is pending.
    if (request == c.flushDone.load(std::memory_order_relaxed)) return true;
    if (c.flushReady.load(std::memory_order_acquire) != request) {
        if (!options.waitForSources) return false;
        // Offline rendering waits up to 50000 × 100 µs, that is 5 s, for the source.
        for (int i = 0; i < 50000 && c.flushReady.load(std::memory_order_acquire) != request; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (c.flushReady.load(std::memory_order_acquire) != request) return false;
    }
    // Buffered frames from before the seek are thrown away and the position jumps to the target.
    // Decoded channels are marked refilling so their next short read is not counted as an
    // underrun.
    c.ring.skip(c.ring.readable());
    c.position.store(c.flushTarget.load(std::memory_order_relaxed), std::memory_order_release);
    c.endPosted = false;
    c.drainLeft = 0;
    c.windowMin = INT64_MAX;
    c.windowFrames = 0;
    if (c.kind != ChannelKind::Push) c.refilling.store(true, std::memory_order_relaxed);
    // Stored last with release, so readers that see the seek done also see the new position.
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
        // Offline only: waits up to 100000 × 50 µs, 5 s, for a full segment or the end of the
        // source.
        for (int i = 0; i < 100000; ++i) {
            if (c.ring.readable() >= static_cast<size_t>(frames) ||
                c.sourceEnded.load(std::memory_order_acquire))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    const int n = static_cast<int>(c.ring.read(dst, static_cast<size_t>(frames)));
    // Frames played and frames consumed are always equal here.
    return {n, n};
}

Fetched fetchPushed(Channel& c, float* dst, int frames)
{
    const int64_t avail = static_cast<int64_t>(c.ring.readable());
    const int64_t spare = avail - frames;
    // Tracks the smallest spare seen over half a second. With a 12 ms minimum the next splice
    // drops 8 ms, down to the 4 ms kept. A burst over 40 ms is cut at once without waiting for the
    // window.
    c.windowMin = std::min(c.windowMin, spare);
    c.windowFrames += frames;
    if (c.windowFrames >= kSlackWindow || spare > kSlackBurst) {
        if (spare > kSlackBurst)
            c.drainLeft = spare - kSlackKeep;
        else if (c.windowMin > kSlackLimit)
            c.drainLeft = c.windowMin - kSlackKeep;
        c.windowMin = INT64_MAX;
        c.windowFrames = 0;
    }
    const size_t fade = std::min<size_t>(kSpliceFade, static_cast<size_t>(frames));
    int produced = 0;
    size_t consumed = 0;
    float tail[kSpliceFade * 2];
    if (c.drainLeft > 0) {
        // Cut the spare sound out in one splice, cross-faded.
        const size_t drop = static_cast<size_t>(c.drainLeft);
        // Too little buffered for the splice: the drain is dropped, not retried.
        if (static_cast<size_t>(avail) >= drop + fade) {
            c.ring.peek(dst, 0, fade);
            c.ring.peek(tail, drop, fade);
            for (size_t i = 0; i < fade; ++i) {
                // Midpoint gains, so neither end of the cross-fade is exactly 0 or 1.
                const float g = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
                dst[2 * i] = dst[2 * i] * (1.0f - g) + tail[2 * i] * g;
                dst[2 * i + 1] = dst[2 * i + 1] * (1.0f - g) + tail[2 * i + 1] * g;
            }
            c.ring.skip(drop + fade);
            produced = static_cast<int>(fade);
            // The position moves by drop+fade although only fade frames sound, so syncs inside the
            // dropped span still fire.
            consumed = drop + fade;
            c.droppedFrames.fetch_add(drop, std::memory_order_relaxed);
        }
        c.drainLeft = 0;
    } else if (spare < kSlackLow && fade == kSpliceFade && static_cast<size_t>(avail) >= fade) {
        // Running low (the recording clock is slower): go back `back` frames and play them again,
        // cross-faded from the sound as it goes on to the replayed one.
        const size_t back =
            static_cast<size_t>(std::min<int64_t>(kSlackKeep - spare, static_cast<int64_t>(fade)));
        c.ring.peek(dst, 0, fade);
        for (size_t i = 0; i < back; ++i) {
            // The replay source is the last frames already played, then the ring's head; only
            // fade-back frames are consumed, so back frames sound twice.
            tail[2 * i] = c.pushHistory[2 * (Channel::kPushHistory - back + i)];
            tail[2 * i + 1] = c.pushHistory[2 * (Channel::kPushHistory - back + i) + 1];
        }
        std::memcpy(tail + 2 * back, dst, (fade - back) * 2 * sizeof(float));
        for (size_t i = 0; i < fade; ++i) {
            const float g = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
            dst[2 * i] = dst[2 * i] * (1.0f - g) + tail[2 * i] * g;
            dst[2 * i + 1] = dst[2 * i + 1] * (1.0f - g) + tail[2 * i + 1] * g;
        }
        c.ring.skip(fade - back);
        produced = static_cast<int>(fade);
        consumed = fade - back;
        c.insertedFrames.fetch_add(back, std::memory_order_relaxed);
    }
    const int n = static_cast<int>(c.ring.read(dst + produced * 2, static_cast<size_t>(frames - produced)));
    consumed += static_cast<size_t>(n);
    produced += n;
    if (produced < frames) {
        // Any shortfall is filled with silence and counted as starved, so a push stream always
        // reports a full segment produced.
        std::memset(dst + produced * 2, 0, static_cast<size_t>(frames - produced) * 2 * sizeof(float));
        c.starvedFrames.fetch_add(static_cast<uint64_t>(frames - produced), std::memory_order_relaxed);
    }
    // Keep the last frames for a later replay.
    constexpr int h = Channel::kPushHistory;
    if (frames >= h) {
        // The history is taken before effects and volume run on dst, so a replay repeats the raw
        // sound.
        std::memcpy(c.pushHistory, dst + (frames - h) * 2, sizeof(c.pushHistory));
    } else {
        std::memmove(c.pushHistory, c.pushHistory + frames * 2,
                     static_cast<size_t>(h - frames) * 2 * sizeof(float));
        std::memcpy(c.pushHistory + (h - frames) * 2, dst, static_cast<size_t>(frames) * 2 * sizeof(float));
    }
    return {frames, static_cast<int>(consumed)};
}

void postPositionSyncs(Channel& c, int64_t from, int64_t to, SyncSink& sink)
{
    for (auto& s : c.syncs) {
        const uint32_t id = s.id.load(std::memory_order_acquire);
        if (id == 0 || s.type.load(std::memory_order_relaxed) != static_cast<int>(SyncType::Position))
            continue;
        const int64_t f = s.frame.load(std::memory_order_relaxed);
        // Half-open [from, to): a sync frame on a segment boundary fires exactly once. A slot with
        // id 0 is empty.
        if (f >= from && f < to) sink.post({id, c.handle});
    }
}

void postEndSyncs(Channel& c, SyncSink& sink)
{
    // Fires once, until a seek clears endPosted.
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
            // With slideTotal 4 the volume steps through 25%, 50% and 75% of the way, then is set
            // exactly to the target.
            const double t = static_cast<double>(c.slideTotal - c.slideLeft) * c.slideInverse;
            c.volume = c.slideLeft == 0 ? c.slideTarget
                                        : static_cast<float>(c.slideFrom + (c.slideTarget - c.slideFrom) * t);
        }
        out[2 * i] += src[2 * i] * c.volume;
        out[2 * i + 1] += src[2 * i + 1] * c.volume;
    }
    // True only once, on the call that finishes a fade-to-pause.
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
        // A fade-to-pause segment ends with the fade, so no frame after it is added before the
        // pause.
        if (c.slidePause && c.slideLeft > 0)
            segment = static_cast<int>(std::min<int64_t>(segment, c.slideLeft));
        float* dst = scratch + done * 2;
        const Fetched got = c.kind == ChannelKind::Push ? fetchPushed(c, dst, segment)
                                                        : fetchDecoded(c, dst, segment, options);
        const int64_t pos = c.position.load(std::memory_order_relaxed);
        // Syncs are posted over the old position range before the new position is published.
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
            // Push fetches always fill the segment, so only decoded channels get here. The end
            // needs both a finished source and an empty ring; then the length becomes the final
            // position.
            if (c.sourceEnded.load(std::memory_order_acquire) && c.ring.readable() == 0) {
                c.length.store(c.position.load(std::memory_order_relaxed), std::memory_order_release);
                int playing = static_cast<int>(PlayState::Playing);
                c.state.compare_exchange_strong(playing, static_cast<int>(PlayState::Stopped));
                postEndSyncs(c, sink);
            } else if (!c.refilling.load(std::memory_order_acquire)) {
                // A short read with the source still going counts as an underrun unless a seek
                // refill is under way.
                c.underruns.fetch_add(1, std::memory_order_relaxed);
            }
            break;
        }
    }
    // Published relaxed for the control thread's getters.
    c.publishedVolume.store(c.volume, std::memory_order_relaxed);
    c.sliding.store(c.slideLeft > 0, std::memory_order_relaxed);
}
} // namespace

void mixChannels(std::atomic<Channel*>* channels, int count, float* out, float* scratch, int frames,
                 SyncSink& sink, const MixOptions& options)
{
#if defined(__SSE__)
    // 0x8040 sets both flush-to-zero and denormals-are-zero; MXCSR is per thread, so it is set on
    // every call.
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush denormals to zero: reverb tails must not slow us down
#endif
    for (int i = 0; i < count; ++i)
        if (Channel* c = channels[i].load(std::memory_order_acquire))
            mixOne(*c, out, scratch, frames, sink, options);
}

} // namespace sonavo::audio::engine
