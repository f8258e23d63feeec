// Cost of the mixer alone and of decoding plus mixing, per second of audio: two cross-fading MP3
// titles plus the microphone push stream with echo and reverb, rendered offline.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/channel.h"
#include "audio/engine/engine.h"

using namespace sonavo::audio::engine;

namespace {

// The mix block in frames. Every buffer holds kBlock × 2 floats.
constexpr int kBlock = 512;

// Discards sync events, so only the mixing is measured.
class NullSink final : public SyncSink
{
public:
    void post(const SyncEvent&) override {}
};

// Made once per name in the temp directory; a failure of ffmpeg returns an empty path.
std::string mp3(const std::string& name, double seconds, int hz)
{
    const auto dir = std::filesystem::temp_directory_path() / "sonavo-bench-audio";
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    if (!std::filesystem::exists(path)) {
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=" + std::to_string(hz) +
            ":sample_rate=44100:duration=" + std::to_string(seconds) +
            "\" -ac 2 -c:a libmp3lame -b:a 192k \"" + path.string() + "\"";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return path.string();
}

// Process CPU time (all threads: the decoders count too).
struct CpuClock
{
    double total = 0;
    timespec begin{};
    void start() { clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &begin); }
    void stop()
    {
        timespec end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        // Adds up across start/stop pairs. A negative nanosecond difference is balanced by the
        // seconds difference: going from 1.9 s to 2.1 s gives 1 - 0.8 = 0.2.
        total += static_cast<double>(end.tv_sec - begin.tv_sec) +
                 static_cast<double>(end.tv_nsec - begin.tv_nsec) * 1e-9;
    }
    double seconds() const { return total; }
};

void report(benchmark::State& state, double cpuSeconds, int audioSeconds)
{
    // For example, 0.6 s of CPU over 3 iterations of 60 s gives 0.6 / 180, which is 3.33 ms per
    // audio second or 0.33 % of a core.
    const double perAudioSecond = cpuSeconds / (static_cast<double>(state.iterations()) * audioSeconds);
    state.counters["cpu_ms_per_audio_s"] = perAudioSecond * 1000.0;
    state.counters["core_percent"] = perAudioSecond * 100.0;
}

void BM_MixerOnly(benchmark::State& state)
{
    CpuClock cpu;
    const int seconds = static_cast<int>(state.range(0));
    const int frames = seconds * kSampleRate;
    std::vector<float> source(static_cast<size_t>(kBlock) * 2, 0.3f);
    // Two file channels and one push channel.
    Channel a(1, ChannelKind::File, 1, kSampleRate), b(2, ChannelKind::File, 1, kSampleRate),
        mic(3, ChannelKind::Push, 1, kSampleRate);
    EchoEffect echo;
    ReverbEffect reverb;
    // Echo and reverb run only on the push channel, as they do for the microphone.
    mic.effects[0].store(&echo);
    mic.effects[1].store(&reverb);
    std::atomic<Channel*> slots[3];
    slots[0].store(&a);
    slots[1].store(&b);
    slots[2].store(&mic);
    std::vector<float> out(static_cast<size_t>(kBlock) * 2), scratch(static_cast<size_t>(kBlock) * 2);
    NullSink sink;
    MixOptions options;
    for (auto _ : state) {
        cpu.start();
        // Each iteration sets all three channels back to Playing and queues a first command on
        // each. It then queues on a and b a command spanning every frame.
        for (Channel* c : {&a, &b, &mic}) {
            c->state.store(static_cast<int>(PlayState::Playing));
            c->commands.push({0.0f, 0, false});
        }
        a.commands.push({1.0f, frames, false});
        b.commands.push({0.0f, frames, false});
        for (int done = 0; done < frames; done += kBlock) {
            // The rings are refilled with the constant source every block, so no channel runs dry.
            for (Channel* c : {&a, &b, &mic})
                c->ring.write(source.data(), kBlock);
            // The mix writes into out, which is cleared first.
            std::fill(out.begin(), out.end(), 0.0f);
            mixChannels(slots, 3, out.data(), scratch.data(), kBlock, sink, options);
            benchmark::DoNotOptimize(out.data());
        }
        cpu.stop();
    }
    report(state, cpu.seconds(), seconds);
}

void BM_DecodeAndMix(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    // The files are one second longer than the measured span.
    const std::string first = mp3("a.mp3", seconds + 1, 440), second = mp3("b.mp3", seconds + 1, 660);
    if (first.empty() || second.empty()) {
        state.SkipWithError("ffmpeg could not make the titles");
        return;
    }
    std::vector<float> out(static_cast<size_t>(kBlock) * 2), mic(static_cast<size_t>(kBlock) * 2, 0.1f);
    CpuClock cpu;
    for (auto _ : state) {
        cpu.start();
        // Building and initializing the engine falls inside the CPU time.
        Engine engine(std::make_unique<OfflineBackend>());
        engine.init(1);
        Handle a = engine.streamCreateFile(first, true);
        Handle push = engine.streamCreatePush();
        engine.channelSetFx(push, FxType::Echo, 0);
        engine.channelSetFx(push, FxType::Reverb, 0);
        engine.channelPlay(a, false);
        engine.channelPlay(push, false);
        const int frames = seconds * kSampleRate;
        Handle b = 0;
        for (int done = 0; done < frames; done += kBlock) {
            // The second title starts halfway through.
            if (!b && done >= frames / 2) {
                // The cross-fade: old title out to a pause, new title in.
                b = engine.streamCreateFile(second, true);
                engine.channelSetVolume(b, 0.0f);
                engine.channelPlay(b, false);
                engine.channelSlideVolume(b, 1.0f, 1500);
                engine.channelSlideVolume(a, kSlidePause, 1500);
            }
            engine.streamPutData(push, mic.data(), kBlock);
            engine.renderOffline(1, out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
        }
        // Only the last iteration's count is kept.
        state.counters["underruns"] = static_cast<double>(engine.stats().underruns);
        cpu.stop();
    }
    report(state, cpu.seconds(), seconds);
}

} // namespace

// One long run and one short run, where setup weighs more.
BENCHMARK(BM_MixerOnly)->Arg(60)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DecodeAndMix)->Arg(60)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
