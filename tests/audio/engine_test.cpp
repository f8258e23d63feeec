/*
 * Drives the audio engine against an offline backend, rendering set numbers of interleaved stereo
 * frames by hand and checking the samples, positions, sync callbacks and statistics that result.
 * OfflineEngine hands a backend to a new Engine and initialises device 1, so most tests start from
 * a ready engine. wavFile writes fixture frames into a temporary directory for opening as streams.
 * The tests cover device numbering, volume slides, seeking, sync callbacks, echo and reverb, push
 * streams under clock drift, many codecs produced by ffmpeg, tracker modules and plugin format
 * lists. Byte positions and lengths in these checks are written as frame counts times 4.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/engine/engine.h"
#include "audio_fixtures.h"

using namespace sonavo::audio::engine;
using namespace sonavo::audio::test;

namespace {

// Engine with device 1 initialised on an offline backend, rendered by hand through render().
struct OfflineEngine
{
    // Non-owning pointer into the backend the engine owns, kept so tests can still reach the
    // backend after the move.
    OfflineBackend* backend;
    std::unique_ptr<Engine> engine;

    OfflineEngine()
    {
        auto b = std::make_unique<OfflineBackend>();
        // Taken before std::move(b), which leaves b empty.
        backend = b.get();
        engine = std::make_unique<Engine>(std::move(b));
        // A failed EXPECT inside the constructor records the failure but still finishes building
        // the object.
        EXPECT_TRUE(engine->init(1));
    }

    // Renders `frames` stereo frames from device 1 into a buffer of frames * 2 floats, left then
    // right.
    std::vector<float> render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(engine->renderOffline(1, out.data(), frames));
        return out;
    }
};

// Writes the frames as a float WAV under the "engine" temp directory and returns the path string
// that streamCreateFile takes.
std::string wavFile(const std::string& name, const std::vector<float>& frames)
{
    auto path = tempDir("engine") / name;
    writeFloatWav(path, frames);
    return path.string();
}

// Device 0 is the engine's own "Kein Ton" entry, so backend output k is reported as device k + 1,
// while record devices keep the backend's numbering from 0. init(-1) picks the output flagged
// default, here "Zwei", so device 2; a second init fails with Error::Already; setDevice only
// accepts a device that was initialised.
TEST(Engine, DevicesAreNumberedLikeTheClassicInterface)
{
    auto b = std::make_unique<OfflineBackend>();
    b->setOutputs({{"Eins", false}, {"Zwei", true}});
    b->setInputs({{"Mik", true}});
    Engine e(std::move(b));
    EXPECT_EQ(e.version(), kEngineVersion);
    EXPECT_EQ(e.deviceInfo(0)->name, "Kein Ton");
    EXPECT_EQ(e.deviceInfo(1)->name, "Eins");
    EXPECT_TRUE(e.deviceInfo(2)->isDefault);
    EXPECT_FALSE(e.deviceInfo(3).has_value());
    EXPECT_EQ(e.recordDeviceInfo(0)->name, "Mik");
    EXPECT_FALSE(e.recordDeviceInfo(1).has_value());
    EXPECT_TRUE(e.init(-1));
    EXPECT_EQ(e.currentDevice(), 2);
    EXPECT_FALSE(e.init(2));
    EXPECT_EQ(e.lastError(), Error::Already);
    EXPECT_TRUE(e.setDevice(2));
    EXPECT_FALSE(e.setDevice(1));
    EXPECT_GT(e.info().minbuf, 0);
}

TEST(Engine, VersionIsZeroWhenTheSoundSystemCannotStart)
{
    auto b = std::make_unique<OfflineBackend>();
    b->setFailStart(true);
    Engine e(std::move(b));
    EXPECT_EQ(e.version(), 0u);
    EXPECT_FALSE(e.init(1));
}

// A 100 ms slide at 44100 Hz lasts 4410 frames, and frame k carries gain (k + 1) / 4410 capped at
// 1. For example k = 2204 gives 0.5 * 2205 / 4410 = 0.25, and from k = 4409 on the full 0.5 is
// heard.
TEST(Engine, PlaysTheFileFrameExactAndSlidesLinearly)
{
    OfflineEngine o;
    const auto src = constantFrames(44100, 0.5f);
    Handle h = o.engine->streamCreateFile(wavFile("const.wav", src), false);
    ASSERT_NE(h, 0u);
    // 44100 frames times 4 gives 176400.
    EXPECT_EQ(o.engine->channelGetLength(h), 44100 * 4);
    EXPECT_TRUE(o.engine->channelSetVolume(h, 0.0f));
    EXPECT_TRUE(o.engine->channelPlay(h, false));
    EXPECT_TRUE(o.engine->channelSlideVolume(h, 1.0f, 100)); // 4410 frames
    auto out = o.render(5000);
    for (int k : {0, 1, 2204, 4408, 4409, 4410, 4999}) {
        const float want = 0.5f * std::min(1.0f, static_cast<float>(k + 1) / 4410.0f);
        EXPECT_NEAR(out[2 * k], want, 1e-4) << k;
        EXPECT_NEAR(out[2 * k + 1], want, 1e-4) << k;
    }
    // All 5000 rendered frames advance the position: 20000.
    EXPECT_EQ(o.engine->channelGetPosition(h), 5000 * 4);
}

// Sliding to kSlidePause over 50 ms (2205 frames) from gain 1 gives frame k the gain 1 - (k + 1) /
// 2205. Frame 0 is 0.5 * 2204 / 2205, frame 2203 is 0.5 / 2205, and frame 2204 reaches 0, at which
// point the channel is paused. That silent last frame still counts toward the position, so the
// position is 100 + 2205 frames.
TEST(Engine, FadeOutThenPauseStopsAtTheLastFadedFrame)
{
    OfflineEngine o;
    Handle h = o.engine->streamCreateFile(wavFile("const2.wav", constantFrames(44100, 0.5f)), false);
    o.engine->channelPlay(h, false);
    o.render(100);
    o.engine->channelSlideVolume(h, kSlidePause, 50); // 2205 frames
    auto out = o.render(3000);
    EXPECT_NEAR(out[0], 0.5f * (1.0f - 1.0f / 2205.0f), 1e-4);
    EXPECT_NEAR(out[2 * 2203], 0.5f / 2205.0f, 1e-4);
    for (int k = 2204; k < 3000; ++k)
        ASSERT_EQ(out[2 * k], 0.0f) << k;
    EXPECT_EQ(o.engine->channelIsActive(h), Active::Paused);
    EXPECT_EQ(o.engine->channelGetPosition(h), (100 + 2205) * 4);
    // Resuming continues right after the faded frames.
    o.engine->channelSetVolume(h, 1.0f);
    o.engine->channelPlay(h, false);
    out = o.render(10);
    EXPECT_NEAR(out[0], 0.5f, 1e-6);
}

// A Position sync at byte 10000 * 4 does not fire once 10000 frames have been rendered, only on
// the render that passes that frame. Likewise the End sync stays silent after exactly 20000
// frames, with the channel still Playing, and fires on the next render. That render outputs
// silence and leaves the channel Stopped at 20000 frames.
TEST(Engine, SyncsFireAtTheirFrameAndAtTheEnd)
{
    OfflineEngine o;
    Handle h = o.engine->streamCreateFile(wavFile("ramp.wav", rampFrames(20000)), false);
    // Atomic counters, checked only after waitForSyncs, so that callbacks run outside the render
    // call are counted.
    std::atomic<int> pos{0}, end{0};
    ASSERT_NE(o.engine->channelSetSync(h, SyncType::Position, 10000 * 4, [&](uint32_t, Handle) { ++pos; }),
              0u);
    ASSERT_NE(o.engine->channelSetSync(h, SyncType::End, 0, [&](uint32_t, Handle) { ++end; }), 0u);
    o.engine->channelPlay(h, false);
    o.render(10000);
    o.engine->waitForSyncs();
    EXPECT_EQ(pos.load(), 0);
    o.render(1);
    o.engine->waitForSyncs();
    EXPECT_EQ(pos.load(), 1);
    o.render(9999);
    o.engine->waitForSyncs();
    EXPECT_EQ(end.load(), 0);
    EXPECT_EQ(o.engine->channelIsActive(h), Active::Playing);
    auto tail = o.render(100);
    o.engine->waitForSyncs();
    EXPECT_EQ(end.load(), 1);
    EXPECT_EQ(tail[0], 0.0f);
    EXPECT_EQ(o.engine->channelIsActive(h), Active::Stopped);
    EXPECT_EQ(o.engine->channelGetPosition(h), 20000 * 4);
    EXPECT_EQ(o.engine->stats().underruns, 0u);
}

// A sync removed before playback never fires, even when the render runs 1000 frames past the end.
TEST(Engine, RemovedSyncNeverFires)
{
    OfflineEngine o;
    Handle h = o.engine->streamCreateFile(wavFile("ramp2.wav", rampFrames(5000)), false);
    std::atomic<int> end{0};
    uint32_t s = o.engine->channelSetSync(h, SyncType::End, 0, [&](uint32_t, Handle) { ++end; });
    EXPECT_TRUE(o.engine->channelRemoveSync(h, s));
    o.engine->channelPlay(h, false);
    o.render(6000);
    o.engine->waitForSyncs();
    EXPECT_EQ(end.load(), 0);
}

// Seeking past the length (30001 frames for a 30000-frame file) fails with Error::Position, and a
// negative byte offset fails as well. For each target, the first rendered sample equals the
// source's left sample at that frame.
TEST(Engine, SeekIsFrameExactAndClamped)
{
    OfflineEngine o;
    const auto src = rampFrames(30000);
    Handle h = o.engine->streamCreateFile(wavFile("ramp3.wav", src), false);
    EXPECT_FALSE(o.engine->channelSetPosition(h, 30001 * 4));
    EXPECT_EQ(o.engine->lastError(), Error::Position);
    EXPECT_FALSE(o.engine->channelSetPosition(h, -4));
    for (int target : {12345, 0, 29999}) {
        ASSERT_TRUE(o.engine->channelSetPosition(h, target * 4));
        EXPECT_EQ(o.engine->channelGetPosition(h), target * 4);
        o.engine->channelPlay(h, false);
        auto out = o.render(1);
        EXPECT_EQ(out[0], src[2 * static_cast<size_t>(target)]) << target;
        // Paused again, so that each pass starts from a seek on a channel that is not playing.
        o.engine->channelPause(h);
    }
    // 1.5 s * 44100 = 66150 frames; the reverse conversion of 44100 * 4 bytes gives exactly 1 s.
    EXPECT_EQ(o.engine->channelSeconds2Bytes(h, 1.5), 66150 * 4);
    EXPECT_DOUBLE_EQ(o.engine->channelBytes2Seconds(h, 44100 * 4), 1.0);
}

// A one-frame impulse at full scale comes out as a 0.5 dry part. Echoes follow every 22050 frames
// (500 ms), each half the one before: 0.5, then 0.25. Frames between the echoes stay at 0.
TEST(Engine, EchoAddsItsDelayedCopy)
{
    OfflineEngine o;
    std::vector<float> impulse(50000 * 2, 0.0f);
    impulse[0] = impulse[1] = 1.0f;
    Handle h = o.engine->streamCreateFile(wavFile("impulse.wav", impulse), false);
    ASSERT_NE(o.engine->channelSetFx(h, FxType::Echo, 0), 0u);
    o.engine->channelPlay(h, false);
    auto out = o.render(50000);
    EXPECT_FLOAT_EQ(out[0], 0.5f);          // dry half
    EXPECT_FLOAT_EQ(out[2 * 22050], 0.5f);  // first echo after 500 ms
    EXPECT_FLOAT_EQ(out[2 * 44100], 0.25f); // fed back at 50 %
    EXPECT_FLOAT_EQ(out[2 * 30000], 0.0f);
}

TEST(Engine, ReverbAddsADecayingTailAndCanBeRemovedWhilePlaying)
{
    OfflineEngine o;
    std::vector<float> impulse(44100 * 2, 0.0f);
    impulse[0] = impulse[1] = 1.0f;
    Handle h = o.engine->streamCreateFile(wavFile("impulse2.wav", impulse), false);
    uint32_t fx = o.engine->channelSetFx(h, FxType::Reverb, 0);
    o.engine->channelPlay(h, false);
    auto out = o.render(44100);
    // Sum of squared left samples over frames [from, to).
    auto energy = [&](int from, int to) {
        double e = 0;
        for (int i = from; i < to; ++i)
            e += out[2 * i] * out[2 * i];
        return e;
    };
    // The early tail must hold real energy and must be at least ten times the energy measured
    // about 0.7 s later.
    EXPECT_GT(energy(1000, 5000), 1e-4);
    EXPECT_GT(energy(1000, 5000), 10 * energy(30000, 34000)); // decays over the reverb time
    EXPECT_TRUE(o.engine->channelRemoveFx(h, fx));
    // A second removal of the same effect handle returns false.
    EXPECT_FALSE(o.engine->channelRemoveFx(h, fx));
}

// Four 441-frame blocks are queued before play, and the first 441 frames rendered must equal the
// first block sample for sample.
TEST(Engine, PushStreamPlaysWhatIsPutAndKeepsItsDelayBounded)
{
    OfflineEngine o;
    Handle p = o.engine->streamCreatePush();
    ASSERT_NE(p, 0u);
    const auto block = rampFrames(441);
    for (int i = 0; i < 4; ++i)
        o.engine->streamPutData(p, block.data(), 441);
    o.engine->channelPlay(p, false);
    auto out = o.render(441);
    for (int k = 0; k < 441; ++k)
        ASSERT_EQ(out[2 * k], block[2 * static_cast<size_t>(k)]);
    // The recording clock runs 0.5 % fast for ten minutes: the buffer must not grow with it.
    size_t maxBuffered = 0;
    // Carries tenths of a frame so that fractional delivery rates add up exactly over many
    // iterations.
    int carry = 0;
    for (int i = 0; i < 60000; ++i) {
        // For example, 4432 gives n = 443 and leaves 2 over; the next 4434 gives 443 and leaves 4.
        // This averages 443.2 frames in per 441 out, which is 0.5 % fast. 60000 iterations of 441
        // frames make 26,460,000 frames, or ten minutes.
        carry += 4432; // 443.2 frames per 441 rendered
        const int n = carry / 10;
        carry %= 10;
        std::vector<float> in(static_cast<size_t>(n) * 2, 0.1f);
        o.engine->streamPutData(p, in.data(), n);
        o.render(441);
        maxBuffered =
            std::max<size_t>(maxBuffered, static_cast<size_t>(o.engine->channelGetDataAvailable(p) / 4));
    }
    // The bound works out to 4 * 441 + 882 + 1000 = 3646 frames.
    EXPECT_LT(maxBuffered, 4 * 441 + 882 + 1000u);
}

// A recording whose clock runs `ppm` millionths fast (or slow, below zero) against the output: it
// delivers 441-frame periods while the live output takes 128-frame pieces, for five minutes.
class PushDrift : public ::testing::TestWithParam<int>
{
};

// Two periods are queued before play. After that, a period is delivered whenever the simulated
// recording clock (`recorded`, which grows by 128 * ratio per piece) is at least one period ahead
// of what was delivered beyond the prefill. Any sample other than 0.25 counts as a gap or a
// glitch. Five minutes is 13,230,000 frames.
TEST_P(PushDrift, FillStaysInsideAWindowWithoutGaps)
{
    OfflineEngine o;
    Handle p = o.engine->streamCreatePush();
    ASSERT_NE(p, 0u);
    constexpr int kPeriod = 441, kPiece = 128;
    const std::vector<float> period(kPeriod * 2, 0.25f); // a steady level: a gap shows as zeros
    for (int i = 0; i < 2; ++i)
        o.engine->streamPutData(p, period.data(), kPeriod);
    o.engine->channelPlay(p, false);
    // For example, a parameter of 2000 ppm gives a ratio of 1.002.
    const double ratio = 1.0 + GetParam() * 1e-6;
    double recorded = 0.0;
    int64_t delivered = 2 * kPeriod, played = 0, maxBuffered = 0, minBuffered = INT64_MAX;
    int wrong = 0;
    const int64_t total = 5 * 60 * 44100;
    while (played < total) {
        recorded += kPiece * ratio;
        // Subtracting the two prefilled periods measures delivery against the recording clock
        // alone, so the prefill does not hold back the first deliveries.
        while (recorded - static_cast<double>(delivered - 2 * kPeriod) >= kPeriod) {
            o.engine->streamPutData(p, period.data(), kPeriod);
            delivered += kPeriod;
        }
        const auto out = o.render(kPiece);
        played += kPiece;
        for (float v : out)
            if (std::abs(v - 0.25f) > 1e-4f) ++wrong;
        const int64_t buffered = o.engine->channelGetDataAvailable(p) / 4;
        maxBuffered = std::max(maxBuffered, buffered);
        // The low-water mark is taken only after the first second, once the stream has settled.
        if (played > 44100) minBuffered = std::min(minBuffered, buffered);
    }
    const auto stats = o.engine->channelPushStats(p);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(stats->starved, 0u);
    // Bounded by a recording period plus the spare limit, whatever the drift.
    EXPECT_LE(maxBuffered, kPeriod + 441 + kPiece);
    EXPECT_GE(minBuffered, 0);
    // What was evened out is what the clocks drifted apart (within one splice of spare).
    const double drift = std::abs(GetParam()) * 1e-6 * total;
    // A fast recording (positive ppm) has to drop frames and a slow one has to insert them. At 0
    // ppm inserted is checked, against a drift of 0.
    const double evened = static_cast<double>(GetParam() > 0 ? stats->dropped : stats->inserted);
    EXPECT_NEAR(evened, drift, 2 * kPeriod);
}

// Runs both directions at two rates each, plus no drift at all.
INSTANTIATE_TEST_SUITE_P(Clocks, PushDrift, ::testing::Values(-2000, -100, 0, 100, 2000));

// A recording that stalled delivers its backlog at once: old sound is cut out at the next mixer call
// instead of staying as delay.
TEST(Engine, PushStreamCutsABacklogAtOnce)
{
    // 441 frames are queued and 128 played, leaving 313. Then 8820 frames arrive at once. After
    // the next 128-frame render, at most 441 frames may remain, the output must stay at a steady
    // 0.25, and more than 8000 frames must have been dropped.
    OfflineEngine o;
    Handle p = o.engine->streamCreatePush();
    ASSERT_NE(p, 0u);
    const std::vector<float> backlog(8820 * 2, 0.25f);
    o.engine->streamPutData(p, backlog.data(), 441);
    o.engine->channelPlay(p, false);
    o.render(128);
    o.engine->streamPutData(p, backlog.data(), 8820);
    const auto out = o.render(128);
    EXPECT_LE(o.engine->channelGetDataAvailable(p) / 4, 441);
    for (float v : out)
        ASSERT_NEAR(v, 0.25f, 1e-4f);
    EXPECT_GT(o.engine->channelPushStats(p)->dropped, 8000u);
}

// One codec case: the file extension, which is also the test name; extra ffmpeg arguments for
// encoding; and the seek tolerance in frames.
struct FormatCase
{
    const char* ext;
    const char* ffmpegArgs;
    int lag = 0; // containers with millisecond timestamps seek to within this many frames
};

class EngineFormats : public ::testing::TestWithParam<FormatCase>
{
};

// Encodes a 3 s sine with ffmpeg and checks that the length reads as 3 s within 0.1 s. It renders
// 2 s straight, then seeks to frame 44877 and renders 4096 frames. Those frames must match the
// straight read at some offset within ±lag, to within 5e-3. The peak check keeps a silent decode
// from passing.
TEST_P(EngineFormats, DecodesAndSeeksLikeAContinuousRead)
{
    const auto& fc = GetParam();
    auto path = tempDir("formats") / (std::string("sine.") + fc.ext);
    ASSERT_TRUE(ffmpegSine(path, 3.0, fc.ffmpegArgs)) << fc.ext;
    OfflineEngine o;
    // Only mp3 and mp2 are opened with prescan set.
    const bool prescan = std::string(fc.ext) == "mp3" || std::string(fc.ext) == "mp2";
    Handle h = o.engine->streamCreateFile(path.string(), prescan);
    ASSERT_NE(h, 0u) << fc.ext << " " << o.engine->lastErrorText();
    const double seconds = o.engine->channelBytes2Seconds(h, o.engine->channelGetLength(h));
    EXPECT_NEAR(seconds, 3.0, 0.1) << fc.ext;
    o.engine->channelPlay(h, false);
    auto all = o.render(44100 * 2);
    const int at = 44100 + 777;
    ASSERT_TRUE(o.engine->channelSetPosition(h, at * 4));
    auto part = o.render(4096);
    double best = 1e9, peak = 0;
    // Tries each offset within ±lag and keeps the smallest worst-case difference, so a container
    // that seeks a few frames early or late still passes.
    for (int lag = -fc.lag; lag <= fc.lag; ++lag) {
        double maxDiff = 0;
        for (int i = 0; i < 4096 * 2; ++i) {
            maxDiff = std::max<double>(maxDiff, std::abs(part[i] - all[2 * (at + lag) + i]));
            peak = std::max<double>(peak, std::abs(part[i]));
        }
        best = std::min(best, maxDiff);
    }
    EXPECT_GT(peak, 0.05) << fc.ext;
    EXPECT_LT(best, 5e-3) << fc.ext;
}

// Only wma gets a 64-frame seek tolerance; all other cases need an exact match at offset 0.
INSTANTIATE_TEST_SUITE_P(AllFormats, EngineFormats,
                         ::testing::Values(FormatCase{"mp3", "-c:a libmp3lame -b:a 128k"},
                                           FormatCase{"ogg", "-c:a libvorbis"}, FormatCase{"wav", ""},
                                           FormatCase{"mp2", "-c:a mp2"}, FormatCase{"aiff", ""},
                                           FormatCase{"flac", ""}, FormatCase{"m4a", "-c:a aac"},
                                           FormatCase{"wma", "-c:a wmav2", 64}, FormatCase{"wv", ""},
                                           FormatCase{"tta", ""}, FormatCase{"opus", "-c:a libopus"}),
                         [](const auto& param) { return std::string(param.param.ext); });

// A one-pattern ProTracker module: one looped square-wave sample, one note, 64 rows.
std::string writeModule(const std::filesystem::path& path)
{
    // 20-byte song name starting with "test", padded with zero bytes.
    std::string m(20, '\0');
    m.replace(0, 4, "test");
    // Sample headers: 31 headers of 30 bytes each, all zero except the first.
    for (int s = 0; s < 31; ++s) {
        std::string header(30, '\0');
        if (s == 0) {
            header[22] = 0;
            header[23] = 32; // length 32 words
            header[25] = 64; // volume
            header[29] = 32; // loop length 32 words
        }
        m += header;
    }
    m += static_cast<char>(1);   // song length
    m += static_cast<char>(127); // restart
    // Order table of 128 zero bytes, so every position plays pattern 0.
    m += std::string(128, '\0');
    m += "M.K.";
    // One pattern: 64 rows of 4 cells, 4 bytes per cell.
    std::string pattern(64 * 4 * 4, '\0');
    const int period = 428;
    // Period 428 is split into its upper four bits in byte 0 and its low byte in byte 1, and the
    // sample number goes into the upper nibble of byte 2.
    pattern[0] = static_cast<char>((period >> 8) & 0x0F);
    pattern[1] = static_cast<char>(period & 0xFF);
    pattern[2] = static_cast<char>(1 << 4); // sample 1
    m += pattern;
    // 64 signed bytes of sample data (32 words), half at +100 and half at -100, which form one
    // square-wave cycle that the loop repeats.
    for (int i = 0; i < 64; ++i)
        m += static_cast<char>(i < 32 ? 100 : -100);
    // Written as binary so that the zero bytes and negative samples reach the file unchanged.
    std::ofstream(path, std::ios::binary) << m;
    return path.string();
}

// The module must report a length of about 7.68 s and render audible sound in its first second.
TEST(Engine, TrackerModulesDecode)
{
    OfflineEngine o;
    const auto path = writeModule(tempDir("engine") / "tone.mod");
    Handle h = o.engine->musicLoad(path);
    ASSERT_NE(h, 0u) << o.engine->lastErrorText();
    EXPECT_NEAR(o.engine->channelBytes2Seconds(h, o.engine->channelGetLength(h)), 7.68, 0.2);
    o.engine->channelPlay(h, false);
    auto out = o.render(44100);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);
    // Only modules load this way.
    EXPECT_EQ(o.engine->musicLoad(wavFile("notmod.wav", constantFrames(100, 0.1f))), 0u);
}

// Passes if any plugin lists a format named "FLAC" whose extension list contains "*.flac".
TEST(Engine, ReportsFormatsLikePlugins)
{
    OfflineEngine o;
    auto plugins = o.engine->plugins();
    bool flac = false;
    for (auto& p : plugins)
        for (auto& f : p.formats)
            if (f.name == "FLAC" && f.extensions.find("*.flac") != std::string::npos) flac = true;
    EXPECT_TRUE(flac);
}

// Both a text file with an .mp3 name (opened with prescan) and a file that does not exist yield
// handle 0.
TEST(Engine, UnplayableFileFails)
{
    OfflineEngine o;
    auto path = tempDir("engine") / "garbage.mp3";
    std::ofstream(path) << "this is not sound";
    EXPECT_EQ(o.engine->streamCreateFile(path.string(), true), 0u);
    EXPECT_EQ(o.engine->streamCreateFile((tempDir("engine") / "missing.ogg").string(), false), 0u);
}

} // namespace
