// The sound server goes away while a title plays: time runs on as on the silent device, so that the
// title still ends and the player goes on instead of hanging. Owns its server (no with-pulse around it).
#include <gtest/gtest.h>

#include <thread>

#include "audio/engine/engine.h"
#include "audio_fixtures.h"
#include "test_audio.h"

using namespace sonavo::audio;
using namespace sonavo::audio::test;
namespace ta = sonavo::testaudio;
using namespace std::chrono_literals;

TEST(PulseLost, TimeRunsOnWhenTheServerGoes)
{
    ta::PrivatePulseServer server;
    engine::Engine e(engine::makeSdlBackend());
    ASSERT_EQ(e.version(), engine::kEngineVersion);
    int main = -1;
    for (int i = 1; e.deviceInfo(i); ++i)
        if (e.deviceInfo(i)->name == "Hauptausgabe") main = i;
    ASSERT_GT(main, 0);
    ASSERT_TRUE(e.init(main));
    const auto path = tempDir("pulse-lost") / "tone.wav";
    writeFloatWav(path, sineFrames(44100 * 20, 440, 0.5f));
    const engine::Handle h = e.streamCreateFile(path.string(), false);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(e.channelPlay(h, false));
    std::this_thread::sleep_for(500ms);
    EXPECT_GT(e.channelGetPosition(h), 0);

    server.stop();
    std::this_thread::sleep_for(300ms);
    const int64_t before = e.channelGetPosition(h);
    std::this_thread::sleep_for(1000ms);
    const double ran = e.channelBytes2Seconds(h, e.channelGetPosition(h) - before);
    EXPECT_GT(ran, 0.5) << "the position stood still after the server went";
    EXPECT_TRUE(e.streamFree(h));
    EXPECT_TRUE(e.freeDevice());
}
