/*
 * Plays and records through PulseAudio, with each device chosen by the description SDL lists for
 * it. Every PulseOutput and PulseInput owns its own Connection. open first runs newStream, which
 * starts a threaded main loop, waits for the context to be ready, looks up the server's name for
 * the description and creates the stream. open then installs the callbacks, sets the buffer sizes,
 * connects the stream and waits until it is ready. The stream callbacks run on the connection's
 * thread with the loop locked, and they call render or capture directly. If the server goes away
 * after an output was ready, a separate thread keeps calling render at the real-time rate.
 */
#include "audio/engine/backend_pulse.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace sonavo::audio::engine {

namespace {
constexpr int kRate = 44100;
// A frame holds two native-endian floats, 8 bytes in all.
constexpr size_t kFrameBytes = 2 * sizeof(float);
const pa_sample_spec kSpec{PA_SAMPLE_FLOAT32NE, kRate, 2};

// One walk over the sinks or sources, looking for the one with a given description.
struct DeviceQuery
{
    pa_threaded_mainloop* loop;
    const std::string* description;
    std::string found;
    bool done = false;

    // Runs once for each device and a last time with eol set. The first match wins, and every call
    // signals so that deviceNamed's wait wakes up.
    template <typename Info> static void onInfo(pa_context*, const Info* i, int eol, void* user)
    {
        auto* query = static_cast<DeviceQuery*>(user);
        if (eol)
            query->done = true;
        else if (query->found.empty() && i->description && *query->description == i->description)
            query->found = i->name;
        pa_threaded_mainloop_signal(query->loop, 0);
    }
};

// One connection per stream: its own thread, so a busy music stream never delays the microphone.
class Connection
{
public:
    ~Connection()
    {
        // The loop thread is stopped before the context is torn down, so no callback can run while
        // it goes away.
        if (loop_) pa_threaded_mainloop_stop(loop_);
        if (ctx_) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        if (loop_) pa_threaded_mainloop_free(loop_);
    }

    bool connect(std::string& error)
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return fail("no PulseAudio main loop", error);
        ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Sonavo");
        if (!ctx_) return fail("no PulseAudio context", error);
        // The loop is passed as user data so that onState can signal the waits below.
        pa_context_set_state_callback(ctx_, &Connection::onState, loop_);
        // NOAUTOSPAWN: when no server is running, the connection fails instead of starting one.
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return fail(pa_strerror(pa_context_errno(ctx_)), error);
        if (pa_threaded_mainloop_start(loop_) < 0) return fail("the PulseAudio thread does not start", error);
        // pa_threaded_mainloop_wait needs the lock held; it releases the lock while it blocks.
        Lock lock(loop_);
        for (;;) {
            const pa_context_state_t s = pa_context_get_state(ctx_);
            if (s == PA_CONTEXT_READY) return true;
            // A failed or terminated context ends the wait with the server's error text.
            if (!PA_CONTEXT_IS_GOOD(s)) return fail(pa_strerror(pa_context_errno(ctx_)), error);
            pa_threaded_mainloop_wait(loop_);
        }
    }

