// WMA (ASF header objects) and WAV readers on files built byte by byte.
#include "format_bytes.h"
#include "tags/tag_stream.h"
#include "tags/wma_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace sonavo::tags;
using namespace format_bytes;

namespace {

const std::string kHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kFileGuid("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
const std::string kStreamGuid("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const std::string kAudioGuid("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
const std::string kContentGuid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kExtendedGuid("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);

// Builds one header child object, whose size field counts the 16-byte GUID and the 8-byte size
// itself along with the body, so a 10-byte body is written with size 34.
std::string Object(const std::string& guid, const std::string& body)
{
    return guid + LE64(body.size() + 24) + body;
}

// The play duration is in 100 ns units and the preroll in milliseconds, with the other fields
// zero. The reader's Duration() is the play time less the preroll, in seconds.
std::string FileProperties(std::uint64_t playDuration100ns, std::uint64_t prerollMs, std::uint32_t maxBitrate)
{
    return Object(kFileGuid, zeros(16) + LE64(0) + LE64(0) + LE64(0) + LE64(playDuration100ns) + LE64(0) +
                                 LE64(prerollMs) + LE32(2) + LE32(0) + LE32(0) + LE32(maxBitrate));
}

// The type-specific length of 18 matches the wave-format block that follows: format, channels,
// rate, bytes per second, block align, bits and extra size (2+2+4+4+2+2+2 bytes).
std::string StreamProperties(unsigned channels, std::uint32_t rate, std::uint32_t bytesPerSecond)
{
    return Object(kStreamGuid, kAudioGuid + zeros(16) + LE64(0) + LE32(18) + LE32(0) + LE16(1) + LE32(0) +
                                   LE16(0x161) + LE16(channels) + LE32(rate) + LE32(bytesPerSecond) +
                                   LE16(0) + LE16(16) + LE16(0));
}

// Each length is the byte count of the UTF-16 text that follows. The third and fifth fields are
// left empty, so only title, author and description carry data.
std::string Content(const std::string& title, const std::string& author, const std::string& description)
{
    const std::string t = utf16(title), a = utf16(author), d = utf16(description);
    return Object(kContentGuid, LE16(unsigned(t.size())) + LE16(unsigned(a.size())) + LE16(0) +
                                    LE16(unsigned(d.size())) + LE16(0) + t + a + d);
}

// type is written as the value's 16-bit type field, and value holds bytes already encoded for it.
// The tests use 0 with UTF-16 text, 1 with raw bytes and 3 with a 32-bit little-endian number.
struct Descriptor
{
    std::string name;
    int type;
    std::string value;
};

// The body is a 16-bit count, then for each descriptor: name length, UTF-16 name, type, value
// length and value.
std::string Extended(const std::vector<Descriptor>& descriptors)
{
    std::string body = LE16(unsigned(descriptors.size()));
    for (const auto& d : descriptors) {
        const std::string name = utf16(d.name);
        body += LE16(unsigned(name.size())) + name + LE16(unsigned(d.type)) + LE16(unsigned(d.value.size())) +
                d.value;
    }
    return Object(kExtendedGuid, body);
}

// The header size is the children plus 30 bytes (GUID 16, size 8, count 4, two reserved bytes), so
// the filler bytes after it are outside the header but still count toward the file size. The first
// child therefore starts at offset 30, and the count sits at offsets 24 to 27.
std::string Asf(const std::vector<std::string>& objects, std::size_t dataBytes = 10000)
{
    std::string children;
    for (const auto& o : objects)
        children += o;
    return kHeaderGuid + LE64(children.size() + 30) + LE32(std::uint32_t(objects.size())) + "\x01\x02" +
           children + std::string(dataBytes, '\x33');
}

template <class T> TAudioError Read(T& f, const std::string& bytes)
{
    TMemoryStream s(bytes.data(), bytes.size());
    return f.ReadFromStream(s);
}

// "wm/year" in lower case is still read, the title loses its surrounding spaces, and the numeric
// WM/TrackNumber (7) wins over the text WM/Track (6). For the duration, 1234 s plus 3 s of play
// time minus a 3000 ms preroll gives 1234.
TEST(WMAfile, ReadsHeaderObjects)
{
    const std::string bytes =
        Asf({FileProperties(1234 * 10000000ull + 3000 * 10000ull, 3000, 128000),
             StreamProperties(2, 44100, 16000), Content("  Title  ", "Author", "Comment"),
             Extended({{"WM/AlbumTitle", 0, utf16("Album")},
                       {"wm/year", 0, utf16("2001")},
                       {"WM/Genre", 0, utf16("Rock")},
                       {"WM/Picture", 1, "\x01\x02\x03"},
                       {"WM/TrackNumber", 3, LE32(7)},
                       {"WM/Track", 0, utf16("6")}})});
    TWMAfile f;
    ASSERT_EQ(Read(f, bytes), FileErr_None);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Title(), "Title");
    EXPECT_EQ(f.Artist(), "Author");
    EXPECT_EQ(f.Comment(), "Comment");
    EXPECT_EQ(f.Album(), "Album");
    EXPECT_EQ(f.Year(), "2001");
    EXPECT_EQ(f.Genre(), "Rock");
    EXPECT_EQ(f.Track(), "7");
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.ChannelMode(), "Stereo");
    EXPECT_EQ(f.Samplerate(), 44100);
    EXPECT_EQ(f.Bitrate(), 128000);
    EXPECT_EQ(f.Duration(), 1234); // play time less the preroll
}

// With a play duration of 0, the duration is estimated from the whole file size at 8000 bit/s, so
// the 20000 filler bytes alone give 20 s. The padded upper-case name still counts as the track,
// and the 300-character title is cut to 250.
TEST(WMAfile, TrackFallbackTitleCutAndDurationEstimate)
{
    const std::string longTitle(300, 'x');
    const std::string bytes = Asf({FileProperties(0, 0, 8000), StreamProperties(6, 48000, 1000),
                                   Content(longTitle, "", ""), Extended({{" WM/TRACK ", 0, utf16("6")}})},
                                  20000);
    TWMAfile f;
    ASSERT_EQ(Read(f, bytes), FileErr_None);
    EXPECT_EQ(f.Track(), "6");
    EXPECT_EQ(f.Title(), std::string(250, 'x'));
    EXPECT_EQ(f.Channels(), 0); // only mono and stereo have a channel mode
    EXPECT_EQ(f.Duration(), std::int32_t(std::nearbyint(bytes.size() * 8 / 8000.0)));
}

// Every damaged input still returns FileErr_None. The first two bytes of the object count are set
// to 0xFFFF, yet the single object present is still read, so the title "T" survives. A first child
// of size 0 loses even that child's title. Offset 30+24+2 is the low byte of the first
// descriptor's name length, raised to 127 bytes, past the object's end. Cutting at 60 bytes ends
// inside the content object's length fields (30 header + 24 object head + 6).
TEST(WMAfile, ForeignAndDamagedHeaders)
{
    std::string hugeCount = Asf({Content("T", "A", "")});
    hugeCount[24] = '\xFF';
    hugeCount[25] = '\xFF';
    std::string zeroSize = Asf({Content("T", "A", ""), FileProperties(0, 0, 1)});
    zeroSize.replace(30 + 16, 8, LE64(0));
    std::string hugeDescriptor = Asf({Extended({{"WM/AlbumTitle", 0, utf16("Album")}})});
    hugeDescriptor[30 + 24 + 2] = '\x7F'; // name length beyond the object
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"not asf", "RIFF" + zeros(100), ""},
        {"empty", "", ""},
        {"count larger than the objects", hugeCount, "T"},
        {"object of size 0", zeroSize, ""},
        {"descriptor past the object", hugeDescriptor, ""},
        {"cut in the content description", Asf({Content("Title", "A", "")}, 0).substr(0, 60), ""},
    };
    for (const auto& c : cases) {
        TWMAfile f;
        EXPECT_EQ(Read(f, c.bytes), FileErr_None) << c.name;
        EXPECT_EQ(f.Title(), c.title) << c.name;
        EXPECT_EQ(f.Album(), "") << c.name;
    }
}

