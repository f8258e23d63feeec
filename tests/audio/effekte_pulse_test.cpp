// Sound effects through the real engine into the private PulseAudio server of tests/fixtures/with-pulse:
// an effect sounds on the chosen main output at the playlist volume, over the playing playlist.
#include <gtest/gtest.h>

#include <thread>

#include "audio/effekte.h"
#include "audio/player.h"
#include "audio/soundcards.h"
#include "audio_fixtures.h"
#include "test_audio.h"

using namespace sonavo::audio;
using namespace sonavo::audio::test;
namespace ta = sonavo::testaudio;
namespace fs = std::filesystem;

namespace {

int deviceNamed(const std::string& name)
{
    TSoundcards cards(nullptr, false);
    cards.LoadSoundcards(false);
    for (int i = 0; i < cards.Count(); ++i)
        if (cards.GetDevice(i).DeviceInfo.name == name) return cards.GetDevice(i).Device;
    return -1;
}

TEST(EffektePulse, AnEffectSoundsOnTheChosenOutputAtThePlaylistVolume)
{
    ASSERT_EQ(engine::Engine::global().version(), engine::kEngineVersion);
    // The chosen main output is the second sink, not the system's default one.
    const int chosen = deviceNamed("Kopfhörer");
    const int standard = deviceNamed("Hauptausgabe");
    ASSERT_GT(chosen, 0);
    ASSERT_GT(standard, 0);

    const fs::path folder = tempDir("effekte_pulse") / "Effekte";
    fs::create_directories(folder / "Töne");
    writeFloatWav(folder / "Töne" / "Pfeifen.wav", sineFrames(44100 * 6, 1000, 0.5f));
    writeFloatWav(folder / "Musik.wav", sineFrames(44100 * 20, 440, 0.5f));
    TEffekte effekte(folder.string() + "/");
    ASSERT_EQ(effekte.Count(), 1);

    // The playlist plays at volume 50 on the chosen output.
    TPlayer playlist;
    playlist.InitBassEngine(chosen, chosen, 0, 0, nullptr, nullptr, "");
    playlist.SetSlidemodus(false);
    playlist.SetMainVolume(50);
    ASSERT_TRUE(playlist.Play(PlayerEntry::file((folder / "Musik.wav").string()), false, true, 0, false));

    // The effects player starts on the standard output and is set up from the playlist's values.
    TPlayer effects;
    effects.InitBassEngine(standard, standard, 0, 0, nullptr, nullptr, "");
    SetUpEffectsPlayer(effects, {static_cast<uint32_t>(chosen), 50, 75.0f});
    ASSERT_TRUE(effekte.PlayRandom(effects, static_cast<uint32_t>(chosen), 50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    ta::SourceRecorder chosenRec(ta::monitorOf(ta::kHeadsetSink)), standardRec(ta::monitorOf(ta::kMainSink));
    chosenRec.start();
    standardRec.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto c = chosenRec.stop().mono();
    const auto s = standardRec.stop().mono();
    const auto run = ta::longestRun(c, ta::kServerRate);
    ASSERT_GT(run.size(), static_cast<size_t>(ta::kServerRate / 5));
    EXPECT_NEAR(ta::toneAmplitude(run, ta::kServerRate, 1000), 0.25, 0.03);
    EXPECT_NEAR(ta::toneAmplitude(run, ta::kServerRate, 440), 0.25, 0.03);
    EXPECT_LT(ta::toneAmplitude(s, ta::kServerRate, 1000), 0.01);

    // Stopping ends the effect; the playlist goes on.
    effects.Stop(false, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after =
        ta::recordSource(ta::monitorOf(ta::kHeadsetSink), std::chrono::milliseconds(500)).mono();
    const auto afterRun = ta::longestRun(after, ta::kServerRate);
    EXPECT_LT(ta::toneAmplitude(after, ta::kServerRate, 1000), 0.01);
    EXPECT_NEAR(ta::toneAmplitude(afterRun, ta::kServerRate, 440), 0.25, 0.03);
    playlist.Stop(false, true);
    effects.Stop(false, true);
}

} // namespace
