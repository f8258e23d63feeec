/*
 * Runs the playback and recording engine: output devices, each with a music lane and an optional
 * live lane, decoded channels filled by their own worker thread, push streams fed from recording
 * callbacks, recordings, sync callbacks and per-channel effects. Control calls hold the recursive
 * engine mutex and reach the audio thread only through atomics: slot pointers, play state, flush
 * counters, and sync and effect slots. A channel leaves the mixer by having its slot cleared,
 * followed by a wait for one render pass, before its memory may be released. Sync events go from
 * the audio thread through a per-lane queue to a notifier thread, which looks up the callback and
 * runs it.
 */
#include "audio/engine/engine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "audio/engine/channel.h"

namespace sonavo::audio::engine {

namespace {
// Slots per lane; attach fails once every slot of the chosen lane holds a channel.
constexpr int kMaxChannelsPerDevice = 64;
// Render and capture hand at most this many frames to one call, which matches the size of the
// scratch and recording buffers (frames times two floats).
constexpr int kMaxRenderChunk = 4096;
constexpr size_t kFileRingFrames = kSampleRate * 2; // two seconds decoded ahead
constexpr size_t kUrlRingFrames = kSampleRate * 4;  // stations get more room for network hiccups
// Push streams keep two seconds of ring space; streamPutData writes what fits, so the delay cannot
// grow beyond this.
constexpr size_t kPushRingFrames = kSampleRate * 2;
constexpr auto kStationTimeLimit = std::chrono::milliseconds(5000);
// Openers wait for a fifth of a second of decoded frames before they attach the channel.
constexpr size_t kPrefillFrames = kSampleRate / 5;

struct Lane;

// Forwards sync events raised while mixing into its lane's queue; it holds a reference, so it
// lives inside the Lane it posts to.
class LaneSink final : public SyncSink
{
public:
    explicit LaneSink(Lane& l) : lane(l) {}
    void post(const SyncEvent& event) override;
    Lane& lane;
};

// One output stream of a device with the channels it mixes. Music plays on a deep buffer; live sound
// (push streams: the microphone) on a short one of its own, opened while such a channel exists.
struct Lane
{
    // Copied into the mixer's waitForSources option on every render.
    bool offline = false;
    std::unique_ptr<OutputStream> output;
    // Pointers the audio thread mixes; null marks a free slot. Writers use compare-exchange, so
    // attach and detach never overwrite another channel's entry.
    std::atomic<Channel*> slots[kMaxChannelsPerDevice] = {};
    // inCallback and passes let waitForPass tell whether a render that may still see a cleared
    // slot is running.
    std::atomic<bool> inCallback{false};
    std::atomic<uint64_t> passes{0};
    std::vector<float> scratch = std::vector<float>(kMaxRenderChunk * 2);
    // Single producer (this lane's render) and single consumer (the notifier thread); when the
    // queue is full, post counts the event in dropped instead of blocking.
    SpscQueue<SyncEvent, 1024> events;
    // Counts accepted events; waitForSyncs compares the sum over all lanes with the number
    // delivered.
    std::atomic<uint64_t> posted{0};
    std::atomic<uint64_t> dropped{0};
    LaneSink sink{*this};

    void render(float* out, int frames)
    {
        // The flag is set and fenced before any slot is read, and waitForPass fences after
        // clearing a slot, so either the waiter sees the flag or this pass sees the cleared slot.
        inCallback.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Starts from silence, so a lane with no channels outputs zeros.
        std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
        MixOptions options;
        options.waitForSources = offline;
        // Splits the request to fit the scratch buffer: 10000 frames are mixed as 4096, 4096 and
        // 1808.
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kMaxRenderChunk);
            mixChannels(slots, kMaxChannelsPerDevice, out + done * 2, scratch.data(), n, sink, options);
            done += n;
        }
        // The pass count rises before the flag drops, so a waiter that saw the flag set sees the
        // count change.
        passes.fetch_add(1);
        inCallback.store(false);
    }

    // After a slot was cleared: returns once the audio thread can no longer see the old pointer.
    void waitForPass()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // No render is running: any later pass starts after the fence and finds the slot already
        // cleared.
        if (!inCallback.load()) return;
        const uint64_t p = passes.load();
        // Returns once the running pass has finished or a new one has completed, polling every 100
        // µs.
        while (inCallback.load() && passes.load() == p)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    bool empty() const
    {
        for (const auto& slot : slots)
            if (slot.load()) return false;
        return true;
    }
};

// Called on the audio thread; it never waits, and a full queue only increments dropped.
void LaneSink::post(const SyncEvent& event)
{
    if (lane.events.push(event))
        lane.posted.fetch_add(1, std::memory_order_release);
    else
        lane.dropped.fetch_add(1, std::memory_order_relaxed);
}

struct Device
{
    int number = 0;
    std::string name; // backend name; empty for the silent device
    Lane music;
    Lane live;

    // Push channels use the live lane only while its output is open; otherwise they mix with the
    // music.
    Lane& laneFor(const Channel& c) { return c.kind == ChannelKind::Push && live.output ? live : music; }
    // Waits on both lanes, because a channel may sit on either.
    void waitForPass()
    {
        music.waitForPass();
        live.waitForPass();
    }
};

// inputOn and inputVolume are atomic because capture reads them on the recording thread while
// control calls change them.
struct RecordDevice
{
    std::string name;
    int inputs = 1;
    bool initialised = false;
    std::atomic<bool> inputOn{true};
    std::atomic<float> inputVolume{1.0f};
};

struct Recording
{
    Handle handle = 0;
    RecordDevice* device = nullptr;
    RecordProc proc;
    std::atomic<bool> stopped{false};
    std::vector<float> buffer = std::vector<float>(kMaxRenderChunk * 2);
    std::unique_ptr<InputStream> input;

