/*
 * Plays and records float audio through PulseAudio's simple API and measures it for tests: level,
 * steady loudness, dominant frequency, amplitude at a chosen frequency, and where sound starts and
 * stops. SourceRecorder and TonePlayer each open their stream on the calling thread and then hand
 * it to a worker thread, which reads or writes 10 ms chunks until the shared running flag is
 * cleared and then frees the stream; stop joins that thread. PrivatePulseServer runs the
 * with-pulse fixture script, copies the variables it prints into the environment, and on stop
 * restores the earlier values before stopping the server.
 */
#include "test_audio.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace sonavo::testaudio {
namespace {

// PLAY_BUFFER_MS: how much a playback stream holds (0: the server's default of 2 s). Recording
// streams deliver every 10 ms.
pa_simple* openStream(pa_stream_direction_t direction, const std::string& device, int rate, int channels,
                      int playBufferMs = 0)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<uint32_t>(rate);
    spec.channels = static_cast<uint8_t>(channels);
    // Bytes in 10 ms of interleaved floats: at 48000 Hz stereo that is 48000 / 100 * 2 = 960
    // samples, or 3840 bytes.
    const uint32_t tenMs = static_cast<uint32_t>(rate / 100 * channels) * sizeof(float);
    pa_buffer_attr attr{};
    // A value of -1 leaves the field to the server's default.
    attr.maxlength = static_cast<uint32_t>(-1);
    // The requested buffer is rounded down to whole 10 ms steps, so 100 ms gives 10 * tenMs.
    attr.tlength =
        playBufferMs > 0 ? static_cast<uint32_t>(playBufferMs / 10) * tenMs : static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    // Only recording streams get a fragment size, which makes reads arrive in 10 ms pieces.
    attr.fragsize = direction == PA_STREAM_RECORD ? tenMs : static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "sonavo-test", direction, device.c_str(),
                      direction == PA_STREAM_RECORD ? "capture" : "tone", &spec, nullptr, &attr, &error);
    // When the open fails, the caller receives an exception carrying PulseAudio's error text and
    // has no stream to free.
    if (stream == nullptr)
        throw std::runtime_error("PulseAudio stream on " + device + ": " + pa_strerror(error));
    return stream;
}

// For example, 1000 gives 512, and 0 gives 1.
std::size_t largestPowerOfTwo(std::size_t n)
{
    std::size_t p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

// In-place iterative radix-2 FFT, and a.size() must be a power of two; the first loop puts the
// entries in bit-reversed index order, and the second combines pairs in blocks of 2, 4 and so on
// up to n.
void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // j holds the bit-reversed i, advanced by a reversed increment, and swapping only when i < j
    // moves each pair exactly once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Symmetric Hann weight that is 0 at both ends and 1 in the middle; it divides by n - 1, so
// callers pass n of at least 2.
double hann(std::size_t i, std::size_t n)
{
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
}

} // namespace

// PulseAudio's monitor source of a sink: "out" gives "out.monitor".
std::string monitorOf(const std::string& sink)
{
    return sink + ".monitor";
}

// Samples are interleaved, so index 1 of a stereo capture takes samples 1, 3, 5 and so on.
std::vector<float> Capture::channel(int index) const
{
    std::vector<float> out;
    out.reserve(frames());
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size();
         i += static_cast<std::size_t>(channels))
        out.push_back(samples[i]);
    return out;
}

// Each frame becomes the average of its channels.
std::vector<float> Capture::mono() const
{
    std::vector<float> out(frames());
    for (std::size_t f = 0; f < out.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        out[f] = sum / static_cast<float>(channels);
    }
    return out;
}

SourceRecorder::SourceRecorder(std::string source, int rate, int channels)
    : source_(std::move(source)), rate_(rate), channels_(channels)
{
}

// The destructor only ends and joins the thread, dropping samples and any error.
SourceRecorder::~SourceRecorder()
{
    if (thread_.joinable()) {
        running_ = false;
        thread_.join();
    }
}

// The stream is opened before the thread starts, so a failed open throws here; data and error from
// any earlier run are cleared.
void SourceRecorder::start()
{
    if (thread_.joinable()) throw std::logic_error("SourceRecorder already started");
    pa_simple* stream = openStream(PA_STREAM_RECORD, source_, rate_, channels_);
    samples_.clear();
    error_.clear();
    running_ = true;
    thread_ = std::thread([this, stream] { run(stream); });
}

