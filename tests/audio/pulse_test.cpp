// Through the real engine into the private PulseAudio server of tests/fixtures/with-pulse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio/player.h"
#include "audio/soundcards.h"
#include "audio_fixtures.h"
#include "http_server.h"
#include "test_audio.h"

using namespace sonavo::audio;
using namespace sonavo::audio::test;
namespace ta = sonavo::testaudio;

namespace {

// Loads a fresh playback list, or a recording list when `records` is set, with no change callback,
// and returns the engine device number of the entry with that name, or -1 if none has it.
// Recording devices count from zero, so SetUp accepts a microphone at 0 but needs outputs above 0.
int deviceNamed(const std::string& name, bool records = false)
{
    TSoundcards cards(nullptr, records);
    cards.LoadSoundcards(false);
    for (int i = 0; i < cards.Count(); ++i)
        if (cards.GetDevice(i).DeviceInfo.name == name) return cards.GetDevice(i).Device;
    return -1;
}

std::string toneFile(const std::string& name, double hz)
{
    auto path = tempDir("pulse") / name;
    // The file is written only once per name and reused after that, so a second call with the same
    // name but another `hz` gets the first tone.
    if (!std::filesystem::exists(path)) writeFloatWav(path, sineFrames(44100 * 20, hz, 0.5f));
    return path.string();
}

struct Pulse : ::testing::Test
{
    // Checked once for the whole suite: the global engine must report the version these tests
    // expect before any test builds a player on it.
    static void SetUpTestSuite() { ASSERT_EQ(engine::Engine::global().version(), engine::kEngineVersion); }

    // Each test gets the three named devices of the private server and a new player on them, with
    // slide mode switched off.
    void SetUp() override
    {
        main = deviceNamed("Hauptausgabe");
        headset = deviceNamed("Kopfhörer");
        mic = deviceNamed("Mikrofon", true);
        ASSERT_GT(main, 0);
        ASSERT_GT(headset, 0);
        ASSERT_GE(mic, 0);
        player = std::make_unique<TPlayer>();
        player->InitBassEngine(main, headset, mic, 0, nullptr, nullptr, "");
        player->SetSlidemodus(false);
    }

    // A single recording of the sink's monitor; unlike steadiestWindow it does not retry, so
    // callers use it where a dropout cannot change the result or longestRun follows.
    ta::Capture record(const char* sink, std::chrono::milliseconds length)
    {
        return ta::recordSource(ta::monitorOf(sink), length);
    }

