// Audio helpers for tests that run inside tests/fixtures/with-pulse: record what reaches a sink's
// monitor (or any source), measure level and frequency, and play tones into a sink, for example
// into the microphone feed. Errors (no server, unknown device) throw std::runtime_error.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sonavo::testaudio {

// Device names of the private server started by with-pulse.
inline constexpr const char* kMainSink = "sonavo_main";        // "Hauptausgabe", default sink
inline constexpr const char* kHeadsetSink = "sonavo_headset";  // "Kopfhörer"
inline constexpr const char* kMicFeedSink = "sonavo_mic_feed"; // "Mikrofon-Quelle"
inline constexpr const char* kMicSource = "sonavo_mic";        // "Mikrofon", default source
inline constexpr int kServerRate = 48000;

std::string monitorOf(const std::string& sink);

// Interleaved float samples.
struct Capture
{
    int rate = kServerRate;
    int channels = 2;
    std::vector<float> samples;

    std::size_t frames() const
    {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double seconds() const { return static_cast<double>(frames()) / rate; }
    std::vector<float> channel(int index) const;
    std::vector<float> mono() const; // mean of the channels
};

// Records a source on its own thread from start() until stop().
class SourceRecorder
{
public:
    explicit SourceRecorder(std::string source, int rate = kServerRate, int channels = 2);
    ~SourceRecorder();
    SourceRecorder(const SourceRecorder&) = delete;
    SourceRecorder& operator=(const SourceRecorder&) = delete;

    void start();       // returns once the stream records
    Capture snapshot(); // what was recorded so far; recording goes on
    Capture stop();

private:
    void run(void* stream);

    std::string source_;
    int rate_;
    int channels_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::vector<float> samples_;
    std::string error_;
};

// Blocking: records LENGTH of a source.
Capture recordSource(const std::string& source, std::chrono::milliseconds length, int rate = kServerRate,
                     int channels = 2);

// Plays interleaved float samples into a sink and waits until they were played.
void playSamples(const std::string& sink, std::span<const float> samples, int rate = kServerRate,
                 int channels = 2);

// Plays a sine into a sink on its own thread until stop() or destruction.
class TonePlayer
{
public:
    TonePlayer(std::string sink, double hz, double amplitude = 0.5, int rate = kServerRate);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    void start(); // returns once the stream plays
    void stop();

private:
    void run(void* stream);

    std::string sink_;
    double hz_;
    double amplitude_;
    int rate_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// Sine of AMPLITUDE (peak), the same on every channel.
std::vector<float> sineTone(double hz, double amplitude, std::chrono::milliseconds length,
                            int rate = kServerRate, int channels = 2);

double rmsLevel(std::span<const float> samples);
double peakLevel(std::span<const float> samples);
double toDbfs(double amplitude); // 20 log10, -inf for 0

// Median of the RMS levels of consecutive 10 ms blocks: the level of a steady signal, unmoved by a few
// dropouts or discontinuities (where a stream under- or overran).
double steadyRms(std::span<const float> mono, int rate);

// Frequency of the strongest spectral peak between MIN_HZ and half the rate (Hann-windowed FFT with
// interpolation, accurate to well under 1 Hz for a steady tone of 100 ms or more); 0 for silence.
double dominantFrequency(std::span<const float> mono, int rate, double minHz = 20.0);

// Amplitude (peak) of the component at HZ (Goertzel over the whole span, Hann-windowed).
double toneAmplitude(std::span<const float> mono, int rate, double hz);

// The part from the first to the last sample whose magnitude exceeds THRESHOLD (empty if none).
std::span<const float> audiblePart(std::span<const float> mono, float threshold = 1e-3f);

// The stretches of sound, split wherever the signal stays within THRESHOLD for at least MIN_GAP
// (a dropout: a player that underran, a stream that stalled). Measure a steady tone on the longest.
std::vector<std::span<const float>>
audibleRuns(std::span<const float> mono, int rate, float threshold = 1e-3f,
            std::chrono::milliseconds minGap = std::chrono::milliseconds(5));
std::span<const float> longestRun(std::span<const float> mono, int rate, float threshold = 1e-3f);

// A private server owned by the test process: runs `with-pulse --start --watch <this pid>` and puts
// its environment into this process, so that later connections (SDL, PulseAudio) use it. stop() or
// destruction stops the server (a test can stop it early to see how the code copes with a lost server).
class PrivatePulseServer
{
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    void stop();
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_; // environment before
};

} // namespace sonavo::testaudio
