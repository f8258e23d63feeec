/*
 * Tests the sound card list against an offline backend whose device lists each test sets directly.
 * They cover device numbering, the standard device, the choice of another output and change
 * reports, and also check the duration probe on generated files. Rig joins one backend, engine and
 * list, and records every message the list sends. A test sets the backend's devices and then calls
 * LoadSoundcards; with true, the load is compared to the previous one and a change is reported
 * once.
 */
#include <gtest/gtest.h>

#include "audio/duration_probe.h"
#include "audio/engine/decoder.h"
#include "audio/soundcards.h"
#include "audio_fixtures.h"

using namespace sonavo::audio;
using namespace sonavo::audio::engine;
using namespace sonavo::audio::test;

namespace {

struct Rig
{
    // The engine owns the backend, so this pointer stays valid as long as `engine` lives.
    OfflineBackend* backend;
    std::unique_ptr<Engine> engine;
    std::vector<std::pair<int, int>> messages;
    // Declared after `engine`, so it is destroyed first; the list holds a reference to the engine.
    std::unique_ptr<TSoundcards> cards;

    explicit Rig(bool records)
    {
        auto b = std::make_unique<OfflineBackend>();
        backend = b.get();
        engine = std::make_unique<Engine>(std::move(b));
        cards = std::make_unique<TSoundcards>(
            [this](unsigned msg, int w, int l) {
                // Every message must be WM_SOUNDCARDS; its two parameters are stored for the tests
                // to compare.
                EXPECT_EQ(msg, WM_SOUNDCARDS);
                messages.emplace_back(w, l);
            },
            records, *engine);
        // The Id is what a change handler receives; HandlerReplacesTheMessage expects 1 for a
        // playback list.
        cards->Id = records ? 2 : 1;
    }
};

// Playback devices count from 1, so index 0 holds device 1 and device 0 is not in the list. A load
// without change detection sends no message.
TEST(Soundcards, OnePlaybackDeviceIsNumberOne)
{
    Rig r(false);
    r.backend->setOutputs({{"Lautsprecher", true}});
    EXPECT_TRUE(r.cards->LoadSoundcards(false));
    ASSERT_EQ(r.cards->Count(), 1);
    EXPECT_EQ(r.cards->GetDevice(0).Device, 1);
    EXPECT_EQ(r.cards->GetDevice(0).DeviceInfo.name, "Lautsprecher");
    EXPECT_EQ(r.cards->GetStandardDevice(), 1);
    EXPECT_EQ(r.cards->GetIndexByDevice(1), 0);
    EXPECT_EQ(r.cards->GetIndexByDevice(0), -1);
    EXPECT_TRUE(r.messages.empty());
}

TEST(Soundcards, FirstOtherDevice)
{
    struct Case
    {
        std::vector<BackendDevice> devices;
        int device, other;
    };
    // With two outputs, each one gives the other. With three outputs, device 2 gives the first
    // other device, 1. A single device gives itself, and an empty list gives 0.
    const Case cases[] = {
        {{{"Hauptausgabe", true}, {"Kopfhörer", false}}, 1, 2},
        {{{"Hauptausgabe", true}, {"Kopfhörer", false}}, 2, 1},
        {{{"Kopfhörer", false}, {"Hauptausgabe", true}, {"HDMI", false}}, 2, 1},
        {{{"Lautsprecher", true}}, 1, 1},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        Rig r(false);
        r.backend->setOutputs(c.devices);
        r.cards->LoadSoundcards(false);
        EXPECT_EQ(r.cards->GetFirstOtherDevice(c.device), c.other) << c.devices.size() << " " << c.device;
    }
}

TEST(Soundcards, ChangesAreReportedOnce)
{
    struct Step
    {
        std::vector<BackendDevice> devices;
        bool changed;
        int standardIndex;
    };
    const Step steps[] = {
        {{{"A", true}}, true, 0},
        {{{"A", true}, {"B", false}}, true, 0},  // one more device
        {{{"A", true}, {"B", false}}, false, 0}, // nothing new
        {{{"A", false}, {"B", true}}, true, 1},  // the standard moved
        {{{"X", false}, {"Y", true}}, false, 1}, // renamed only: not reported
        {{{"A", true}, {"B", true}}, false, 1},  // two standards: the later wins, so nothing moved
        {{}, true, -1},                          // no devices at all
    };
    // One rig for all steps, so each load is compared with the one before.
    Rig r(false);
    size_t before = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        r.backend->setOutputs(steps[i].devices);
        const bool changed = r.cards->LoadSoundcards(true);
        EXPECT_EQ(changed, steps[i].changed) << i;
        EXPECT_EQ(r.cards->StandardDeviceIndex(), steps[i].standardIndex) << i;
        // Each reported change adds exactly one message; with no change the count stays the same.
        const size_t expected = before + (changed ? 1 : 0);
        ASSERT_EQ(r.messages.size(), expected) << i;
        if (changed) {
            EXPECT_EQ(r.messages.back(), std::make_pair(1, 1));
        }
        before = expected;
    }
    // After the empty step there is no standard index, and GetStandardDevice gives 0.
    EXPECT_EQ(r.cards->GetStandardDevice(), 0);
}