    // Scales each chunk by the input volume (zero while the input is off) and passes it to proc;
    // once proc returns false, the recording stays stopped and later callbacks return at once.
    void capture(const float* in, int frames)
    {
        if (stopped.load(std::memory_order_relaxed)) return;
        const bool on = device->inputOn.load(std::memory_order_relaxed);
        const float gain = on ? device->inputVolume.load(std::memory_order_relaxed) : 0.0f;
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kMaxRenderChunk);
            for (int i = 0; i < n * 2; ++i)
                buffer[static_cast<size_t>(i)] = in[done * 2 + i] * gain;
            if (!proc(handle, buffer.data(), n)) {
                stopped.store(true);
                return;
            }
            done += n;
        }
    }
};

// Ties a sync id to its channel, to its index in the channel's sync slots and to the callback the
// notifier runs.
struct SyncRecord
{
    Handle channel = 0;
    int slot = 0;
    SyncProc proc;
};

// Owns the effect; the channel's effect slot holds only a raw pointer, so the record must not be
// erased while the mixer can still see that pointer.
struct FxRecord
{
    Handle channel = 0;
    int slot = 0;
    std::unique_ptr<Effect> effect;
};
} // namespace

struct Engine::Impl
{
    std::unique_ptr<Backend> backend;
    // startMutex makes the backend start a one-time attempt: startTried stays set even after a
    // failure, so start is never retried.
    std::mutex startMutex;
    bool startTried = false;
    bool started = false;

    // Recursive because fail locks it again while most callers already hold it.
    mutable std::recursive_mutex mutex;
    std::vector<std::unique_ptr<Device>> devices; // index = device number
    int current = -1;
    std::map<Handle, std::shared_ptr<Channel>> channels;
    // Shared by channels and recordings, so their handles never collide.
    Handle nextHandle = 1;
    // Push streams looked up by the recording thread; never held while waiting for anything.
    std::mutex pushMutex;
    std::map<Handle, std::shared_ptr<Channel>> pushChannels;
    // Underrun and underflow counts of destroyed channels and closed streams are kept here, so
    // stats stays cumulative.
    uint64_t retiredUnderruns = 0;
    uint64_t retiredUnderflows = 0;

    // Adds the stream's underflows to the retired count before dropping it.
    void closeOutput(Lane& lane)
    {
        if (lane.output) retiredUnderflows += lane.output->underflows();
        lane.output.reset();
    }
    std::map<uint32_t, SyncRecord> syncs;
    uint32_t nextSync = 1;
    std::map<uint32_t, FxRecord> effects;
    uint32_t nextFx = 1;
    std::vector<std::unique_ptr<RecordDevice>> recordDevices;
    int recordCurrent = -1;
    std::map<Handle, std::unique_ptr<Recording>> recordings;

    // Atomic so that paths without the engine mutex, such as ensureStarted and channel, can set
    // it.
    std::atomic<int> error{static_cast<int>(Error::Ok)};
    std::string errorText;

    std::thread notifier;
    std::atomic<bool> quit{false};
    std::atomic<uint64_t> delivered{0};
    std::mutex deliverMutex;

    // Returns false so callers can write return d->fail(...).
    bool fail(Error e, std::string text = {})
    {
        error.store(static_cast<int>(e));
        std::lock_guard lock(mutex);
        errorText = std::move(text);
        return false;
    }
    void ok() { error.store(static_cast<int>(Error::Ok)); }

    // The first caller tries to start the backend and stores why it failed in errorText; later
    // calls return the cached result.
    bool ensureStarted()
    {
        std::lock_guard lock(startMutex);
        if (!startTried) {
            startTried = true;
            std::string why;
            started = backend->start(why);
            if (!started) {
                std::lock_guard l2(mutex);
                errorText = why;
            }
        }
        // Sets the Start error again on every call while the backend is not running.
        if (!started) error.store(static_cast<int>(Error::Start));
        return started;
    }

    // A device counts only while its music output is open, so a freed device keeps its vector
    // entry but is reported absent.
    Device* device(int n)
    {
        if (n < 0 || n >= static_cast<int>(devices.size()) || !devices[static_cast<size_t>(n)] ||
            !devices[static_cast<size_t>(n)]->music.output)
            return nullptr;
        return devices[static_cast<size_t>(n)].get();
    }

    // A miss sets the Handle error but leaves errorText as it was.
    std::shared_ptr<Channel> channel(Handle h)
    {
        auto it = channels.find(h);
        if (it == channels.end()) {
            error.store(static_cast<int>(Error::Handle));
            return nullptr;
        }
        return it->second;
    }