// Builds a RIFF file with 16-bit stereo PCM at 44100 Hz, byte rate 176400 and block align 4. Extra
// chunks can be placed before "fmt " and before "data", and the RIFF size equals the body size.
std::string Wav(const std::string& chunksBeforeFmt, const std::string& chunksBeforeData,
                std::uint32_t dataSize)
{
    const std::string fmt =
        "fmt " + LE32(16) + LE16(1) + LE16(2) + LE32(44100) + LE32(44100 * 4) + LE16(4) + LE16(16);
    const std::string body = "WAVE" + chunksBeforeFmt + fmt + chunksBeforeData + "data" + LE32(dataSize) +
                             std::string(dataSize, '\x01');
    return "RIFF" + LE32(std::uint32_t(body.size())) + body;
}

// The plain case has 3 s of data plus 7 bytes, which still gives 3. The LIST chunk of odd size 3
// must be skipped correctly whether or not a pad byte follows it. In the last case, data declared
// as 1 s is cut to half a second after the 44-byte header, and the expected duration is 0.
TEST(Twavfile, Chunks)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::int32_t duration;
    };
    const std::string odd = "LIST" + LE32(3) + "abc";
    const std::vector<Case> cases = {
        {"plain", Wav("", "", 44100 * 4 * 3 + 7), 3},
        {"odd chunk without pad byte", Wav(odd, odd, 44100 * 4 * 2), 2},
        {"odd chunk with pad byte", Wav(odd + zeros(1), odd + zeros(1), 44100 * 4 * 2), 2},
        {"data size beyond the file", Wav("", "", 44100 * 4).substr(0, 44 + 44100 * 2), 0},
    };
    for (const auto& c : cases) {
        Twavfile f;
        EXPECT_EQ(Read(f, c.bytes), FileErr_None) << c.name;
        EXPECT_TRUE(f.Valid()) << c.name;
        EXPECT_EQ(f.Bitrate(), 2 * 16 * 44100) << c.name;
        EXPECT_EQ(f.Samplerate(), 44100) << c.name;
        EXPECT_EQ(f.Channels(), 2) << c.name;
        EXPECT_EQ(f.Duration(), c.duration) << c.name;
        EXPECT_EQ(f.Title(), "") << c.name;
    }
    // A big-endian "RIFX" header is accepted as valid but yields no bitrate.
    Twavfile f;
    EXPECT_EQ(Read(f, "RIFX" + zeros(100)), FileErr_None);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Bitrate(), 0);
}

} // namespace
