/*
 * Exercises TPlayer on an Engine whose offline backend has outputs "Hauptausgabe" (the default)
 * and "Kopfhörer", and an input "Mikrofon". Rig builds that stack, calls InitBassEngine with main
 * device 1 and headset device 2, and collects main and headset status callbacks under a mutex.
 * events() waits for pending syncs before reading them. Tests render each device by hand and check
 * crossfades, end notifications, position clamping, ducking, mute, failed plays, device changes,
 * pause fades, title texts and the microphone path. Fixture WAVs are written once per name and
 * shared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "audio/player.h"
#include "audio_fixtures.h"

using namespace sonavo::audio;
using namespace sonavo::audio::engine;
using namespace sonavo::audio::test;

namespace {

// 1.5 s * 44100 = 66150 frames.
constexpr int kSlideFrames = 66150; // 1500 ms

// An existing file is reused, so each name must always be used with the same frames.
std::string wav(const std::string& name, const std::vector<float>& frames)
{
    auto path = tempDir("player") / name;
    if (!std::filesystem::exists(path)) writeFloatWav(path, frames);
    return path.string();
}

struct Rig
{
    OfflineBackend* backend;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TPlayer> player;
    std::mutex mutex;
    std::vector<TPlayerStatus> mainEvents, headsetEvents;

    // failStart makes the backend refuse to start, for the tests of a missing sound system.
    explicit Rig(bool failStart = false)
    {
        auto b = std::make_unique<OfflineBackend>();
        b->setOutputs({{"Hauptausgabe", true}, {"Kopfhörer", false}});
        b->setInputs({{"Mikrofon", true}});
        b->setFailStart(failStart);
        backend = b.get();
        engine = std::make_unique<Engine>(std::move(b));
        // The player keeps a reference to *engine, so it is declared after engine and destroyed
        // before it.
        player = std::make_unique<TPlayer>(*engine);
        player->InitBassEngine(
            1, 2, 0, 0,
            [this](TPlayerStatus s) {
                // Callbacks may arrive off the test thread, hence the lock.
                std::lock_guard lock(mutex);
                mainEvents.push_back(s);
            },
            [this](TPlayerStatus s) {
                std::lock_guard lock(mutex);
                headsetEvents.push_back(s);
            },
            "");
    }

    // Renders `frames` stereo frames from the given device number (1 is main, 2 is the headset
    // here).
    std::vector<float> render(int device, int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(engine->renderOffline(device, out.data(), frames));
        return out;
    }

    // Waits for syncs first, so that statuses triggered by frames already rendered are in the
    // list.
    std::vector<TPlayerStatus> events()
    {
        engine->waitForSyncs();
        std::lock_guard lock(mutex);
        return mainEvents;
    }
};

// Ten seconds at 0.5; the static builds it once per test binary.
const std::string& fileA()
{
    static std::string p = wav("a.wav", constantFrames(44100 * 10, 0.5f));
    return p;
}
// Ten seconds at 0.25, so its mix with fileA can be told apart.
const std::string& fileB()
{
    static std::string p = wav("b.wav", constantFrames(44100 * 10, 0.25f));
    return p;
}

// The extension list has a fixed order (.mp3 first, .umx at index 12), its check ignores case, and
// the filter strings start with the expected groups. A second player built afterwards gets
// identical lists.
TEST(Player, InitBuildsExtensionsFilterAndLibraryMask)
{
    Rig r;
    const auto& ext = r.player->ValidExtensions();
    ASSERT_GE(ext.size(), 14u);
    EXPECT_EQ(ext[0], ".mp3");
    EXPECT_EQ(ext[12], ".umx");
    EXPECT_TRUE(r.player->IsValidExtension(".FLAC"));
    EXPECT_EQ(r.player->Filter().rfind("Alle Soundformate|*.mp3;*.ogg;*.wav;*.mp1;", 0), 0u);
    EXPECT_NE(r.player->Filter().find("|Standard-Soundformate (*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif)|"),
              std::string::npos);
    EXPECT_NE(r.player->Filter().find("|FLAC (*.flac;*.fla)|*.flac;*.fla"), std::string::npos);
    EXPECT_EQ(r.player->GenerateMedienBibStFilter().rfind("*.mp3;*.ogg;*.wav;*.mp1;*.mp2;*.aiff;", 0), 0u);
    // A second player takes the same lists.
    Rig second;
    EXPECT_EQ(second.player->Filter(), r.player->Filter());
    EXPECT_EQ(second.player->ValidExtensions(), ext);
}

TEST(Player, WithoutSoundSystemReportsTheVersionMessage)
{
    Rig r(true);
    EXPECT_EQ(r.player->VersionMessage(), kEngineVersionMessage);
    // With no sound system, Play returns false.
    EXPECT_FALSE(r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false));
}

// The first Play fades in from 0 over kSlideFrames, so frame 0 is 0.5 / 66150. The second Play
// turns the old stream into MainSlideStream, fading it toward pause while the new one fades in. At
// frame k with t = (k + 1) / 66150 the mix is 0.5 (1 - t) + 0.25 t; at k = 33074, t = 0.5 and the
// mix is 0.375.
TEST(Player, CrossFadesOldTitleToPauseAndNewTitleToTarget)
{
    Rig r;
    ASSERT_TRUE(r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false));
    auto in = r.render(1, kSlideFrames + 100);
    EXPECT_NEAR(in[0], 0.5f / kSlideFrames, 1e-6);
    EXPECT_NEAR(in[2 * (kSlideFrames + 50)], 0.5f, 1e-6);
    const Handle a = r.player->MainStream();
    ASSERT_TRUE(r.player->Play(PlayerEntry::file(fileB()), false, true, 0, false));
    EXPECT_EQ(r.player->MainSlideStream(), a);
    auto out = r.render(1, kSlideFrames + 1000);
    for (int k : {0, 1000, kSlideFrames / 2, kSlideFrames - 1}) {
        const float t = static_cast<float>(k + 1) / kSlideFrames;
        EXPECT_NEAR(out[2 * k], 0.5f * (1 - t) + 0.25f * t, 1e-4) << k;
    }
    EXPECT_NEAR(out[2 * (kSlideFrames + 500)], 0.25f, 1e-6);
    EXPECT_EQ(r.engine->channelIsActive(a), Active::Paused);
    // The statuses arrive in the order play, stop, play.
    EXPECT_EQ(r.events(), (std::vector<TPlayerStatus>{psPlay, psStop, psPlay}));
}

// For a 5 s file in slide mode, psEndFile arrives on the frame after 3 s, which is 2000 ms before
// the end, and the real end adds a third event.
TEST(Player, NearEndAndEndNotifications)
{
    Rig r;
    const auto path = wav("five.wav", constantFrames(44100 * 5, 0.1f));
    r.player->Play(PlayerEntry::file(path), false, true, 0, false);
    r.render(1, 44100 * 3);
    EXPECT_EQ(r.events().back(), psPlay);
    r.render(1, 1);
    EXPECT_EQ(r.events().back(), psEndFile); // 2000 ms before the end
    EXPECT_EQ(r.player->MainPlayerStatus(), psEndFile);
    r.render(1, 44100 * 2);
    EXPECT_EQ(r.events().size(), 3u); // psPlay, near end, end
    // Without slide mode only the real end is reported.
    r.player->SetSlidemodus(false);
    r.player->Play(PlayerEntry::file(path), false, true, 0, false);
    // Stops one frame short of 5 s, so the following 2-frame render crosses the end.
    r.render(1, 44100 * 5 - 1);
    const auto before = r.events().size();
    r.render(1, 2);
    EXPECT_EQ(r.events().size(), before + 1);
}

// A 3.4 s file (149940 frames) plays at full level at once, while a 3.6 s file (158760 frames)
// starts a fade-in, reaching 0.5 * 10 / 66150 at frame 9.
TEST(Player, TitlesUnderThreeAndAHalfSecondsNeverFade)
{
    struct Case
    {
        int frames;
        bool fades;
    };
    for (const Case& c : {Case{44100 * 34 / 10, false}, Case{44100 * 36 / 10, true}}) {
        Rig r;
        const auto path = wav("len" + std::to_string(c.frames) + ".wav", constantFrames(c.frames, 0.5f));
        r.player->Play(PlayerEntry::file(path), false, true, 0, false);
        EXPECT_EQ(r.player->SlideEligible(false), c.fades);
        auto out = r.render(1, 10);
        EXPECT_NEAR(out[2 * 9], c.fades ? 0.5f * 10 / kSlideFrames : 0.5f, 1e-5) << c.frames;
    }
}

TEST(Player, PositionWritesAreClamped)
{
    Rig r;
    r.player->Play(PlayerEntry::file(fileA()), false, false, 0, false);
    EXPECT_DOUBLE_EQ(r.player->MainDauer(), 10.0);
    struct Case
    {
        bool progress;
        double value;
        double wantTime;
    };
    for (const Case& c : {Case{false, 100.0, 10.0}, Case{false, -3, 0.0}, Case{false, 2.5, 2.5},
                          Case{true, 150.0, 9.99}, Case{true, -1, 0.0}, Case{true, 50, 5.0}}) {
        if (c.progress)
            r.player->SetMainProgress(c.value);
        else
            r.player->SetMainTime(c.value);
        EXPECT_NEAR(r.player->MainTime(), c.wantTime, 1e-4) << c.value;
        // Progress stays at or below 99.9 (plus rounding) after a progress write, and at or below
        // 100 after a time write.
        EXPECT_LE(r.player->MainProgress(), c.progress ? 99.9 + 1e-9 : 100.0);
    }
    // Stations and empty outputs read 0.
    EXPECT_EQ(r.player->HeadsetTime(), 0.0);
    EXPECT_EQ(r.player->HeadsetProgress(), 0.0);
}

// Each case gets a fresh Rig with slides off, so levels can be read at frame 199. With reduction
// 75 and the microphone flag set, 0.5 becomes 0.125. A headset on its own device is left alone;
// one that shares device 1 with the main output is ducked.
TEST(Player, DuckingAndMuteRules)
{
    struct Case
    {
        const char* name;
        double volume;
        float reduction;
        bool micFlag;
        bool headset;
        uint32_t headsetDevice;
        float want;
    };
    const Case cases[] = {
        {"ducked to a quarter", 100, 75, true, false, 2, 0.125f},
        {"no microphone", 100, 75, false, false, 2, 0.5f},
        {"volume 0 stays 0", 0, 75, true, false, 2, 0.0f},
        {"reduction 0", 100, 0, true, false, 2, 0.5f},
        {"headset on its own device", 100, 75, true, true, 2, 0.5f},
        {"headset sharing the main device", 100, 75, true, true, 1, 0.125f},
    };
    for (const auto& c : cases) {
        Rig r;
        r.player->SetSlidemodus(false);
        r.player->SetMainVolumeReduktionByMicrophone(c.reduction);
        // Device 2 is already the headset's, so only the shared-device case changes it.
        if (c.headset && c.headsetDevice != 2) r.player->SetHeadsetDevice(c.headsetDevice);
        // The main output needs a stream for the headset rule to matter.
        r.player->Play(PlayerEntry::file(fileA()), false, false, 0, false);
        if (c.headset)
            r.player->SetHeadsetVolume(c.volume);
        else
            r.player->SetMainVolume(c.volume);
        r.player->Play(PlayerEntry::file(fileA()), c.headset, true, 0, c.micFlag);
        auto out = r.render(c.headset ? static_cast<int>(c.headsetDevice) : 1, 200);
        EXPECT_NEAR(out[2 * 199], c.want, 1e-5) << c.name;
    }
    Rig r;
    r.player->SetSlidemodus(false);
    // With no main stream the request is ignored and MuteOn stays false.
    r.player->SetMuteOn(true); // no main stream: nothing changes
    EXPECT_FALSE(r.player->MuteOn());
    r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false);
    r.player->SetMuteOn(true);
    EXPECT_EQ(r.render(1, 200)[2 * 199], 0.0f);
    // Volume 50 halves the 0.5 source to 0.25 and clears mute.
    r.player->SetMainVolume(50); // a volume change switches mute off
    EXPECT_FALSE(r.player->MuteOn());
    EXPECT_NEAR(r.render(1, 200)[2 * 199], 0.25f, 1e-5);
}

// A failed Play leaves the previous stream in place but reports psErrFile, both as the status and
// as the last event. The path-string overload, PlayUrl with an empty URL, and a headset replay
// with nothing loaded all return false.
TEST(Player, FailedPlayKeepsTheOldStream)
{
    Rig r;
    r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false);
    const Handle a = r.player->MainStream();
    EXPECT_FALSE(r.player->Play(PlayerEntry::file(tempDir("player") / "missing.mp3"), false, true, 0, false));
    EXPECT_EQ(r.player->MainPlayerStatus(), psErrFile);
    EXPECT_EQ(r.player->MainStream(), a);
    EXPECT_EQ(r.events().back(), psErrFile);
    EXPECT_FALSE(r.player->Play((tempDir("player") / "missing.mp3").string(), false, true, 0));
    EXPECT_FALSE(r.player->PlayUrl("", "Name", false, true));
    EXPECT_FALSE(r.player->Play(true, true, 0)); // the headset has no record yet
}

// Switching output while paused reloads the stream on device 2 at the same time position, still
// paused and silent. Resume then plays full level, and 100 frames advance the time by 100 / 44100
// s.
TEST(Player, DeviceChangeWhilePausedReloadsAtTheSamePositionAndStaysPaused)
{
    Rig r;
    r.player->SetSlidemodus(false);
    r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false);
    r.render(1, 44100);
    r.player->Pause(false);
    const double at = r.player->MainTime();
    EXPECT_NEAR(at, 1.0, 1e-6);
    r.player->SetMainDevice(2);
    EXPECT_EQ(r.engine->channelGetDevice(r.player->MainStream()), 2);
    EXPECT_EQ(r.player->MainPlayerStatus(), psPause);
    EXPECT_NEAR(r.player->MainTime(), at, 1e-6);
    EXPECT_EQ(r.render(2, 100)[2 * 99], 0.0f);
    r.player->Resume(false);
    EXPECT_NEAR(r.render(2, 100)[2 * 99], 0.5f, 1e-6);
    EXPECT_NEAR(r.player->MainTime(), at + 100.0 / 44100, 1e-6);
}

// In slide mode, Pause fades out over kSlideFrames before the channel is Paused, and Resume fades
// in again from 0.
TEST(Player, PauseAndResumeFadeInSlideMode)
{
    Rig r;
    r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false);
    r.render(1, kSlideFrames);
    r.player->Pause(false);
    auto out = r.render(1, kSlideFrames + 10);
    EXPECT_EQ(out[2 * (kSlideFrames + 5)], 0.0f);
    EXPECT_EQ(r.engine->channelIsActive(r.player->MainStream()), Active::Paused);
    r.player->Resume(false);
    out = r.render(1, 10);
    EXPECT_NEAR(out[2 * 9], 0.5f * 10 / kSlideFrames, 1e-5);
    EXPECT_EQ(r.events(), (std::vector<TPlayerStatus>{psPlay, psPause, psPlay}));
}

// The text is "artist | title [album] [year]" with empty parts and year "0" left out. With only a
// year, the expected text is "a", the stem of a.wav.
TEST(Player, TitleTexts)
{
    struct Case
    {
        PlayerEntry entry;
        const char* want;
    };
    auto file = [](const char* artist, const char* title, const char* album, const char* year) {
        PlayerEntry e = PlayerEntry::file(fileA());
        e.artist = artist;
        e.title = title;
        e.album = album;
        e.year = year;
        return e;
    };
    const Case cases[] = {
        {file("Künstler", "Titel", "Album", "1999"), "Künstler | Titel [Album] [1999]"},
        {file("", "Titel", "", "0"), "Titel"},
        {file("", "", "Album", ""), "Album"},
        {file("", "", "", "2001"), "a"},
    };
    Rig r;
    r.player->SetSlidemodus(false);
    for (const auto& c : cases) {
        r.player->Play(c.entry, false, false, 0, false);
        EXPECT_EQ(r.player->MainTitelString(), c.want);
    }
    EXPECT_EQ(r.player->HeadsetTitelString(), "");
}

// Feeds the offline microphone like a sound card would, while the test runs.
struct MicFeeder
{
    OfflineBackend& backend;
    std::atomic<bool> quit{false};
    std::thread thread;
    // Its thread pushes a 441-frame block every 2 ms until quit is set; the destructor sets quit
    // and joins the thread.
    explicit MicFeeder(OfflineBackend& b, float value) : backend(b)
    {
        thread = std::thread([this, value] {
            std::vector<float> block(441 * 2, value);
            while (!quit.load()) {
                backend.feed("Mikrofon", block.data(), 441);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~MicFeeder()
    {
        quit.store(true);
        thread.join();
    }
};

// Turning the microphone on a second time builds a new stream and frees the first, leaving a
// single open input. The feeder stops at the closing brace while the microphone stays on. Music is
// then ducked to 0.125, and returns to 0.5 once the microphone is off and the input closed.
TEST(Player, MicrophoneOnTwiceBuildsOnePathAndDucksTheMusic)
{
    Rig r;
    r.player->SetSlidemodus(false);
    r.player->SetMicrophoneFxEcho(true);
    r.player->Play(PlayerEntry::file(fileA()), false, true, 0, false);
    {
        MicFeeder feeder(*r.backend, 0.0f);
        ASSERT_TRUE(r.player->Microphone(true, 100));
        const Handle first = TPlayer::MicrophoneStream();
        ASSERT_TRUE(r.player->Microphone(true, 100));
        EXPECT_TRUE(r.player->IsMicrophoneOn());
        EXPECT_NE(TPlayer::MicrophoneStream(), first);
        EXPECT_FALSE(r.engine->channelGetVolume(first).has_value()); // freed
        EXPECT_TRUE(r.backend->isInputOpen("Mikrofon"));
        EXPECT_DOUBLE_EQ(r.player->MicrophoneVolume(), 100.0);
    }
    auto out = r.render(1, 200);
    EXPECT_NEAR(out[2 * 199], 0.125f, 1e-5);
    r.player->SetMicrophoneFxEcho(false);
    ASSERT_TRUE(r.player->Microphone(false, 100));
    EXPECT_FALSE(r.player->IsMicrophoneOn());
    EXPECT_FALSE(r.backend->isInputOpen("Mikrofon"));
    out = r.render(1, 200);
    EXPECT_NEAR(out[2 * 199], 0.5f, 1e-5);
}

// With nothing feeding the input, switching on fails and leaves the input closed.
TEST(Player, SilentMicrophoneStaysOffWithFalse)
{
    Rig r;
    EXPECT_FALSE(r.player->Microphone(true, 100));
    EXPECT_FALSE(r.player->IsMicrophoneOn());
    EXPECT_FALSE(r.backend->isInputOpen("Mikrofon"));
}

} // namespace

namespace {

// The microphone volume is the path's: a change of recording device, a switch-on and a system
// without any recording device keep what the player was given.
TEST(Player, MicrophoneVolumeStaysWithThePath)
{
    // Volume 40 must survive device changes and, with no recording devices at all, must read back
    // as set. Switching on at 60 and then changing device while on keeps 60, and so does switching
    // off.
    for (const bool withDevices : {true, false}) {
        auto b = std::make_unique<OfflineBackend>();
        b->setOutputs({{"Hauptausgabe", true}});
        if (withDevices)
            b->setInputs({{"Mikrofon", true}, {"Zweites Mikrofon", false}});
        else
            b->setInputs({});
        OfflineBackend* backend = b.get();
        Engine engine(std::move(b));
        TPlayer player(engine);
        player.InitBassEngine(1, 1, 0, 0, nullptr, nullptr, "");
        player.SetMicrophoneVolume(40);
        EXPECT_NEAR(player.MicrophoneVolume(), 40.0, 0.01) << withDevices;
        if (!withDevices) continue;
        player.SetMicrophoneDevice(1);
        EXPECT_NEAR(player.MicrophoneVolume(), 40.0, 0.01);
        player.SetMicrophoneDevice(0);
        EXPECT_NEAR(player.MicrophoneVolume(), 40.0, 0.01);
        {
            std::atomic<bool> quit{false};
            std::thread feeder([&] {
                std::vector<float> block(441 * 2, 0.1f);
                while (!quit.load()) {
                    backend->feed("Mikrofon", block.data(), 441);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
            // Kept in a variable so that the assertion can wait until the feeder thread has been
            // joined.
            const bool on = player.Microphone(true, 60);
            // On another device while on: switched on again there at the same volume.
            player.SetMicrophoneDevice(1);
            quit.store(true);
            feeder.join();
            // Asserted only after join(), because an assertion that returned early would destroy a
            // joinable std::thread, which terminates the program.
            ASSERT_TRUE(on);
        }
        EXPECT_NEAR(player.MicrophoneVolume(), 60.0, 0.01);
        player.Microphone(false, 100);
        EXPECT_NEAR(player.MicrophoneVolume(), 60.0, 0.01);
    }
}

} // namespace