    // Copies the device pointers under the lock, then drains each lane's queue, taking the lock
    // only for the sync lookup; the callback itself runs under deliverMutex alone.
    void notifierLoop()
    {
        std::vector<Device*> snapshot;
        while (!quit.load()) {
            {
                std::lock_guard lock(mutex);
                snapshot.clear();
                for (auto& d : devices)
                    if (d) snapshot.push_back(d.get());
            }
            bool any = false;
            for (Device* dev : snapshot) {
                for (Lane* lane : {&dev->music, &dev->live})
                    while (auto ev = lane->events.pop()) {
                        any = true;
                        SyncProc proc;
                        {
                            std::lock_guard lock(mutex);
                            auto it = syncs.find(ev->syncId);
                            // An event whose sync has since been removed, or whose id belongs to
                            // another channel, is counted as delivered without running anything.
                            if (it != syncs.end() && it->second.channel == ev->channel)
                                proc = it->second.proc;
                        }
                        {
                            std::lock_guard lock(deliverMutex);
                            if (proc) proc(ev->syncId, ev->channel);
                        }
                        // Counted even when no callback ran, so waitForSyncs still finishes.
                        delivered.fetch_add(1, std::memory_order_release);
                    }
            }
            // Sleeps only after a round that found no events, so bursts are drained without delay.
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Sum of events accepted into every lane's queue so far.
    uint64_t postedTotal()
    {
        std::lock_guard lock(mutex);
        uint64_t total = 0;
        for (auto& d : devices)
            if (d)
                total += d->music.posted.load(std::memory_order_acquire) +
                         d->live.posted.load(std::memory_order_acquire);
        return total;
    }

    // Clears the slot in both lanes only where it still holds this channel, then waits for a
    // render pass, so the audio thread no longer uses the pointer once this returns.
    void detach(Channel& c)
    {
        if (Device* d = (c.device >= 0 && c.device < static_cast<int>(devices.size()))
                            ? devices[static_cast<size_t>(c.device)].get()
                            : nullptr) {
            for (Lane* lane : {&d->music, &d->live})
                for (auto& slot : lane->slots) {
                    Channel* expected = &c;
                    slot.compare_exchange_strong(expected, nullptr);
                }
            // The wait must come before the live stream may close and before the caller frees the
            // channel or its effects.
            d->waitForPass();
            // The short buffer costs the sound server wake-ups: closed when nothing live plays.
            if (d->live.output && d->live.empty()) closeOutput(d->live);
        }
    }

    // Order matters: the channel leaves the mixer first, then its worker is stopped and joined,
    // and only then are its sync and effect records dropped, because erasing an effect record
    // frees an effect the mixer may have been running.
    void destroyChannel(const std::shared_ptr<Channel>& c)
    {
        detach(*c);
        c->quit.store(true);
        // Interrupts a decoder that may be blocked, for example on the network, so that the join
        // below returns.
        if (c->decoder) c->decoder->interrupt();
        if (c->worker.joinable()) c->worker.join();
        for (auto it = syncs.begin(); it != syncs.end();)
            it = it->second.channel == c->handle ? syncs.erase(it) : std::next(it);
        for (auto it = effects.begin(); it != effects.end();)
            it = it->second.channel == c->handle ? effects.erase(it) : std::next(it);
        if (c->kind == ChannelKind::Push) {
            std::lock_guard lock(pushMutex);
            pushChannels.erase(c->handle);
        }
        // Keeps the underrun count before the map entry, which may be the last owner, is erased.
        retiredUnderruns += c->underruns.load();
        channels.erase(c->handle);
    }

    // The target is stored before the request counter is raised with release, so anyone who sees
    // the new request also sees its target.
    void requestFlush(Channel& c, int64_t frame)
    {
        c.flushTarget.store(frame, std::memory_order_relaxed);
        const uint32_t req = c.flushRequest.load() + 1;
        c.flushRequest.store(req, std::memory_order_release);
        // Push channels have no decoder thread to answer, so the request is marked ready for the
        // mixer at once.
        if (c.kind == ChannelKind::Push) c.flushReady.store(req, std::memory_order_release);
    }

    // commandMutex serialises producers on the command queue.
    void pushCommand(Channel& c, VolumeCommand cmd)
    {
        std::lock_guard lock(c.commandMutex);
        // Retries up to 2000 times at 1 ms, about two seconds, while the queue is full; after that
        // the command is not queued.
        for (int i = 0; i < 2000 && !c.commands.push(cmd); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Puts the channel on its device's mixer; false when the device has no free slot.
    bool attach(const std::shared_ptr<Channel>& c)
    {
        // Fails when the channel's device is absent or its music output is closed.
        Device* dev = device(c->device);
        if (!dev) return false;
        // Opens the short live stream on demand; if opening fails, laneFor falls back to the music
        // lane.
        if (c->kind == ChannelKind::Push && !dev->live.output) {
            std::string why; // without a live stream the push stream plays with the music
            dev->live.output = backend->openOutput(
                dev->name, OutputUse::Live,
                [lane = &dev->live](float* out, int frames) { lane->render(out, frames); }, why);
        }
        // The channel enters the handle map only after it wins a slot, so a failed attach leaves
        // no trace there.
        for (auto& slot : dev->laneFor(*c).slots) {
            Channel* expected = nullptr;
            if (slot.compare_exchange_strong(expected, c.get())) {
                channels[c->handle] = c;
                return true;
            }
        }
        return false;
    }
};

namespace {
// Worker of a decoded channel. It keeps one decoded block in buf (have frames, of which off are
// already written) and writes it into the ring as space allows. A flush request is handled first:
// seek, decode one block, signal ready, then wait for the mixer to confirm.
void decoderLoop(Channel& c)
{
    std::vector<float> buf(kMaxRenderChunk * 2);
    size_t have = 0, off = 0;
    bool eof = false;
    uint32_t handled = 0;
    auto lastTags = std::chrono::steady_clock::time_point{};
    while (!c.quit.load(std::memory_order_relaxed)) {
        const uint32_t req = c.flushRequest.load(std::memory_order_acquire);
        if (req != handled) {
            // A request raised again while this one is handled is picked up on the next loop.
            c.decoder->seek(c.flushTarget.load(std::memory_order_relaxed));
            // Decode the first block before the mixer drops the old frames, so the gap stays tiny.
            have = c.decoder->read(buf.data(), kMaxRenderChunk);
            off = 0;
            eof = have == 0;
            c.sourceEnded.store(false, std::memory_order_release);
            c.flushReady.store(req, std::memory_order_release);
            // Until the mixer confirms with flushDone, the worker writes nothing, so new frames
            // cannot mix with the old ones still in the ring; a newer request or quit also ends
            // the wait.
            while (c.flushDone.load(std::memory_order_acquire) != req &&
                   c.flushRequest.load(std::memory_order_acquire) == req && !c.quit.load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            handled = req;
            if (eof) {
                c.sourceEnded.store(true, std::memory_order_release);
                c.refilling.store(false, std::memory_order_release);
            }
            // Loops back so that a newer request is seen before any writing starts.
            continue;
        }
        // Block used up: at the end of the source, the worker only idles until a flush or quit
        // arrives.
        if (off == have) {
            if (eof) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            have = c.decoder->read(buf.data(), kMaxRenderChunk);
            off = 0;
            if (c.kind == ChannelKind::Url) {
                const auto now = std::chrono::steady_clock::now();
                // Station tags are polled at most every 500 ms, and an empty value keeps the
                // previous title or name.
                if (now - lastTags > std::chrono::milliseconds(500)) {
                    lastTags = now;
                    std::string title = c.decoder->streamTitle();
                    std::string name = c.decoder->stationName();
                    std::lock_guard lock(c.tagMutex);
                    if (!title.empty()) c.streamTitle = std::move(title);
                    if (!name.empty()) c.stationName = std::move(name);
                }
            }
            if (have == 0) {
                eof = true;
                // After decoding to the end, a file's length is taken from the decoder again;
                // stations keep theirs.
                if (c.kind != ChannelKind::Url)
                    c.length.store(c.decoder->lengthFrames(), std::memory_order_release);
                c.sourceEnded.store(true, std::memory_order_release);
                continue;
            }
        }
        // The ring may take fewer frames than offered; the rest stays in buf, past off, for the
        // next pass.
        const size_t n = c.ring.write(buf.data() + off * 2, have - off);
        off += n;
        if (n > 0) c.refilling.store(false, std::memory_order_release);
        // A full ring makes the worker back off 3 ms instead of spinning.
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}
} // namespace

// The notifier runs for the engine's whole life and is joined in the destructor.
Engine::Engine(std::unique_ptr<Backend> backend) : d(std::make_unique<Impl>())
{
    d->backend = std::move(backend);
    d->notifier = std::thread([this] { d->notifierLoop(); });
}

// Recordings close first, then every channel is destroyed, then the outputs close; the notifier is
// stopped after the lock is released.
Engine::~Engine()
{
    {
        std::lock_guard lock(d->mutex);
        d->recordings.clear();
        while (!d->channels.empty())
            d->destroyChannel(d->channels.begin()->second);
        for (auto& dev : d->devices)
            if (dev) {
                d->closeOutput(dev->live);
                d->closeOutput(dev->music);
            }
    }
    d->quit.store(true);
    d->notifier.join();
}

// A process-wide engine on the SDL backend, created on first use.
Engine& Engine::global()
{
    static Engine engine(makeSdlBackend());
    return engine;
}

// Returns 0 when the backend cannot start.
uint32_t Engine::version()
{
    return d->ensureStarted() ? kEngineVersion : 0;
}

Error Engine::lastError() const
{
    return static_cast<Error>(d->error.load());
}

std::string Engine::lastErrorText() const
{
    std::lock_guard lock(d->mutex);
    return d->errorText;
}

Backend& Engine::backend()
{
    return *d->backend;
}

// Device 0 is the silent device; numbers from 1 map to the backend list shifted by one, so with
// two outputs the valid numbers are 0 to 2, and 2 reads list[1].
std::optional<DeviceInfo> Engine::deviceInfo(int device)
{
    if (!d->ensureStarted()) return std::nullopt;
    std::lock_guard lock(d->mutex);
    if (device == 0) return DeviceInfo{"Kein Ton", true, false, d->device(0) != nullptr};
    const auto list = d->backend->outputs();
    if (device < 0 || device > static_cast<int>(list.size())) {
        d->fail(Error::Device);
        return std::nullopt;
    }
    const auto& b = list[static_cast<size_t>(device - 1)];
    return DeviceInfo{b.name, true, b.isDefault, d->device(device) != nullptr};
}

std::optional<DeviceInfo> Engine::recordDeviceInfo(int device)
{
    if (!d->ensureStarted()) return std::nullopt;
    std::lock_guard lock(d->mutex);
    const auto list = d->backend->inputs();
    if (device < 0 || device >= static_cast<int>(list.size())) {
        d->fail(Error::Device);
        return std::nullopt;
    }
    const auto& b = list[static_cast<size_t>(device)];
    const bool init = device < static_cast<int>(d->recordDevices.size()) && d->recordDevices[device] &&
                      d->recordDevices[device]->initialised;
    return DeviceInfo{b.name, true, b.isDefault, init};
}

// Opens an output device and makes it current. With -1 it picks the backend's default output,
// otherwise the first, or the silent device 0 when the list is empty.
bool Engine::init(int device)
{
    if (!d->ensureStarted()) return false;
    std::lock_guard lock(d->mutex);
    const auto list = d->backend->outputs();
    if (device == -1) {
        device = list.empty() ? 0 : 1;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].isDefault) {
                device = static_cast<int>(i) + 1;
                break;
            }
    }
    if (device < 0 || device > static_cast<int>(list.size())) return d->fail(Error::Device);
    // A device is already open only while its music output exists; a Device left behind by
    // freeDevice is reused.
    if (d->device(device)) return d->fail(Error::Already);
    if (d->devices.size() <= static_cast<size_t>(device)) d->devices.resize(static_cast<size_t>(device) + 1);
    auto& slot = d->devices[static_cast<size_t>(device)];
    if (!slot) slot = std::make_unique<Device>();
    Device* dev = slot.get();
    dev->number = device;
    dev->name = device == 0 ? std::string() : list[static_cast<size_t>(device - 1)].name;
    // Both lanes render in offline mode exactly when the backend is offline.
    dev->music.offline = dev->live.offline = dynamic_cast<OfflineBackend*>(d->backend.get()) != nullptr;
    std::string why;
    dev->music.output = d->backend->openOutput(
        dev->name, OutputUse::Music,
        [lane = &dev->music](float* out, int frames) { lane->render(out, frames); }, why);
    // A failed open leaves the Device without an output, so device() still reports it absent and
    // init may be retried.
    if (!dev->music.output) return d->fail(Error::Busy, why);
    d->current = device;
    d->ok();
    return true;
}

bool Engine::setDevice(int device)
{
    std::lock_guard lock(d->mutex);
    if (!d->device(device)) return d->fail(Error::Init);
    d->current = device;
    d->ok();
    return true;
}

int Engine::currentDevice() const
{
    std::lock_guard lock(d->mutex);
    return d->current;
}

// Reports the current device's period and the minimum buffer push streams need, in milliseconds.
Info Engine::info()
{
    std::lock_guard lock(d->mutex);
    Info i;
    if (Device* dev = d->device(d->current)) {
        i.period = dev->music.output->periodFrames();
        // One period of the stream push streams play on, plus one recording period (10 ms): what a push
        // stream needs to play on.
        const int pushPeriod = dev->live.output ? dev->live.output->periodFrames() : i.period;
        // A period of one hundredth of a second rounds up to 10 ms, giving a minbuf of 20.
        i.minbuf = static_cast<int>(std::ceil(1000.0 * pushPeriod / kSampleRate)) + 10;
    } else {
        d->fail(Error::Init);
    }
    return i;
}

// Destroys the device's channels first, so no render still uses them, then closes both streams;
// the Device object stays for a later init.
bool Engine::freeDevice()
{
    std::lock_guard lock(d->mutex);
    Device* dev = d->device(d->current);
    if (!dev) return d->fail(Error::Init);
    std::vector<std::shared_ptr<Channel>> mine;
    for (auto& [h, c] : d->channels)
        if (c->device == dev->number) mine.push_back(c);
    for (auto& c : mine)
        d->destroyChannel(c);
    d->closeOutput(dev->live);
    d->closeOutput(dev->music);
    d->current = -1;
    d->ok();
    return true;
}

// Only marks the device's channels stopped; buffers and positions stay, and the previous error
// code is left as it was.
bool Engine::stop()
{
    std::lock_guard lock(d->mutex);
    Device* dev = d->device(d->current);
    if (!dev) return d->fail(Error::Init);
    for (auto& [h, c] : d->channels)
        if (c->device == dev->number) c->state.store(static_cast<int>(PlayState::Stopped));
    return true;
}

// With -1 it picks the default input, otherwise the first; an empty list leaves -1 and yields the
// Device error. Only the device's details are stored; no stream opens until recordStart.
bool Engine::recordInit(int device)
{
    if (!d->ensureStarted()) return false;
    std::lock_guard lock(d->mutex);
    const auto list = d->backend->inputs();
    if (device == -1) {
        device = list.empty() ? -1 : 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].isDefault) {
                device = static_cast<int>(i);
                break;
            }
    }
    if (device < 0 || device >= static_cast<int>(list.size())) return d->fail(Error::Device);
    if (d->recordDevices.size() <= static_cast<size_t>(device))
        d->recordDevices.resize(static_cast<size_t>(device) + 1);
    auto& rd = d->recordDevices[static_cast<size_t>(device)];
    if (!rd) rd = std::make_unique<RecordDevice>();
    // A device stays initialised until recordFree, so a second init fails with Already.
    if (rd->initialised) return d->fail(Error::Already);
    rd->name = list[static_cast<size_t>(device)].name;
    rd->inputs = list[static_cast<size_t>(device)].inputs;
    rd->initialised = true;
    d->recordCurrent = device;
    d->ok();
    return true;
}

bool Engine::recordSetDevice(int device)
{
    std::lock_guard lock(d->mutex);
    if (device < 0 || device >= static_cast<int>(d->recordDevices.size()) || !d->recordDevices[device] ||
        !d->recordDevices[device]->initialised)
        return d->fail(Error::Init);
    d->recordCurrent = device;
    d->ok();
    return true;
}

int Engine::recordGetDevice() const
{
    std::lock_guard lock(d->mutex);
    return d->recordCurrent;
}

std::optional<std::string> Engine::recordInputName(int input)
{
    std::lock_guard lock(d->mutex);
    if (d->recordCurrent < 0) {
        d->fail(Error::Init);
        return std::nullopt;
    }
    // The valid range is 0 up to the input count stored by recordInit.
    if (input < 0 || input >= d->recordDevices[static_cast<size_t>(d->recordCurrent)]->inputs) {
        d->fail(Error::Position);
        return std::nullopt;
    }
    return d->recordDevices[static_cast<size_t>(d->recordCurrent)]->name;
}

bool Engine::recordSetInput(int input, std::optional<bool> on, float volume)
{
    std::lock_guard lock(d->mutex);
    if (d->recordCurrent < 0) return d->fail(Error::Init);
    // Only input 0 can be set; a nullopt on leaves the switch alone and a negative volume leaves
    // the volume alone.
    if (input != 0) return d->fail(Error::Position);
    auto& rd = *d->recordDevices[static_cast<size_t>(d->recordCurrent)];
    if (on) rd.inputOn.store(*on);
    if (volume >= 0.0f) rd.inputVolume.store(std::clamp(volume, 0.0f, 1.0f));
    d->ok();
    return true;
}

int Engine::recordGetInput(int input, float* volume)
{
    std::lock_guard lock(d->mutex);
    if (d->recordCurrent < 0) {
        d->fail(Error::Init);
        return -1;
    }
    auto& rd = *d->recordDevices[static_cast<size_t>(d->recordCurrent)];
    if (input < 0 || input >= rd.inputs) {
        d->fail(Error::Position);
        return -1;
    }
    if (volume) *volume = rd.inputVolume.load();
    return rd.inputOn.load() ? 1 : 0;
}

// Erasing a recording closes its input; afterwards no record device is current.
bool Engine::recordFree()
{
    std::lock_guard lock(d->mutex);
    if (d->recordCurrent < 0) return d->fail(Error::Init);
    RecordDevice* rd = d->recordDevices[static_cast<size_t>(d->recordCurrent)].get();
    for (auto it = d->recordings.begin(); it != d->recordings.end();)
        it = it->second->device == rd ? d->recordings.erase(it) : std::next(it);
    rd->initialised = false;
    d->recordCurrent = -1;
    return true;
}

// Lists the formats whose demuxer and decoder are both present in the linked libavformat and
// libavcodec; each candidate is named once with its file patterns.
std::vector<Plugin> Engine::plugins()
{
    struct Candidate
    {
        const char* demuxer;
        const char* decoder;
        const char* name;
        const char* extensions;
    };
    static const Candidate candidates[] = {
        {"flac", "flac", "FLAC", "*.flac;*.fla"},
        {"mov", "aac", "MP4/AAC", "*.m4a;*.mp4;*.m4b;*.aac"},
        {"asf", "wmav2", "Windows Media Audio", "*.wma"},
        {"ape", "ape", "Monkey's Audio", "*.ape;*.apl;*.mac"},
        {"wv", "wavpack", "WavPack", "*.wv"},
        {"mpc", "mpc7", "Musepack", "*.mpc;*.mpp;*.mp+"},
        {"tta", "tta", "TTA", "*.tta"},
        {"ogg", "opus", "Opus", "*.opus"},
        {"ac3", "ac3", "AC-3", "*.ac3"},
        {"w64", "pcm_s16le", "Wave64", "*.w64"},
    };
    std::vector<Plugin> out;
    for (const auto& c : candidates) {
        if (!av_find_input_format(c.demuxer) || !avcodec_find_decoder_by_name(c.decoder)) continue;
        out.push_back({c.name, {{c.name, c.extensions}}});
    }
    return out;
}

namespace {
// Shared path for files, modules and stations. It reserves a handle and notes the current device
// under the lock, opens the decoder and waits for the prefill without the lock, then attaches
// under the lock again.
Handle openDecoded(Engine::Impl& d, ChannelKind kind, const std::string& location,
                   const Decoder::Options& options)
{
    if (!d.ensureStarted()) return 0;
    int device;
    Handle handle;
    {
        std::lock_guard lock(d.mutex);
        device = d.current;
        if (!d.device(device)) {
            d.fail(Error::Init);
            return 0;
        }
        // The handle is used up even if opening fails later.
        handle = d.nextHandle++;
    }
    // Opening may wait on the network: no engine lock meanwhile.
    auto decoder = std::make_unique<Decoder>();
    std::string why;
    // Stations that fail report Timeout when the reason contains that phrase and FileOpen
    // otherwise; files report Format.
    if (!decoder->open(location, options, why)) {
        d.fail(kind == ChannelKind::Url
                   ? (why.find("Immediate exit") != std::string::npos ? Error::Timeout : Error::FileOpen)
                   : Error::Format,
               why);
        return 0;
    }
    // Stations get the larger ring to absorb network delays.
    auto c = std::make_shared<Channel>(handle, kind, device,
                                       kind == ChannelKind::Url ? kUrlRingFrames : kFileRingFrames);
    c->length.store(decoder->lengthFrames());
    c->decoder = std::move(decoder);
    Channel* raw = c.get();
    c->worker = std::thread([raw] { decoderLoop(*raw); });
    // A short head start so that the first mixer call finds sound.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(kind == ChannelKind::Url ? 3 : 1);
    // Waits for the prefill frames, for the end of the source, or for 1 s (files) or 3 s
    // (stations), whichever comes first.
    while (c->ring.readable() < kPrefillFrames && !c->sourceEnded.load() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::lock_guard lock(d.mutex);
    // If the device was freed meanwhile or has no free slot, the worker is stopped and joined
    // before the channel is dropped.
    if (!d.attach(c)) {
        c->quit.store(true);
        c->decoder->interrupt();
        c->worker.join();
        d.fail(d.device(device) ? Error::Full : Error::Init);
        return 0;
    }
    d.ok();
    return handle;
}
} // namespace

Handle Engine::streamCreateFile(const std::string& path, bool prescan)
{
    Decoder::Options o;
    o.prescan = prescan;
    return openDecoded(*d, ChannelKind::File, path, o);
}

Handle Engine::musicLoad(const std::string& path)
{
    Decoder::Options o;
    o.modulesOnly = true;
    return openDecoded(*d, ChannelKind::File, path, o);
}

Handle Engine::streamCreateUrl(const std::string& url)
{
    // Only network addresses are accepted; anything else fails before a decoder is made.
    if (!Decoder::isNetworkLocation(url)) {
        d->fail(Error::FileOpen, "not an http(s) address");
        return 0;
    }
    Decoder::Options o;
    o.network = true;
    o.timeLimit = kStationTimeLimit;
    return openDecoded(*d, ChannelKind::Url, url, o);
}

// Push channels get no decoder or worker; data arrives through streamPutData.
Handle Engine::streamCreatePush()
{
    if (!d->ensureStarted()) return 0;
    std::lock_guard lock(d->mutex);
    if (!d->device(d->current)) {
        d->fail(Error::Init);
        return 0;
    }
    auto c = std::make_shared<Channel>(d->nextHandle++, ChannelKind::Push, d->current, kPushRingFrames);
    // attach may open the device's live stream for this channel.
    if (!d->attach(c)) {
        d->fail(Error::Full);
        return 0;
    }
    {
        std::lock_guard pl(d->pushMutex);
        d->pushChannels[c->handle] = c;
    }
    d->ok();
    return c->handle;
}

// Runs on the recording thread: it looks up the channel under pushMutex only, and the copied
// shared pointer keeps the channel alive even if streamFree runs at the same time.
bool Engine::streamPutData(Handle push, const float* frames, int count)
{
    // Called from the recording thread: a short lock on the control side only.
    std::shared_ptr<Channel> c;
    {
        std::lock_guard lock(d->pushMutex);
        auto it = d->pushChannels.find(push);
        if (it != d->pushChannels.end()) c = it->second;
    }
    // An unknown handle sets the error; a negative count writes nothing.
    if (!c) return d->fail(Error::Handle);
    // A full buffer drops the newest sound rather than growing the delay.
    c->ring.write(frames, static_cast<size_t>(std::max(count, 0)));
    return true;
}

bool Engine::streamFree(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    d->destroyChannel(c);
    d->ok();
    return true;
}

// Opens a capture stream on the current record device and runs proc for each captured block; the
// recording is stored only after its input opened.
Handle Engine::recordStart(int periodMs, RecordProc proc)
{
    std::lock_guard lock(d->mutex);
    if (d->recordCurrent < 0) {
        d->fail(Error::Init);
        return 0;
    }
    auto rec = std::make_unique<Recording>();
    rec->handle = d->nextHandle++;
    rec->device = d->recordDevices[static_cast<size_t>(d->recordCurrent)].get();
    rec->proc = std::move(proc);
    Recording* raw = rec.get();
    std::string why;
    // Converts the period to frames, with at least 1 ms.
    const int period = std::max(1, periodMs) * kSampleRate / 1000;
    rec->input = d->backend->openInput(
        rec->device->name, period, [raw](const float* in, int frames) { raw->capture(in, frames); }, why);
    if (!rec->input) {
        d->fail(Error::Busy, why);
        return 0;
    }
    const Handle h = rec->handle;
    d->recordings[h] = std::move(rec);
    d->ok();
    return h;
}

bool Engine::recordStop(Handle record)
{
    std::lock_guard lock(d->mutex);
    auto it = d->recordings.find(record);
    if (it == d->recordings.end()) return d->fail(Error::Handle);
    d->recordings.erase(it); // closing the input waits for a running callback
    d->ok();
    return true;
}

// Starts or resumes a channel, seeking back to the start when asked to restart or when a decoded
// channel has played to its known end.
bool Engine::channelPlay(Handle channel, bool restart)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    const int64_t len = c->length.load();
    // At the end means the source ended, the ring is empty, no flush is pending and the position
    // reached a known length.
    const bool atEnd = c->kind != ChannelKind::Push && c->sourceEnded.load() && c->ring.readable() == 0 &&
                       c->flushRequest.load() == c->flushDone.load() && len >= 0 && c->position.load() >= len;
    // A fresh stream already holds its first frames: restarting it would only cost a seek.
    const bool untouched = c->position.load() == 0 && c->flushRequest.load() == c->flushDone.load() &&
                           c->flushTarget.load() == 0;
    // A fresh decoded stream that has not moved skips the seek; push channels always flush here
    // when asked to restart, dropping queued sound.
    if ((restart || atEnd) && !(untouched && c->kind != ChannelKind::Push)) {
        // Stations never request a flush, with or without restart.
        if (c->kind == ChannelKind::Url && !restart) {
            // a station cannot rewind
        } else if (c->kind != ChannelKind::Url) {
            d->requestFlush(*c, 0);
        }
    }
    c->state.store(static_cast<int>(PlayState::Playing), std::memory_order_release);
    d->ok();
    return true;
}

bool Engine::channelPause(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    // Pausing works only from Playing; any other state gives NotAvail.
    if (c->state.load() != static_cast<int>(PlayState::Playing)) return d->fail(Error::NotAvail);
    c->state.store(static_cast<int>(PlayState::Paused), std::memory_order_release);
    d->ok();
    return true;
}

bool Engine::channelStop(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    c->state.store(static_cast<int>(PlayState::Stopped), std::memory_order_release);
    // A stopped push channel drops its queued data, so a later play starts with fresh input.
    if (c->kind == ChannelKind::Push) d->requestFlush(*c, 0);
    d->ok();
    return true;
}

Active Engine::channelIsActive(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return Active::Stopped;
    switch (static_cast<PlayState>(c->state.load())) {
    case PlayState::Playing:
        // A decoded channel that is playing with an empty ring while its source has not ended is
        // waiting for its decoder.
        if (c->kind != ChannelKind::Push && c->ring.readable() == 0 && !c->sourceEnded.load())
            return Active::Stalled;
        return Active::Playing;
    case PlayState::Paused:
        return Active::Paused;
    case PlayState::Stopped:
        break;
    }
    return Active::Stopped;
}

bool Engine::channelSetVolume(Handle channel, float volume)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    const bool audible = c->state.load() == static_cast<int>(PlayState::Playing);
    // The volume ramps over kSetVolumeRampFrames while the channel plays, and is applied at once
    // otherwise.
    d->pushCommand(*c, {std::clamp(volume, 0.0f, 1.0f), audible ? kSetVolumeRampFrames : 0, false});
    d->ok();
    return true;
}

std::optional<float> Engine::channelGetVolume(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return std::nullopt;
    return c->publishedVolume.load();
}

bool Engine::channelSlideVolume(Handle channel, float target, uint32_t ms)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    // The kSlidePause target slides to silence with the pause flag set.
    const bool pause = target == kSlidePause;
    const int64_t frames = static_cast<int64_t>(ms) * kSampleRate / 1000;
    const bool audible = c->state.load() == static_cast<int>(PlayState::Playing);
    VolumeCommand cmd{pause ? 0.0f : std::clamp(target, 0.0f, 1.0f), frames, pause};
    if (!audible && frames > 0) cmd.frames = frames; // the slide runs once the channel plays
    // A zero-length change on a playing channel still gets the short ramp, yet sliding is reported
    // false.
    if (frames == 0 && audible && !pause) cmd.frames = kSetVolumeRampFrames;
    d->pushCommand(*c, cmd);
    c->sliding.store(frames > 0);
    d->ok();
    return true;
}

