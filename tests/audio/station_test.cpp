/*
 * Tests internet stations without a sound server: playlist parsing, opening a station from the
 * local station server, time limits for unreachable addresses, and how the player shows a station.
 * mp3Body encodes one 6 s tone once per process, and every server in this file serves it.
 * OfflineEngine opens device 1 of an offline backend, so renderOffline can pull samples directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "audio/engine/engine.h"
#include "audio/engine/url_playlist.h"
#include "audio/player.h"
#include "audio_fixtures.h"
#include "http_server.h"

using namespace sonavo::audio;
using namespace sonavo::audio::engine;
using namespace sonavo::audio::test;

namespace {

std::string mp3Body()
{
    // The static lambda runs only once; a failed encode is reported with EXPECT and leaves the
    // body empty.
    static std::string body = [] {
        auto path = tempDir("station") / "station.mp3";
        EXPECT_TRUE(ffmpegSine(path, 6.0, "-c:a libmp3lame -b:a 128k"));
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }();
    return body;
}

struct OfflineEngine
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(std::make_unique<OfflineBackend>());
    OfflineEngine() { EXPECT_TRUE(engine->init(1)); }
};

TEST(Station, PlaylistTextsNameTheirFirstStream)
{
    struct Case
    {
        const char* text;
        const char* want;
    };
    // The cases cover a byte-order mark, CRLF lines, a lowercase key with spaces, skipped non-HTTP
    // lines, and an FTP-only list or empty text, both of which give an empty string.
    const Case cases[] = {
        {"[playlist]\nFile1=http://a/1\nFile2=http://a/2\n", "http://a/1"},
        {"\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Radio\r\nhttps://b/stream\r\n", "https://b/stream"},
        {"[playlist]\nfile1 = HTTP://c/x \n", "HTTP://c/x"},
        {"#EXTM3U\n/local/file.mp3\nhttp://d/\n", "http://d/"},
        {"[playlist]\nFile1=ftp://nope\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstStreamInPlaylist(c.text), c.want) << c.text;
    EXPECT_TRUE(isStationPlaylistUrl("http://x/listen.PLS?sid=1"));
    EXPECT_TRUE(isStationPlaylistUrl("http://x/a.m3u"));
    EXPECT_FALSE(isStationPlaylistUrl("http://x/a.m3u8"));
    EXPECT_FALSE(isStationPlaylistUrl("http://x/stream"));
}

TEST(Station, PlsThroughRedirectPlaysWithIcyMetadata)
{
    StationServer server(mp3Body());
    OfflineEngine o;
    Handle h = o.engine->streamCreateUrl(server.url("/list.pls"));
    ASSERT_NE(h, 0u) << o.engine->lastErrorText();
    // A station has no length, so -1 is reported.
    EXPECT_EQ(o.engine->channelGetLength(h), -1);
    o.engine->channelPlay(h, false);
    // Two seconds of stereo: 44100·2 frames of two floats each.
    std::vector<float> out(44100 * 2 * 2);
    ASSERT_TRUE(o.engine->renderOffline(1, out.data(), 44100 * 2));
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_EQ(o.engine->channelStationName(h), "Testradio");
    // Stream titles can arrive after the first render; this polls up to 100 × 20 ms, about 2 s.
    for (int i = 0; i < 100 && o.engine->channelStreamTitle(h).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(o.engine->channelStreamTitle(h), "Testtitel");
    EXPECT_FALSE(o.engine->channelSetPosition(h, 0)); // a station cannot seek
}

TEST(Station, UnreachableStationsFailWithinTheTimeLimit)
{
    StationServer server(mp3Body());
    OfflineEngine o;
    // A path that hangs, a closed port and a missing path must each fail, returning handle 0,
    // within 8 s.
    for (const std::string& url :
         {server.url("/hang"), std::string("http://127.0.0.1:1/stream"), server.url("/nothing")}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(o.engine->streamCreateUrl(url), 0u) << url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << url;
    }
}

TEST(Station, PlayerAlwaysFadesStations)
{
    StationServer server(mp3Body());
    Engine engine(std::make_unique<OfflineBackend>());
    TPlayer player(engine);
    player.InitBassEngine(1, 1, 0, 0, nullptr, nullptr, "");
    // A direct MP3 address with no playlist: the player shows the given name marked as a station,
    // with no duration and no file name, and fades it.
    ASSERT_TRUE(player.PlayUrl(server.url("/station.mp3"), "Mein Sender", false, true));
    EXPECT_TRUE(player.SlideEligible(false));
    EXPECT_EQ(player.MainTitelString(), "Mein Sender (Radiosender)");
    EXPECT_EQ(player.MainDauer(), 0.0);
    EXPECT_EQ(player.MainFilename(), "");
    EXPECT_TRUE(engine.channelIsSliding(player.MainStream()));
}

} // namespace