    // The server's name of the sink or source SDL lists under `description`; empty when none.
    std::string deviceNamed(const std::string& description, bool source)
    {
        DeviceQuery q{loop_, &description, {}, false};
        Lock lock(loop_);
        pa_operation* op =
            source ? pa_context_get_source_info_list(ctx_, &DeviceQuery::onInfo<pa_source_info>, &q)
                   : pa_context_get_sink_info_list(ctx_, &DeviceQuery::onInfo<pa_sink_info>, &q);
        if (!op) return {};
        // The loop also stops when the operation is no longer running, for example because it was
        // cancelled, so it cannot wait for an eol that never comes.
        while (!q.done && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(op);
        return q.found;
    }

    // Waits until `stream` is ready; false when it failed.
    bool waitReady(pa_stream* stream, std::string& error)
    {
        for (;;) {
            const pa_stream_state_t s = pa_stream_get_state(stream);
            if (s == PA_STREAM_READY) return true;
            if (!PA_STREAM_IS_GOOD(s)) return fail(pa_strerror(pa_context_errno(ctx_)), error);
            pa_threaded_mainloop_wait(loop_);
        }
    }

    struct Lock
    {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return ctx_; }

    // Connects and makes an unconnected stream for the sink or source that SDL lists under
    // `description`; its server name goes to `device`. Null, with the reason, when that fails.
    pa_stream* newStream(const std::string& description, bool source, const char* name, std::string& device,
                         std::string& error)
    {
        // Each Connection connects here exactly once, for the one stream its owner makes.
        if (!connect(error)) return nullptr;
        device = deviceNamed(description, source);
        if (device.empty()) {
            error = source ? "no such source" : "no such sink";
            return nullptr;
        }
        Lock lock(loop_);
        pa_stream* stream = pa_stream_new(ctx_, name, &kSpec, nullptr);
        if (!stream) error = pa_strerror(pa_context_errno(ctx_));
        return stream;
    }

    static void onStreamState(pa_stream*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

private:
    static void onState(pa_context*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static bool fail(const char* why, std::string& error)
    {
        error = why;
        return false;
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* ctx_ = nullptr;
};

// The stream's thread gets the priority SDL gives its audio threads: on a busy machine a thread of
// normal priority comes too late and the server plays gaps.
void prioritiseThisThread(bool& done)
{
    // The flag belongs to the stream, so only its first callback changes the thread's priority.
    if (done) return;
    done = true;
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
}

uint32_t bytes(int frames)
{
    // For example, 441 frames are 3528 bytes.
    return static_cast<uint32_t>(frames) * kFrameBytes;
}

class PulseOutput final : public OutputStream
{
public:
    explicit PulseOutput(RenderCallback render) : render_(std::move(render)) {}
    ~PulseOutput() override
    {
        if (stream_) {
            // Under the loop lock the callbacks are cleared before the disconnect, so none reaches
            // an object being destroyed. The lost-clock thread is told to quit here and is joined
            // only after the lock has been released.
            Connection::Lock lock(conn_.loop());
            lostClockQuit_.store(true);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (lostClock_.joinable()) lostClock_.join();
    }

    bool open(const std::string& description, int period, int latency, std::string& error)
    {
        std::string sink;
        stream_ = conn_.newStream(description, false, "Sonavo", sink, error);
        if (!stream_) return false;
        Connection::Lock lock(conn_.loop());
        pa_stream_set_state_callback(stream_, &PulseOutput::onState, this);
        pa_stream_set_write_callback(stream_, &PulseOutput::onWrite, this);
        pa_stream_set_underflow_callback(
            stream_,
            [](pa_stream*, void* user) {
                static_cast<PulseOutput*>(user)->underflows_.fetch_add(1, std::memory_order_relaxed);
            },
            this);
        pa_buffer_attr attr{};
        // -1 leaves a value to the server.
        attr.maxlength = static_cast<uint32_t>(-1);
        // tlength is the buffer fill the server aims for, and minreq is the smallest amount it
        // asks the stream for at a time.
        attr.tlength = bytes(latency);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = bytes(period);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream_, sink.c_str(), &attr, flags, nullptr, nullptr) < 0 ||
            !conn_.waitReady(stream_, error))
            return false;
        if (const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream_))
            period_ = std::max(1, static_cast<int>(got->minreq / kFrameBytes));
        // ready_ is set only now, so a stream that fails while connecting never starts the lost
        // clock.
        ready_ = true;
        return true;
    }

    int periodFrames() const override { return period_; }
    uint64_t underflows() const override { return underflows_.load(std::memory_order_relaxed); }

private:
    static void onState(pa_stream* s, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        // Signals on every state change, so that waitReady re-reads the state.
        pa_threaded_mainloop_signal(self->conn_.loop(), 0);
        // The server went away: time runs on as on the silent device, so that titles still end.
        if (self->ready_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s)) && !self->lostClock_.joinable())
            self->lostClock_ = std::thread([self] { self->runLostClock(); });
    }

    void runLostClock()
    {
        using clock = std::chrono::steady_clock;
        // A period under 256 frames, including 0, still renders 256 frames. A step of 441 frames
        // lasts 1000000 * 441 / 44100 = 10000 µs.
        const int frames = std::max(period_, 256);
        std::vector<float> buffer(static_cast<size_t>(frames) * 2);
        const auto step = std::chrono::microseconds(1000000LL * frames / kRate);
        auto next = clock::now();
        while (!lostClockQuit_.load()) {
            // The rendered sound is thrown away; calling render is what keeps time moving.
            render_(buffer.data(), frames);
            next += step;
            // Sleeping until an absolute point in time keeps the time that render takes from
            // adding drift.
            std::this_thread::sleep_until(next);
        }
    }

