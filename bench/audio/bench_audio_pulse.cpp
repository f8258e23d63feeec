// Delays through the private PulseAudio server (run inside tests/fixtures/with-pulse): from Play to
// the first sound at the main sink's monitor, and from a click at the microphone to the click at the
// main sink. Reported as manual time in milliseconds.
#include <benchmark/benchmark.h>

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
        const double delay = (a < 0 || b < 0) ? 1.0
                                              : (static_cast<double>(b - static_cast<long>(mainAt)) -
                                                 static_cast<double>(a - static_cast<long>(micAt))) /
                                                    ta::kServerRate;
        state.SetIterationTime(std::max(delay, 0.0));
    }
    player.Microphone(false, 100);
}

} // namespace

BENCHMARK(BM_PlayToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MicrophoneToMain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