bool Engine::channelIsSliding(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    // Also true while commands wait in the queue, before the mixer takes them.
    return c && (c->sliding.load() || !c->commands.empty());
}

int64_t Engine::channelGetLength(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return -1;
    const int64_t len = c->length.load();
    if (len < 0) {
        d->fail(Error::NotAvail);
        return -1;
    }
    // Length in bytes: frames times kBytesPerFrame; an unknown length gives NotAvail.
    return len * kBytesPerFrame;
}

int64_t Engine::channelGetPosition(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return -1;
    // While a seek is pending, the target is reported, so a new position shows at once.
    if (c->flushRequest.load(std::memory_order_acquire) != c->flushDone.load(std::memory_order_acquire))
        return c->flushTarget.load() * kBytesPerFrame;
    return c->position.load(std::memory_order_acquire) * kBytesPerFrame;
}

bool Engine::channelSetPosition(Handle channel, int64_t bytes)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    if (c->kind != ChannelKind::File) return d->fail(Error::NotAvail);
    const int64_t len = c->length.load();
    // Bytes round down to a whole frame; a frame equal to the length is accepted, while an unknown
    // length accepts any non-negative value.
    const int64_t frame = bytes / kBytesPerFrame;
    if (bytes < 0 || (len >= 0 && frame > len)) return d->fail(Error::Position);
    d->requestFlush(*c, frame);
    d->ok();
    return true;
}