TEST(Soundcards, HandlerReplacesTheMessage)
{
    Rig r(false);
    int called = 0;
    // Once a handler is set, it receives the list's Id instead of a message being sent.
    r.cards->SetOnDeviceChanged([&](int id) {
        EXPECT_EQ(id, 1);
        ++called;
    });
    r.cards->LoadSoundcards(true);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(r.messages.empty());
}

// A recording device with no inputs is left out. Here that is the one the backend marks as
// standard, so no standard index is left, yet GetStandardDevice still gives 0, the first recording
// number.
TEST(Soundcards, RecordingDevicesCountFromZeroAndNeedAnInput)
{
    Rig r(true);
    BackendDevice silent{"Ohne Eingang", true};
    silent.inputs = 0;
    r.backend->setInputs({{"Mikrofon", false}, silent});
    r.cards->LoadSoundcards(false);
    ASSERT_EQ(r.cards->Count(), 1);
    EXPECT_EQ(r.cards->GetDevice(0).Device, 0);
    EXPECT_EQ(r.cards->GetDevice(0).RecordInputs, TRecordInputs{"Mikrofon"});
    EXPECT_EQ(r.cards->StandardDeviceIndex(), -1); // the standard device has no input
    EXPECT_EQ(r.cards->GetStandardDevice(), 0);
}

TEST(DurationProbe, MeasuresFilesAndFallsBack)
{
    const auto dir = tempDir("probe");
    // 44100·2 + 30000 = 118200 frames, which is 2.68 s at 44100 Hz.
    writeFloatWav(dir / "two.wav", constantFrames(44100 * 2 + 30000, 0.1f)); // 2.68 s
    ASSERT_TRUE(ffmpegSine(dir / "four.mp3", 4.2, "-c:a libmp3lame"));
    std::ofstream(dir / "noise.ogg") << "no sound in here";
    struct Case
    {
        std::string path;
        int want;
    };
    // GetBassDauer rounds to whole seconds: 2.68 gives 3 and 4.2 gives 4. An unreadable file, a
    // missing file or a directory returns the given fallback, -7.
    for (const Case& c : {Case{(dir / "two.wav").string(), 3}, Case{(dir / "four.mp3").string(), 4},
                          Case{(dir / "noise.ogg").string(), -7}, Case{(dir / "missing.wav").string(), -7},
                          Case{dir.string(), -7}})
        EXPECT_EQ(GetBassDauer(c.path, -7), c.want) << c.path;
    EXPECT_NEAR(probeDurationSeconds((dir / "two.wav").string()), 2.68, 0.001);
}

TEST(DurationProbe, WmaLengthIsTheDecodersLength)
{
    // WMA files are measured from their header: the length must be the one the opened decoder gives.
    const auto dir = tempDir("probe-wma");
    struct Case
    {
        std::string name;
        double seconds;
        std::string codec;
    };
    const std::vector<Case> cases{{"short.wma", 0.3, "-c:a wmav2"},
                                  {"half.wma", 1.5, "-c:a wmav2 -ac 1"},
                                  {"v1.wma", 2.49, "-c:a wmav1"},
                                  {"long.wma", 61.7, "-c:a wmav2 -ar 22050"},
                                  {"upper.WMA", 3.51, "-c:a wmav2 -b:a 32k"},
                                  {"asf.asf", 4.2, "-c:a wmav2"}};
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        ASSERT_TRUE(ffmpegSine(path, c.seconds, c.codec + " -f asf")) << c.name;
        Decoder decoder;
        std::string why;
        ASSERT_TRUE(decoder.open(path.string(), Decoder::Options{}, why)) << c.name << ": " << why;
        // Exact equality: the probe's length must be the decoder's frame count divided by the
        // engine's sample rate.
        EXPECT_EQ(probeDurationSeconds(path.string()), double(decoder.lengthFrames()) / kSampleRate)
            << c.name;
        EXPECT_NEAR(probeDurationSeconds(path.string()), c.seconds, 0.2) << c.name;
    }
    // Not ASF inside: the decoder decides; and an ASF file cut after its header has no length of its own.
    ASSERT_TRUE(ffmpegSine(dir / "mp3inside.wma", 2.0, "-c:a libmp3lame -f mp3"));
    EXPECT_NEAR(probeDurationSeconds((dir / "mp3inside.wma").string()), 2.0, 0.1);
    std::ofstream(dir / "noise.wma") << "no sound in here";
    // A file that cannot be read gives a negative length.
    EXPECT_LT(probeDurationSeconds((dir / "noise.wma").string()), 0);
}

} // namespace
