/*
 * Implements the engine's audio backend on SDL2: start brings up SDL's audio subsystem, outputs
 * and inputs list devices by SDL name, and the open calls return streams whose callbacks run the
 * engine's render or capture function on SDL's audio thread. When built with PulseAudio support
 * and SDL chose its pulseaudio driver, both open calls first try a direct PulseAudio stream and
 * use an SDL device only if that returns null. An empty output name gives a thread that renders in
 * real time into a buffer nobody plays. Device lists stay empty until start succeeds.
 */
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/engine/backend.h"
#if defined(SONAVO_HAVE_PULSE)
#include "audio/engine/backend_pulse.h"
#endif

namespace sonavo::audio::engine {

namespace {
constexpr int kRate = 44100;
constexpr int kSilentPeriod = 1024;
// Live sound (the microphone) is mixed in pieces of this many frames, on its own stream, and the
// server holds this much of it.
constexpr int kLivePeriod = 128;
constexpr int kLiveLatency = 512;
// Music on a PulseAudio stream: pieces of 2048 frames (46 ms), four of them held by the server. On a
// busy machine the server itself may be late by a tenth of a second; this rides it out. Through SDL
// (one period of server buffer) pieces of 1024 frames.
constexpr int kPulseMusicPeriod = 2048;
constexpr int kSdlMusicPeriod = 1024;
constexpr int kMusicBufferPeriods = 4;
// SONAVO_AUDIO_PERIOD (frames) overrides the music period.
int outputPeriod(int standard)
{
    // Read once, on the first call, and kept for the whole process, so changing the variable later
    // has no effect. Values outside 64–8192, or text that atoi turns into 0, fall back to
    // `standard`: "512" gives 512, while "32" or "abc" give the default.
    static const int chosen = [] {
        const char* v = std::getenv("SONAVO_AUDIO_PERIOD");
        const int n = v ? std::atoi(v) : 0;
        return n >= 64 && n <= 8192 ? n : 0;
    }();
    return chosen != 0 ? chosen : standard;
}

// Opens a float stereo device at the engine rate, paused; 0 and `error` when it fails. `have` receives
// what the device granted.
SDL_AudioDeviceID openSdlDevice(const std::string& name, bool capture, int period, SDL_AudioCallback callback,
                                void* userdata, SDL_AudioSpec& have, std::string& error)
{
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(period);
    want.callback = callback;
    want.userdata = userdata;
    have = {};
    // Allowed changes are 0, so SDL converts to this rate and format itself. The device opens
    // paused and plays only after SDL_PauseAudioDevice(id, 0).
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name.c_str(), capture ? 1 : 0, &want, &have, 0);
    if (id == 0) error = SDL_GetError();
    return id;
}

class SdlOutput final : public OutputStream
{
public:
    SdlOutput(RenderCallback render, int period) : render_(std::move(render)), period_(period) {}
    ~SdlOutput() override
    {
        if (id_ != 0) SDL_CloseAudioDevice(id_); // waits for a running callback
    }