int64_t Engine::channelGetDataAvailable(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return -1;
    return static_cast<int64_t>(c->ring.readable()) * kBytesPerFrame;
}

double Engine::channelBytes2Seconds(Handle channel, int64_t bytes)
{
    std::lock_guard lock(d->mutex);
    if (!d->channel(channel) || bytes < 0) return -1.0;
    return static_cast<double>(bytes) / (kBytesPerFrame * static_cast<double>(kSampleRate));
}

int64_t Engine::channelSeconds2Bytes(Handle channel, double seconds)
{
    std::lock_guard lock(d->mutex);
    // Written as !(seconds >= 0.0) so that NaN is rejected too.
    if (!d->channel(channel) || !(seconds >= 0.0)) return -1;
    return static_cast<int64_t>(std::llround(seconds * kSampleRate)) * kBytesPerFrame;
}

int Engine::channelGetDevice(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    return c ? c->device : -1;
}

std::string Engine::channelStreamTitle(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return {};
    std::lock_guard tags(c->tagMutex);
    return c->streamTitle;
}

std::string Engine::channelStationName(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return {};
    std::lock_guard tags(c->tagMutex);
    return c->stationName;
}

uint64_t Engine::channelUnderruns(Handle channel)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    return c ? c->underruns.load() : 0;
}