    // On the connection's thread, with its lock held.
    static void onWrite(pa_stream* s, size_t nbytes, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        prioritiseThisThread(self->prioritised_);
        // One begin_write may offer less than was asked for, so the loop writes until the request
        // is met.
        while (nbytes >= kFrameBytes) {
            void* data = nullptr;
            size_t n = nbytes;
            if (pa_stream_begin_write(s, &data, &n) < 0 || !data) return;
            // Only whole frames are written, and never more than the server asked for.
            const size_t frames = std::min(n, nbytes) / kFrameBytes;
            if (frames == 0) {
                pa_stream_cancel_write(s);
                return;
            }
            self->render_(static_cast<float*>(data), static_cast<int>(frames));
            // PA_SEEK_RELATIVE appends the frames after the previous write.
            pa_stream_write(s, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            nbytes -= frames * kFrameBytes;
        }
    }

    Connection conn_;
    RenderCallback render_;
    pa_stream* stream_ = nullptr;
    int period_ = 0;
    bool ready_ = false;
    bool prioritised_ = false;
    std::atomic<uint64_t> underflows_{0};
    std::thread lostClock_;
    std::atomic<bool> lostClockQuit_{false};
};

class PulseInput final : public InputStream
{
public:
    explicit PulseInput(CaptureCallback capture) : capture_(std::move(capture)) {}
    ~PulseInput() override
    {
        if (stream_) {
            Connection::Lock lock(conn_.loop());
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
    }

    bool open(const std::string& description, int period, std::string& error)
    {
        std::string source;
        stream_ = conn_.newStream(description, true, "Sonavo-Mikrofon", source, error);
        if (!stream_) return false;
        Connection::Lock lock(conn_.loop());
        // The input uses the plain signalling callback, so unlike an output it keeps no clock
        // running when the server goes away.
        pa_stream_set_state_callback(stream_, &Connection::onStreamState, conn_.loop());
        pa_stream_set_read_callback(stream_, &PulseInput::onRead, this);
        pa_buffer_attr attr{};
        // After a stall the server keeps at most this much: old sound is no use to a live microphone.
        attr.maxlength = bytes(std::max(4 * period, kRate / 10));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        // At most 220 frames (5 ms): a period of 441 gives 220.
        attr.fragsize = bytes(std::min(period, kRate / 200)); // see the header
        if (pa_stream_connect_record(stream_, source.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0 ||
            !conn_.waitReady(stream_, error))
            return false;
        return true;
    }

private:
    static void onRead(pa_stream* s, size_t, void* user)
    {
        auto* self = static_cast<PulseInput*>(user);
        prioritiseThisThread(self->prioritised_);
        // Drains every fragment that is readable, not just one per call.
        while (pa_stream_readable_size(s) > 0) {
            const void* data = nullptr;
            size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0) return;
            // A hole (data lost by the server) is skipped: the push stream evens out the timing.
            if (data) self->capture_(static_cast<const float*>(data), static_cast<int>(n / kFrameBytes));
            // Dropping also steps past a hole, which otherwise would be peeked again.
            pa_stream_drop(s);
        }
    }

    Connection conn_;
    CaptureCallback capture_;
    pa_stream* stream_ = nullptr;
    bool prioritised_ = false;
};
} // namespace

std::unique_ptr<OutputStream> openPulseOutput(const std::string& description, int periodFrames,
                                              int latencyFrames, RenderCallback render, std::string& error)
{
    auto out = std::make_unique<PulseOutput>(std::move(render));
    // A stream that fails to open is destroyed here, and its destructor undoes whatever was
    // already set up.
    if (!out->open(description, periodFrames, latencyFrames, error)) return nullptr;
    return out;
}

std::unique_ptr<InputStream> openPulseInput(const std::string& description, int periodFrames,
                                            CaptureCallback capture, std::string& error)
{
    auto in = std::make_unique<PulseInput>(std::move(capture));
    if (!in->open(description, periodFrames, error)) return nullptr;
    return in;
}

} // namespace sonavo::audio::engine