// Each read blocks until a 10 ms chunk is full, so stop waits for up to one chunk; a read error is
// stored for stop and ends the loop, and the stream is freed either way.
void SourceRecorder::run(void* handle)
{
    auto* stream = static_cast<pa_simple*>(handle);
    std::vector<float> chunk(static_cast<std::size_t>(rate_ / 100 * channels_));
    while (running_) {
        int error = 0;
        if (pa_simple_read(stream, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
            std::lock_guard lock(mutex_);
            error_ = std::string("recording ") + source_ + ": " + pa_strerror(error);
            break;
        }
        // The lock covers only the append, so snapshot can copy between chunks.
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), chunk.begin(), chunk.end());
    }
    pa_simple_free(stream);
}

// Copies what has been recorded so far while recording carries on.
Capture SourceRecorder::snapshot()
{
    std::lock_guard lock(mutex_);
    return Capture{rate_, channels_, samples_};
}

// Throws logic_error when not started; once joined, a stored read error is thrown as
// runtime_error, otherwise the samples are moved out, and start may be called again.
Capture SourceRecorder::stop()
{
    if (!thread_.joinable()) throw std::logic_error("SourceRecorder not started");
    running_ = false;
    thread_.join();
    std::lock_guard lock(mutex_);
    if (!error_.empty()) throw std::runtime_error(error_);
    return Capture{rate_, channels_, std::move(samples_)};
}

// A single blocking read of the whole length: 500 ms at 48000 Hz stereo is 500 * 48000 / 1000 * 2
// = 48000 samples; the stream is freed before any error is thrown.
Capture recordSource(const std::string& source, std::chrono::milliseconds length, int rate, int channels)
{
    pa_simple* stream = openStream(PA_STREAM_RECORD, source, rate, channels);
    Capture capture{rate, channels, {}};
    capture.samples.resize(static_cast<std::size_t>(length.count() * rate / 1000 * channels));
    int error = 0;
    const int result =
        pa_simple_read(stream, capture.samples.data(), capture.samples.size() * sizeof(float), &error);
    pa_simple_free(stream);
    if (result < 0) throw std::runtime_error("recording " + source + ": " + pa_strerror(error));
    return capture;
}

// Drain waits until the written samples have been played, so the call returns after playback; the
// stream is freed before any error is thrown.
void playSamples(const std::string& sink, std::span<const float> samples, int rate, int channels)
{
    pa_simple* stream = openStream(PA_STREAM_PLAYBACK, sink, rate, channels);
    int error = 0;
    int result = pa_simple_write(stream, samples.data(), samples.size_bytes(), &error);
    if (result >= 0) result = pa_simple_drain(stream, &error);
    pa_simple_free(stream);
    if (result < 0) throw std::runtime_error("playing into " + sink + ": " + pa_strerror(error));
}

TonePlayer::TonePlayer(std::string sink, double hz, double amplitude, int rate)
    : sink_(std::move(sink)), hz_(hz), amplitude_(amplitude), rate_(rate)
{
}

// Stop does nothing when the thread is not running, so calling it here after an explicit stop is
// harmless.
TonePlayer::~TonePlayer()
{
    stop();
}

void TonePlayer::start()
{
    if (thread_.joinable()) throw std::logic_error("TonePlayer already started");
    // 100 ms ahead: no underruns on a busy machine, and stop() takes effect soon.
    pa_simple* stream = openStream(PA_STREAM_PLAYBACK, sink_, rate_, 2, 100);
    running_ = true;
    thread_ = std::thread([this, stream] { run(stream); });
}

// Writes the same value to both channels in 10 ms chunks; the phase carries over between chunks,
// so the tone stays continuous, and is kept below 2π so it does not grow over long runs. A failed
// write ends playback without reporting it.
void TonePlayer::run(void* handle)
{
    auto* stream = static_cast<pa_simple*>(handle);
    std::vector<float> chunk(static_cast<std::size_t>(rate_ / 100 * 2));
    double phase = 0;
    // Phase advance per frame: 440 Hz at 48000 Hz gives about 0.0576 rad.
    const double step = 2.0 * std::numbers::pi * hz_ / rate_;
    while (running_) {
        for (std::size_t i = 0; i < chunk.size(); i += 2) {
            chunk[i] = chunk[i + 1] = static_cast<float>(amplitude_ * std::sin(phase));
            phase = std::fmod(phase + step, 2.0 * std::numbers::pi);
        }
        int error = 0;
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(float), &error) < 0) break;
    }
    pa_simple_free(stream);
}