uint32_t Engine::channelSetSync(Handle channel, SyncType type, int64_t bytes, SyncProc proc)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return 0;
    // Takes the first slot whose id is 0.
    for (int i = 0; i < kMaxSyncs; ++i) {
        auto& slot = c->syncs[i];
        if (slot.id.load() != 0) continue;
        const uint32_t id = d->nextSync++;
        d->syncs[id] = SyncRecord{channel, i, std::move(proc)};
        slot.type.store(static_cast<int>(type), std::memory_order_relaxed);
        slot.frame.store(std::max<int64_t>(bytes, 0) / kBytesPerFrame, std::memory_order_relaxed);
        // Type and frame are stored before the id is released, so the mixer never sees an active
        // slot with stale fields; a negative byte offset becomes frame 0.
        slot.id.store(id, std::memory_order_release);
        d->ok();
        return id;
    }
    d->fail(Error::Full);
    return 0;
}

bool Engine::channelRemoveSync(Handle channel, uint32_t sync)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    auto it = d->syncs.find(sync);
    if (it == d->syncs.end() || it->second.channel != channel) return d->fail(Error::Handle);
    // Clearing the id frees the slot; an event already queued for this sync is not run, because
    // its record is gone.
    c->syncs[it->second.slot].id.store(0, std::memory_order_release);
    d->syncs.erase(it);
    d->ok();
    return true;
}

