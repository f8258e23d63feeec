// Through the private PulseAudio server (run inside tests/fixtures/with-pulse): the delay from Play to
// the first sound at the main sink's monitor and from a click at the microphone to the click at the
// main sink (manual time in milliseconds), and a steady run that counts underruns, gaps at the sink and
// how far the playing position falls behind the wall clock. SONAVO_BENCH_PLAY_SECONDS sets the length
// of the steady run (default 5; 600 for the ten-minute check).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "audio/engine/engine.h"
#include "audio/player.h"
#include "audio/soundcards.h"
#include "test_audio.h"

using namespace sonavo::audio;
namespace ta = sonavo::testaudio;

namespace {

int deviceNamed(const std::string& name, bool records)
{
    TSoundcards cards(nullptr, records);
    cards.LoadSoundcards(false);
    for (int i = 0; i < cards.Count(); ++i)
        if (cards.GetDevice(i).DeviceInfo.name == name) return cards.GetDevice(i).Device;
    return -1;
}

std::string toneFile()
{
    const auto path = std::filesystem::temp_directory_path() / "sonavo-bench-audio-tone.wav";
    if (!std::filesystem::exists(path)) {
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=440:duration=5\" "
            "-ac 2 -c:a pcm_s16le \"" +
            path.string() + "\"";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return path.string();
}

// A stereo MP3 of a steady tone: decoding costs what music costs.
std::string longToneMp3(int seconds)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("sonavo-bench-audio-" + std::to_string(seconds) + "s.mp3");
    if (!std::filesystem::exists(path)) {
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=440:duration=" +
            std::to_string(seconds + 5) + "\" -ac 2 -b:a 192k \"" + path.string() + "\"";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return path.string();
}

int playSeconds()
{
    const char* v = std::getenv("SONAVO_BENCH_PLAY_SECONDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 5;
}

long firstAudible(const std::vector<float>& mono, size_t from, float threshold = 0.01f)
{
    for (size_t i = from; i < mono.size(); ++i)
        if (std::abs(mono[i]) > threshold) return static_cast<long>(i);
    return -1;
}

void BM_PlayToFirstSound(benchmark::State& state)
{
    const int main = deviceNamed("Hauptausgabe", false);
    const std::string file = toneFile();
    if (main < 0 || file.empty()) {
        state.SkipWithError("needs the private PulseAudio server and ffmpeg");
        return;
    }
    TPlayer player;
    player.InitBassEngine(main, main, 0, 0, nullptr, nullptr, "");
    player.SetSlidemodus(false);
    for (auto _ : state) {
        ta::SourceRecorder rec(ta::monitorOf(ta::kMainSink), ta::kServerRate, 1);
        rec.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t at = rec.snapshot().samples.size();
        player.Play(PlayerEntry::file(file), false, true, 0, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto mono = rec.stop().samples;
        player.Stop(false, true);
        const long hit = firstAudible(mono, at);
        state.SetIterationTime(hit < 0 ? 1.0
                                       : static_cast<double>(hit - static_cast<long>(at)) / ta::kServerRate);
    }
}

void BM_MicrophoneToMain(benchmark::State& state)
{
    const int main = deviceNamed("Hauptausgabe", false);
    const int mic = deviceNamed("Mikrofon", true);
    if (main < 0 || mic < 0) {
        state.SkipWithError("needs the private PulseAudio server");
        return;
    }
    TPlayer player;
    player.InitBassEngine(main, main, mic, 0, nullptr, nullptr, "");
    if (!player.Microphone(true, 100)) {
        state.SkipWithError("the microphone does not start");
        return;
    }
    const auto click = ta::sineTone(2000, 0.8, std::chrono::milliseconds(5));
    std::vector<double> delays;
    int missed = 0;
    for (auto _ : state) {
        ta::SourceRecorder atMic(ta::kMicSource, ta::kServerRate, 1),
            atMain(ta::monitorOf(ta::kMainSink), ta::kServerRate, 1);
        atMic.start();
        atMain.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Both timelines at one instant; the click is found in each relative to it.
        const size_t micAt = atMic.snapshot().samples.size();
        const size_t mainAt = atMain.snapshot().samples.size();
        ta::playSamples(ta::kMicFeedSink, click, ta::kServerRate, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto m = atMic.stop().samples;
        const auto o = atMain.stop().samples;
        const long a = firstAudible(m, micAt, 0.1f), b = firstAudible(o, mainAt, 0.1f);
        if (a < 0 || b < 0) {
            ++missed; // counted apart: a lost click says nothing about the delay
            state.SetIterationTime(0.0);
            continue;
        }
        const double delay = (static_cast<double>(b - static_cast<long>(mainAt)) -
                              static_cast<double>(a - static_cast<long>(micAt))) /
                             ta::kServerRate;
        delays.push_back(std::max(delay, 0.0));
        state.SetIterationTime(delays.back());
    }
    std::sort(delays.begin(), delays.end());
    state.counters["missed"] = missed;
    if (!delays.empty()) {
        state.counters["median_ms"] = delays[delays.size() / 2] * 1000.0;
        state.counters["max_ms"] = delays.back() * 1000.0;
    }
    player.Microphone(false, 100);
}

// Plays a tone for playSeconds() and reports engine underruns, gaps heard at the sink monitor (a stall
// anywhere between the mixer and the sink), and the drift: wall clock minus the playing position, taken
// after the start-up delay. The position counts frames the mixer consumed, so a stalled output shows as
// drift while the engine counts no underrun.
void BM_SteadyPlay(benchmark::State& state)
{
    const int main = deviceNamed("Hauptausgabe", false);
    const int seconds = playSeconds();
    const std::string file = longToneMp3(seconds);
    if (main < 0 || file.empty()) {
        state.SkipWithError("needs the private PulseAudio server and ffmpeg");
        return;
    }
    auto& eng = engine::Engine::global();
    TPlayer player;
    player.InitBassEngine(main, main, 0, 0, nullptr, nullptr, "");
    player.SetSlidemodus(false);
    constexpr int kRecordRate = 8000; // enough for a 440 Hz tone, small for ten minutes
    for (auto _ : state) {
        ta::SourceRecorder rec(ta::monitorOf(ta::kMainSink), kRecordRate, 1);
        rec.start();
        const auto before = eng.stats();
        const auto started = std::chrono::steady_clock::now();
        player.Play(PlayerEntry::file(file), false, true, 0, false);
        double worstDrift = 0.0, firstDrift = -1.0;
        const auto end = started + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const double drift = wall - player.MainTime();
            if (firstDrift < 0.0) firstDrift = drift; // start-up: opening, decoding ahead, device latency
            worstDrift = std::max(worstDrift, drift - firstDrift);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double lastDrift = wall - player.MainTime() - firstDrift;
        player.Stop(false, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto mono = rec.stop().samples;
        const auto heard = ta::audiblePart(mono, 0.01f);
        const auto runs = ta::audibleRuns(heard, kRecordRate, 0.01f);
        double gapSeconds = 0.0;
        for (size_t i = 1; i < runs.size(); ++i)
            gapSeconds +=
                static_cast<double>(runs[i].data() - (runs[i - 1].data() + runs[i - 1].size())) / kRecordRate;
        state.SetIterationTime(wall);
        const auto after = eng.stats();
        state.counters["underruns"] = static_cast<double>(after.underruns - before.underruns);
        state.counters["underflows"] = static_cast<double>(after.outputUnderflows - before.outputUnderflows);
        state.counters["gaps"] = runs.empty() ? 0.0 : static_cast<double>(runs.size() - 1);
        state.counters["gap_ms"] = gapSeconds * 1000.0;
        state.counters["heard_s"] = static_cast<double>(heard.size()) / kRecordRate;
        state.counters["drift_ms"] = lastDrift * 1000.0;
        state.counters["worst_drift_ms"] = worstDrift * 1000.0;
    }
}

} // namespace

BENCHMARK(BM_PlayToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MicrophoneToMain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SteadyPlay)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