void TonePlayer::stop()
{
    if (thread_.joinable()) {
        running_ = false;
        thread_.join();
    }
}

// The frame count is length * rate / 1000, so 250 ms at 48000 Hz gives 12000 frames; each frame
// holds the same value on every channel, starting at phase 0.
std::vector<float> sineTone(double hz, double amplitude, std::chrono::milliseconds length, int rate,
                            int channels)
{
    const auto frames = static_cast<std::size_t>(length.count() * rate / 1000);
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f) {
        const auto value = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate));
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(f * static_cast<std::size_t>(channels)),
                    channels, value);
    }
    return out;
}

// Returns 0 for an empty span; a sine of amplitude 1 gives about 0.707.
double rmsLevel(std::span<const float> samples)
{
    if (samples.empty()) return 0;
    double sum = 0;
    for (const float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double peakLevel(std::span<const float> samples)
{
    float peak = 0;
    for (const float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// An amplitude of 0.5 gives about -6.02, and 0 gives minus infinity.
double toDbfs(double amplitude)
{
    return 20.0 * std::log10(amplitude);
}

// Median of the RMS values of 10 ms blocks, so short clicks or gaps do not move it; a trailing
// partial block is dropped. Input shorter than one block falls back to the RMS of everything, and
// with an even block count, such as 100, the upper middle element (index 50) is returned.
double steadyRms(std::span<const float> mono, int rate)
{
    const auto block = static_cast<std::size_t>(std::max(1, rate / 100));
    std::vector<double> levels;
    for (std::size_t i = 0; i + block <= mono.size(); i += block)
        levels.push_back(rmsLevel(mono.subspan(i, block)));
    if (levels.empty()) return rmsLevel(mono);
    auto middle = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    return *middle;
}

// Returns 0 for fewer than 64 samples or pure silence. Otherwise it takes the largest power-of-two
// window, at most 131072, centred in the input and Hann-weighted, transforms it, picks the
// strongest bin at or above minHz, and refines it; 48000 samples at 48000 Hz give n = 32768,
// offset 7616 and bins of about 1.46 Hz.
double dominantFrequency(std::span<const float> mono, int rate, double minHz)
{
    if (mono.size() < 64 || peakLevel(mono) == 0) return 0;
    const std::size_t n = std::min<std::size_t>(largestPowerOfTwo(mono.size()), 1 << 17);
    const std::size_t offset = (mono.size() - n) / 2;
    std::vector<std::complex<double>> bins(n);
    for (std::size_t i = 0; i < n; ++i)
        bins[i] = mono[offset + i] * hann(i, n);
    fft(bins);
    const double binHz = static_cast<double>(rate) / static_cast<double>(n);
    const auto first = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(minHz / binHz)));
    std::size_t best = first;
    // Stopping at n / 2 - 2 keeps best + 1 within the positive-frequency half.
    for (std::size_t k = first; k < n / 2 - 1; ++k)
        if (std::abs(bins[k]) > std::abs(bins[best])) best = k;
    // Parabola through the log magnitudes of the peak and its neighbours.
    const double a = std::log(std::abs(bins[best - 1]) + 1e-300);
    const double b = std::log(std::abs(bins[best]) + 1e-300);
    const double c = std::log(std::abs(bins[best + 1]) + 1e-300);
    const double denominator = a - 2 * b + c;
    // A zero denominator, where the three log magnitudes lie on a straight line, means no shift.
    const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double>(best) + shift) * binHz;
}

// Goertzel filter at `hz` over the Hann-weighted input; `power` is the squared magnitude at that
// frequency, and 2 * sqrt(power) / windowSum scales it back, so a sine of amplitude A at exactly
// `hz` yields about A. Fewer than 2 samples return 0.
double toneAmplitude(std::span<const float> mono, int rate, double hz)
{
    const std::size_t n = mono.size();
    if (n < 2) return 0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double weight = hann(i, n);
        windowSum += weight;
        const double s0 = mono[i] * weight + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

// The span runs from the first to the last sample above the threshold, keeping quiet stretches
// between them, and is empty when nothing is louder than the threshold.
std::span<const float> audiblePart(std::span<const float> mono, float threshold)
{
    const auto loud = [threshold](float s) { return std::abs(s) > threshold; };
    const auto first = std::find_if(mono.begin(), mono.end(), loud);
    if (first == mono.end()) return {};
    // base() of the reverse iterator points one past the last loud sample, which makes the span
    // end after it.
    const auto last = std::find_if(mono.rbegin(), mono.rend(), loud).base();
    return {first, last};
}

// A new run starts when the next loud sample is more than gapFrames after the previous one; with
// 50 ms at 48000 Hz (2400 frames), loud samples at 0..999 and then at 5000 give the run [0, 1000)
// followed by a new run from 5000. Each run ends at its last loud sample.
std::vector<std::span<const float>> audibleRuns(std::span<const float> mono, int rate, float threshold,
                                                std::chrono::milliseconds minGap)
{
    const auto gapFrames = static_cast<std::size_t>(std::max<long long>(1, minGap.count() * rate / 1000));
    std::vector<std::span<const float>> runs;
    std::size_t start = 0, lastLoud = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (std::abs(mono[i]) <= threshold) continue;
        if (inRun && i - lastLoud > gapFrames) {
            runs.push_back(mono.subspan(start, lastLoud + 1 - start));
            inRun = false;
        }
        if (!inRun) {
            start = i;
            inRun = true;
        }
        lastLoud = i;
    }
    if (inRun) runs.push_back(mono.subspan(start, lastLoud + 1 - start));
    return runs;
}

// On ties the earlier run is kept, and the result is empty when nothing is loud.
std::span<const float> longestRun(std::span<const float> mono, int rate, float threshold)
{
    std::span<const float> best;
    for (const auto run : audibleRuns(mono, rate, threshold))
        if (run.size() > best.size()) best = run;
    return best;
}

namespace {

// Stop saves and restores only these variables; other variables the script prints are set but left
// in place.
const char* const kServerVariables[] = {"PULSE_SERVER",    "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH",
                                        "PULSE_COOKIE",    "PULSE_CLIENTCONFIG", "XDG_RUNTIME_DIR",
                                        "SDL_AUDIODRIVER", "WITH_PULSE_DIR"};

// Runs the fixture script with ARGS and returns what it printed; throws unless it exits with 0.
std::string runFixture(std::vector<std::string> args)
{
    const std::string script = std::string(SONAVO_TEST_FIXTURES_DIR) + "/with-pulse";
    args.insert(args.begin(), script);
    // The child's stdout goes into the pipe, and execv runs the script path with no PATH search;
    // exit code 127 when exec fails makes the parent throw.
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 once every writer has closed.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file, retrying after EINTR and stopping on any other error.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A nonzero exit or death by a signal throws, naming the script and its first argument, such
    // as "--start".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(script + " " + args[1] + " failed");
    return text;
}

// Undoes the shell quoting of printf %q for the plain paths with-pulse prints.
std::string unquote(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

} // namespace

PrivatePulseServer::PrivatePulseServer()
{
    // Passing this process's id lets the script stop the server after the process is gone, even if
    // stop never runs.
    const std::string text = runFixture({"--start", "--watch", std::to_string(getpid())});
    for (const char* name : kServerVariables) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::string prefix = "export ";
        const auto equals = line.find('=');
        // Only lines of the form "export NAME=VALUE" are applied; rfind at position 0 is a
        // starts-with test.
        if (line.rfind(prefix, 0) != 0 || equals == std::string::npos) continue;
        const std::string name = line.substr(prefix.size(), equals - prefix.size());
        const std::string value = unquote(line.substr(equals + 1));
        setenv(name.c_str(), value.c_str(), 1);
        if (name == "WITH_PULSE_DIR") dir_ = value;
    }
    if (dir_.empty()) throw std::runtime_error("with-pulse --start printed no WITH_PULSE_DIR");
}

PrivatePulseServer::~PrivatePulseServer()
{
    try {
        stop();
    } catch (const std::exception&) {
        // The watchdog stops the server once this process has gone.
    }
}

void PrivatePulseServer::stop()
{
    if (dir_.empty()) return;
    // Clearing dir_ first makes a second stop, including the one from the destructor, return at
    // once.
    const std::string dir = std::exchange(dir_, {});
    // Earlier values are restored and variables that were unset are removed before the server is
    // stopped.
    for (const auto& [name, value] : std::exchange(saved_, {})) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    runFixture({"--stop", dir});
}

} // namespace sonavo::testaudio