uint32_t Engine::channelSetFx(Handle channel, FxType type, int /*priority*/)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return 0;
    for (int i = 0; i < kMaxEffects; ++i) {
        // Takes the first empty effect slot; the priority argument is ignored.
        if (c->effects[i].load() != nullptr) continue;
        std::unique_ptr<Effect> fx;
        if (type == FxType::Echo)
            fx = std::make_unique<EchoEffect>();
        else
            fx = std::make_unique<ReverbEffect>();
        // The slot holds a raw pointer; the effect itself is owned by the record stored below.
        c->effects[i].store(fx.get(), std::memory_order_release);
        const uint32_t id = d->nextFx++;
        d->effects[id] = FxRecord{channel, i, std::move(fx)};
        d->ok();
        return id;
    }
    d->fail(Error::Full);
    return 0;
}

bool Engine::channelRemoveFx(Handle channel, uint32_t fx)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(channel);
    if (!c) return false;
    auto it = d->effects.find(fx);
    if (it == d->effects.end() || it->second.channel != channel) return d->fail(Error::Handle);
    c->effects[it->second.slot].store(nullptr, std::memory_order_release);
    // Waits for a render pass before erasing the record, which destroys the effect the mixer may
    // still be running.
    if (Device* dev = d->device(c->device)) dev->waitForPass();
    d->effects.erase(it);
    d->ok();
    return true;
}