    bool open(const std::string& name, std::string& error)
    {
        SDL_AudioSpec have{};
        id_ = openSdlDevice(name, false, period_, &SdlOutput::callback, this, have, error);
        if (id_ == 0) return false;
        // Keeps the frame count SDL granted, so periodFrames reports the real callback size rather
        // than the one asked for.
        period_ = have.samples;
        // From here SDL calls callback on its own thread with `this` as userdata, so the object
        // must stay at this address until the destructor closes the device.
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    int periodFrames() const override { return period_; }

private:
    static void callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(user);
        // len is in bytes and a stereo float frame is 8 bytes, so 8192 bytes become 1024 frames,
        // which render_ writes in place into SDL's buffer.
        self->render_(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
    }

    RenderCallback render_;
    SDL_AudioDeviceID id_ = 0;
    int period_;
};

// The silent device: time runs in real time, the sound goes nowhere.
class SilentOutput final : public OutputStream
{
public:
    explicit SilentOutput(RenderCallback render)
        : render_(std::move(render)), buffer_(static_cast<size_t>(kSilentPeriod) * 2)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~SilentOutput() override
    {
        quit_.store(true);
        thread_.join();
    }
    int periodFrames() const override { return kSilentPeriod; }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(1000000LL * kSilentPeriod / kRate);
        auto next = clock::now();
        while (!quit_.load()) {
            render_(buffer_.data(), kSilentPeriod);
            // A period is 1,024,000,000 / 44100 = 23219 µs after integer division. Deadlines
            // advance from the previous deadline, not from now, so time spent in render_ does not
            // add up to drift. After a late render, sleep_until returns at once and the following
            // periods catch up.
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    RenderCallback render_;
    std::vector<float> buffer_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

class SdlInput final : public InputStream
{
public:
    explicit SdlInput(CaptureCallback capture) : capture_(std::move(capture)) {}
    ~SdlInput() override
    {
        if (id_ != 0) SDL_CloseAudioDevice(id_);
    }

    bool open(const std::string& name, int period, std::string& error)
    {
        SDL_AudioSpec have{};
        id_ = openSdlDevice(name, true, period, &SdlInput::callback, this, have, error);
        if (id_ == 0) return false;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

private:
    static void callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlInput*>(user);
        self->capture_(reinterpret_cast<const float*>(stream), len / static_cast<int>(2 * sizeof(float)));
    }

    CaptureCallback capture_;
    SDL_AudioDeviceID id_ = 0;
};

class SdlBackend final : public Backend
{
public:
    ~SdlBackend() override
    {
        if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool start(std::string& error) override
    {
        if (started_) return true;
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Sonavo");
        SDL_SetHint(SDL_HINT_APP_NAME, "Sonavo");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        started_ = true;
#if defined(SONAVO_HAVE_PULSE)
        const char* driver = SDL_GetCurrentAudioDriver();
        const char* own = std::getenv("SONAVO_AUDIO_PULSE");
        // Direct PulseAudio streams are used only when SDL itself picked its pulseaudio driver.
        // SONAVO_AUDIO_PULSE=0 turns them off; any other value, or none, leaves them on.
        pulse_ = driver && std::string(driver) == "pulseaudio" && !(own && std::string(own) == "0");
#endif
        return true;
    }

    std::vector<BackendDevice> outputs() override
    {
        return list(0);
    }
    std::vector<BackendDevice> inputs() override
    {
        return list(1);
    }

    std::unique_ptr<OutputStream> openOutput(const std::string& name, OutputUse use, RenderCallback render,
                                             std::string& error) override
    {
        // An empty name opens the silent device, with no SDL or PulseAudio call.
        if (name.empty()) return std::make_unique<SilentOutput>(std::move(render));
#if defined(SONAVO_HAVE_PULSE)
        if (pulse_) {
            // Live gets 128-frame pieces with 512 frames held. Music gets 2048-frame pieces with
            // 8192 held; with SONAVO_AUDIO_PERIOD=512 it gets 512 and 2048.
            const int period = use == OutputUse::Live ? kLivePeriod : outputPeriod(kPulseMusicPeriod);
            const int latency = use == OutputUse::Live ? kLiveLatency : period * kMusicBufferPeriods;
            // render is copied, not moved, so it is still intact for the SDL stream below when
            // PulseAudio returns null.
            if (auto out = openPulseOutput(name, period, latency, render, error)) return out;
        }
#endif
        // SDL gives the server one period, so live sound gets a short one here.
        auto out = std::make_unique<SdlOutput>(
            std::move(render), use == OutputUse::Live ? 2 * kLivePeriod : outputPeriod(kSdlMusicPeriod));
        // On failure `error` holds SDL's message, and the stream is destroyed with id_ still 0, so
        // its destructor closes nothing.
        if (!out->open(name, error)) return nullptr;
        return out;
    }

    std::unique_ptr<InputStream> openInput(const std::string& name, int periodFrames, CaptureCallback capture,
                                           std::string& error) override
    {
#if defined(SONAVO_HAVE_PULSE)
        if (pulse_)
            if (auto in = openPulseInput(name, periodFrames, capture, error)) return in;
#endif
        auto in = std::make_unique<SdlInput>(std::move(capture));
        if (!in->open(name, periodFrames, error)) return nullptr;
        return in;
    }

private:
    std::vector<BackendDevice> list(int capture)
    {
        std::vector<BackendDevice> devices;
        if (!started_) return devices;
        char* defaultName = nullptr;
        SDL_AudioSpec spec{};
        // A failed query or a null name leaves every device unmarked. SDL allocates defaultName,
        // and SDL_free below releases it, null included.
        const bool haveDefault = SDL_GetDefaultAudioInfo(&defaultName, &spec, capture) == 0 && defaultName;
        const int n = SDL_GetNumAudioDevices(capture);
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, capture);
            if (!name) continue;
            // Devices are matched to the default by name, so two devices with the same name are
            // both marked.
            devices.push_back({name, haveDefault && std::string(name) == defaultName});
        }
        SDL_free(defaultName);
        return devices;
    }

    bool started_ = false;
    bool pulse_ = false; // PulseAudio underneath: its streams are opened directly
};
} // namespace

std::unique_ptr<Backend> makeSdlBackend()
{
    return std::make_unique<SdlBackend>();
}

} // namespace sonavo::audio::engine