    // These stay -1 until SetUp finds the devices, so a missing device fails the assertions there.
    int main = -1, headset = -1, mic = -1;
    std::unique_ptr<TPlayer> player;
};

TEST_F(Pulse, EachOutputReachesOnlyItsOwnSink)
{
    // The second argument of Play picks the output: false sends the 440 Hz tone to the main sink,
    // true sends the 880 Hz tone to the headset sink, as the checks below expect.
    ASSERT_TRUE(player->Play(PlayerEntry::file(toneFile("440.wav", 440)), false, true, 0, false));
    ASSERT_TRUE(player->Play(PlayerEntry::file(toneFile("880.wav", 880)), true, true, 0, false));
    // The 300 ms let both streams reach their sinks before recording starts, so the 800 ms windows
    // hold the steady tone.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ta::SourceRecorder mainRec(ta::monitorOf(ta::kMainSink)), headRec(ta::monitorOf(ta::kHeadsetSink));
    mainRec.start();
    headRec.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto m = mainRec.stop().mono();
    auto h = headRec.stop().mono();
    // Measured on the longest stretch without a dropout: a loaded machine may drop a few ms.
    EXPECT_NEAR(ta::toneAmplitude(ta::longestRun(m, ta::kServerRate), ta::kServerRate, 440), 0.5, 0.05);
    // The check for the other tone uses the whole recording, because a leak shows up whether or
    // not there was a dropout.
    EXPECT_LT(ta::toneAmplitude(m, ta::kServerRate, 880), 0.01);
    EXPECT_NEAR(ta::toneAmplitude(ta::longestRun(h, ta::kServerRate), ta::kServerRate, 880), 0.5, 0.05);
    EXPECT_LT(ta::toneAmplitude(h, ta::kServerRate, 440), 0.01);
    EXPECT_EQ(engine::Engine::global().stats().underruns, 0u);
}

// The steadiest of a few windows: on a loaded machine a window may catch a dropout of the server.
std::vector<float> steadiestWindow(const char* sink, std::chrono::milliseconds length)
{
    // Makes up to three recordings and keeps the longest unbroken run. It stops early once a run
    // covers more than 90% of its recording. For example, if a 500 ms recording holds N samples, a
    // run longer than 0.9·N ends the loop. If every attempt yields an empty run, the result is
    // empty.
    std::vector<float> best;
    for (int i = 0; i < 3; ++i) {
        auto m = ta::recordSource(ta::monitorOf(sink), length).mono();
        auto run = ta::longestRun(m, ta::kServerRate);
        if (run.size() > best.size()) best.assign(run.begin(), run.end());
        if (best.size() * 10 > m.size() * 9) break;
    }
    return best;
}

// The tone's amplitude in the best 100 ms of `mono`: a dropout or a splice elsewhere does not count.
double bestBlockAmplitude(const std::vector<float>& mono, double hz)
{
    // One block is 100 ms and the step is half a block, so windows overlap by half. At 48000 Hz
    // the blocks would start at 0, 2400, 4800 and so on. Input shorter than one block yields 0.
    const size_t block = ta::kServerRate / 10;
    double best = 0;
    for (size_t b = 0; b + block <= mono.size(); b += block / 2)
        best = std::max(
            best, ta::toneAmplitude(std::span<const float>(mono.data() + b, block), ta::kServerRate, hz));
    return best;
}

// With the microphone on, the music on the main sink should drop to a quarter of its level and the
// 1000 Hz voice should be added at 0.4. The headset sink must stay free of the voice.
TEST_F(Pulse, MicrophoneReachesTheMainSinkWithTheMusicLowered)
{
    ASSERT_TRUE(player->Play(PlayerEntry::file(toneFile("440.wav", 440)), false, true, 0, false));
    ta::TonePlayer voice(ta::kMicFeedSink, 1000, 0.4);
    voice.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto before = steadiestWindow(ta::kMainSink, std::chrono::milliseconds(500));
    ASSERT_TRUE(player->Microphone(true, 100));
    EXPECT_TRUE(player->IsMicrophoneOn());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto during = steadiestWindow(ta::kMainSink, std::chrono::milliseconds(500));
    ASSERT_TRUE(player->Microphone(false, 100));
    voice.stop();
    // The window must be longer than one 100 ms block, or bestBlockAmplitude would have nothing to
    // measure.
    ASSERT_GT(during.size(), static_cast<size_t>(ta::kServerRate / 10));
    const double music = ta::toneAmplitude(before, ta::kServerRate, 440);
    EXPECT_NEAR(music, 0.5, 0.05);
    EXPECT_LT(ta::toneAmplitude(before, ta::kServerRate, 1000), 0.01);
    // Taken as a ratio to the level before, so a small error in the music's own level does not
    // count twice.
    EXPECT_NEAR(ta::toneAmplitude(during, ta::kServerRate, 440) / music, 0.25, 0.03);
    // The voice is checked only in its best block, so a splice elsewhere in the window does not
    // lower it.
    EXPECT_NEAR(bestBlockAmplitude(during, 1000), 0.4, 0.06);
    // Nothing of the microphone goes to the headset sink.
    auto head = record(ta::kHeadsetSink, std::chrono::milliseconds(200)).mono();
    EXPECT_LT(ta::toneAmplitude(head, ta::kServerRate, 1000), 0.01);
}

// Start of the first 10 ms block at or after `from` whose peak exceeds `threshold`; -1 if none.
long onsetAfter(const std::vector<float>& m, long from, float threshold)
{
    // Blocks are 10 ms long. A negative `from` is clamped to 0, and a tail shorter than one block
    // is never checked.
    const long block = ta::kServerRate / 100;
    for (long b = std::max(from, 0L); b + block <= static_cast<long>(m.size()); b += block)
        if (ta::peakLevel(std::span<const float>(m.data() + b, static_cast<size_t>(block))) > threshold)
            return b;
    return -1;
}

TEST_F(Pulse, EchoAddsItsDelayedCopy)
{
    player->SetMicrophoneFxEcho(true);
    ASSERT_TRUE(player->Microphone(true, 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A dropout of the server between burst and echo moves the echo; on a loaded machine one of
    // three bursts is enough to see the engine's timing.
    double gap = 0, dry = 0, wet = 0;
    // The gap starts at 0, so the first attempt always runs. Later attempts run only while the gap
    // is more than 30 ms away from 0.5 s.
    for (int attempt = 0; attempt < 3 && std::abs(gap - 0.5) > 0.03; ++attempt) {
        ta::SourceRecorder rec(ta::monitorOf(ta::kMainSink));
        rec.start();
        ta::playSamples(ta::kMicFeedSink, ta::sineTone(1000, 0.5, std::chrono::milliseconds(100)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1400));
        auto m = rec.stop().mono();
        const long first = onsetAfter(m, 0, 0.05f);
        // The burst lasts 100 ms: anything from 300 ms on is the echo.
        const long second = first < 0 ? -1 : onsetAfter(m, first + ta::kServerRate * 3 / 10, 0.05f);
        // With no echo found, gap, dry and wet keep the values of the previous attempt, or 0 on
        // the first.
        if (second < 0) continue;
        gap = static_cast<double>(second - first) / ta::kServerRate;
        const size_t burst = ta::kServerRate / 10;
        dry = ta::peakLevel(std::span<const float>(m.data() + first, burst));
        wet = ta::peakLevel(std::span<const float>(m.data() + second, burst));
    }
    player->Microphone(false, 100);
    EXPECT_NEAR(gap, 0.5, 0.03);
    EXPECT_NEAR(dry, 0.25, 0.05); // half dry
    EXPECT_NEAR(wet, 0.25, 0.05); // half of the delayed copy
}

// A 5 s MP3 tone is served by the local station server and reached through its .pls playlist; the
// main sink must then carry 440 Hz.
TEST_F(Pulse, StationFromALocalServerPlays)
{
    auto path = tempDir("pulse") / "station.mp3";
    ASSERT_TRUE(ffmpegSine(path, 5.0, "-c:a libmp3lame"));
    std::ifstream f(path, std::ios::binary);
    std::stringstream body;
    body << f.rdbuf();
    StationServer server(body.str());
    ASSERT_TRUE(player->PlayUrl(server.url("/list.pls"), "Testsender", false, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto m = record(ta::kMainSink, std::chrono::milliseconds(600)).mono();
    EXPECT_NEAR(ta::dominantFrequency(ta::longestRun(m, ta::kServerRate), ta::kServerRate), 440, 2);
    player->Stop(false, true);
}

TEST(PulseDevices, AnAddedOrRemovedSinkIsSeenOnce)
{
    int messages = 0;
    // The callback only counts messages, and Id 1 marks this as the playback list.
    TSoundcards cards([&](unsigned, int, int) { ++messages; }, false);
    cards.Id = 1;
    cards.LoadSoundcards(false);
    const int before = cards.Count();
    // Reloads with change detection up to 100 times, 50 ms apart, so it waits about 5 s at most
    // until the count matches.
    auto poll = [&](int wantCount) {
        for (int i = 0; i < 100 && cards.Count() != wantCount; ++i) {
            cards.LoadSoundcards(true);
            if (cards.Count() != wantCount) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    std::string out;
    {
        // pactl prints the new module's index; the first line, up to 63 characters, is kept so the
        // sink can be unloaded below.
        FILE* p = popen("pactl load-module module-null-sink sink_name=sonavo_extra", "r");
        char buf[64] = {};
        if (p && fgets(buf, sizeof buf, p)) out = buf;
        if (p) pclose(p);
    }
    ASSERT_FALSE(out.empty());
    poll(before + 1);
    EXPECT_EQ(cards.Count(), before + 1);
    EXPECT_EQ(messages, 1);
    // A second reload with nothing new must not report again.
    cards.LoadSoundcards(true);
    EXPECT_EQ(messages, 1);
    ASSERT_EQ(std::system(("pactl unload-module " + out).c_str()), 0);
    poll(before);
    EXPECT_EQ(cards.Count(), before);
    EXPECT_EQ(messages, 2);
}

} // namespace