std::optional<PushStats> Engine::channelPushStats(Handle push)
{
    std::lock_guard lock(d->mutex);
    auto c = d->channel(push);
    if (!c) return std::nullopt;
    if (c->kind != ChannelKind::Push) {
        d->fail(Error::NotAvail);
        return std::nullopt;
    }
    d->ok();
    return PushStats{c->starvedFrames.load(), c->insertedFrames.load(), c->droppedFrames.load()};
}

EngineStats Engine::stats()
{
    std::lock_guard lock(d->mutex);
    EngineStats s;
    // Retired counts plus those of live channels and open streams.
    s.underruns = d->retiredUnderruns;
    for (auto& [h, c] : d->channels)
        s.underruns += c->underruns.load();
    s.outputUnderflows = d->retiredUnderflows;
    for (auto& dev : d->devices)
        if (dev)
            for (Lane* lane : {&dev->music, &dev->live})
                if (lane->output) s.outputUnderflows += lane->output->underflows();
    return s;
}

void Engine::waitForSyncs()
{
    // Takes a snapshot: only events posted before this call are awaited, and events dropped by a
    // full queue are never counted.
    const uint64_t target = d->postedTotal();
    while (d->delivered.load(std::memory_order_acquire) < target)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool Engine::renderOffline(int device, float* out, int frames)
{
    // Works only with an offline backend and an open device; the render call runs without the
    // engine mutex held.
    auto* offline = dynamic_cast<OfflineBackend*>(d->backend.get());
    std::string name;
    {
        std::lock_guard lock(d->mutex);
        Device* dev = d->device(device);
        if (!offline || !dev) return false;
        name = dev->name;
    }
    return offline->render(name, out, frames);
}

} // namespace sonavo::audio::engine
