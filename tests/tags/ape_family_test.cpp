// APEv2 tag and the audio headers of Monkey's Audio, WavPack, Musepack, OptimFROG and The True Audio, on
// files built byte by byte.
#include "format_bytes.h"
#include "tags/ape_family_files.h"
#include "tags/tag_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace sonavo::tags;
using namespace format_bytes;

namespace {

// One APEv2 item as the helpers below write it; a flags value of 2 marks the item as binary, which
// the tests use for data that the reader must not treat as text.
struct Item
{
    std::string key;
    std::string value;
    std::uint32_t flags = 0;
};

// Item layout: value length (LE32), flags (LE32), the key, a zero byte ending the key, then the
// value. For example {"Title", "x"} gives 4 + 4 + 5 + 1 + 1 = 15 bytes.
std::string ApeItem(const Item& i)
{
    return LE32(std::uint32_t(i.value.size())) + LE32(i.flags) + i.key + std::string(1, '\0') + i.value;
}

// The 32-byte header or footer: "APETAGEX", version, tag size, item count, flags and eight zero
// bytes. The top flag bit says the tag has a header, and 0x20000000 marks the block as the header
// itself.
std::string ApeHeaderOrFooter(std::uint32_t size, std::uint32_t count, bool header, bool withHeader)
{
    std::uint32_t flags = withHeader ? 0x80000000u : 0;
    if (header) flags |= 0x20000000u;
    return "APETAGEX" + LE32(2000) + LE32(size) + LE32(count) + LE32(flags) + zeros(8);
}

// Builds a whole tag: an optional header, the items, then the footer. Both header and footer carry
// the same size and count.
std::string ApeTag(const std::vector<Item>& items, bool withHeader = true)
{
    std::string body;
    for (const auto& i : items)
        body += ApeItem(i);
    // The size covers the items and the footer but not the header. For one item {"Title", "x"} it
    // is 15 + 32 = 47, and the whole tag with a header is 79 bytes.
    const auto size = std::uint32_t(body.size() + 32);
    const auto count = std::uint32_t(items.size());
    return (withHeader ? ApeHeaderOrFooter(size, count, true, true) : "") + body +
           ApeHeaderOrFooter(size, count, false, withHeader);
}

// An ID3v1 tag: "TAG", the title, then zero bytes up to its fixed 128 bytes.
std::string Id3v1(const std::string& title)
{
    std::string t = "TAG" + title;
    t.resize(128, '\0');
    return t;
}

// A Monkey's Audio header in the descriptor form. The descriptor declares itself 52 bytes long and
// the header 24. The header holds level, blocks per frame, blocks in the final frame, frame count,
// 16 bits, 2 channels and 44100 Hz.
std::string MonkeyNew(int version, std::uint32_t frames, std::uint32_t blocksPerFrame,
                      std::uint32_t finalBlocks, unsigned level = 2000)
{
    std::string descriptor = "MAC " + LE16(version) + LE16(0) + LE32(52) + LE32(24) + zeros(36);
    std::string header = LE16(level) + LE16(0) + LE32(blocksPerFrame) + LE32(finalBlocks) + LE32(frames) +
                         LE16(16) + LE16(2) + LE32(44100);
    return descriptor + header;
}

// A Monkey's Audio header in the older form: level and format flags follow the version directly,
// with 2 channels and 44100 Hz, then frame count and final-frame blocks. Blocks per frame are not
// stored here, so the reader must derive them.
std::string MonkeyOld(int version, unsigned level, unsigned flags, std::uint32_t frames,
                      std::uint32_t finalBlocks)
{
    return "MAC " + LE16(version) + LE16(level) + LE16(flags) + LE16(2) + LE32(44100) + LE32(0) + LE32(0) +
           LE32(frames) + LE32(finalBlocks);
}

// Wraps the bytes in a memory stream and returns the error code that the file object's
// ReadFromStream reports.
template <class T> TAudioError Read(T& f, const std::string& bytes)
{
    TMemoryStream s(bytes.data(), bytes.size());
    return f.ReadFromStream(s);
}

// Runs one tag through three layouts: alone at the end, before a trailing ID3v1 tag, and behind an
// ID3v2 tag in front of the audio header. Each layout must yield the same fields.
TEST(ApeTag, ItemsKeysAndIdv1)
{
    // "title" repeats "Title" in another case, so keys must match without regard to case. The two
    // items with flags 2 are binary: the comment and a cover whose value is a description, a zero
    // byte, and the image data.
    const std::string tag = ApeTag({{"Title", "First"},
                                    {"ARTIST", "Band \xC3\xBC"},
                                    {"title", "Second"},
                                    {"Comment", "\x01\x02", 2},
                                    {"Cover Art (Front)", std::string("front.jpg\0JPEGDATA", 18), 2},
                                    {"Year", "2001"}});
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"tag only", MonkeyNew(3990, 2, 73728, 100) + zeros(500) + tag},
        {"tag and ID3v1", MonkeyNew(3990, 2, 73728, 100) + zeros(500) + tag + Id3v1("Other")},
        {"ID3v2 in front", id3v2(64) + MonkeyNew(3990, 2, 73728, 100) + zeros(500) + tag},
    };
    for (const auto& c : cases) {
        TMonkeyFile f;
        ASSERT_EQ(Read(f, c.bytes), FileErr_None) << c.name;
        // "Title" comes first and "title" later, so the expected "Second" shows that the later
        // item replaces the earlier one.
        EXPECT_EQ(f.Title(), "Second") << c.name; // the later item wins
        EXPECT_EQ(f.Artist(), "Band \xC3\xBC") << c.name;
        EXPECT_EQ(f.Year(), "2001") << c.name;
        EXPECT_EQ(f.Comment(), "<Binary Data>") << c.name;
        EXPECT_TRUE(f.ContainsHeader()) << c.name;
        // The reported tag size includes the 32-byte header, because tag.size() counts it.
        EXPECT_EQ(f.Apev2TagSize(), tag.size()) << c.name;
        EXPECT_TRUE(f.Valid()) << c.name;
        std::vector<std::uint8_t> picture;
        std::string description;
        ASSERT_TRUE(f.GetPicture(apt_Front, picture, description)) << c.name;
        EXPECT_EQ(description, "front.jpg");
        EXPECT_EQ(std::string(picture.begin(), picture.end()), "JPEGDATA");
        // Asking for an arbitrary picture type also finds the front cover, since it is the only
        // picture key.
        ASSERT_TRUE(f.GetPicture(apt_Arbitrary, picture, description)) << c.name;
        EXPECT_EQ(f.GetAllPictureKeys(), std::vector<std::string>{"Cover Art (Front)"});
    }
    TMonkeyFile f;
    ASSERT_EQ(Read(f, cases[1].bytes), FileErr_None);
    EXPECT_TRUE(f.ID3v1Present());
    // With an ID3v1 tag after the APE tag, the combined size is the APE tag plus the 128 bytes of
    // ID3v1.
    EXPECT_EQ(f.CombinedTagSize(), std::int64_t(tag.size() + 128));
}

// The cases cover a zero byte at the end (dropped), two zero bytes in a row (no empty value in
// between), and a lone zero (empty text). They also cover a cut-off UTF-8 sequence after the
// separator, which comes back as the replacement character EF BF BD.
TEST(ApeTag, SeveralValuesOfOneItemAreJoined)
{
    // Taggers store a list ("Anna", "Ben") as values separated by a zero byte.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("Anna\0Ben", 8), "Anna / Ben"},
        {std::string("Anna\0Ben\0Cleo", 13), "Anna / Ben / Cleo"},
        {std::string("Anna\0", 5), "Anna"},
        {std::string("Anna\0\0Ben", 9), "Anna / Ben"},
        {std::string("\0", 1), ""},
        {std::string("\xC3\xBC\0\xC3", 4), "\xC3\xBC / \xEF\xBF\xBD"}, // still valid UTF-8
        {"Anna", "Anna"},
    };
    for (const auto& [value, text] : cases) {
        TMonkeyFile f;
        // A second text item with two values checks that joining applies to every text item, and
        // that it is reached through a lowercase key.
        const std::string tag = ApeTag({{"Artist", value}, {"Genre", std::string("Rock\0Pop", 8)}});
        ASSERT_EQ(Read(f, MonkeyNew(3990, 2, 73728, 100) + zeros(100) + tag), FileErr_None);
        EXPECT_EQ(f.Artist(), text);
        EXPECT_EQ(f.GetValueByKey("genre"), "Rock / Pop");
        // Binary items keep their bytes.
        EXPECT_EQ(f.Apev2TagSize(), tag.size());
    }
    TMonkeyFile f;
    const std::string picture("a\0b\0c", 5);
    // A binary item made of "a", "b" and "c" with zero bytes between them. Read back by key, its
    // bytes must come out unchanged, with no joining.
    ASSERT_EQ(Read(f, MonkeyNew(3990, 2, 73728, 100) + ApeTag({{"Cover Art (Back)", picture, 2}})),
              FileErr_None);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(f.GetBinaryDataByKey("Cover Art (Back)", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), picture);
}

// Every damaged tag must be reported with its own error code and leave no title. A tag that lost
// only its header, or never had one, must still be read through its footer.
TEST(ApeTag, MissingAndDamagedTags)
{
    const std::string audio = MonkeyNew(3990, 2, 73728, 100) + zeros(200);
    // The second key holds a control byte (0x01), which the reader must reject as an invalid key.
    std::string badKey = ApeTag({{"Title", "x"}, {std::string("Ti\x01le"), "y"}});
    std::string tooMany = ApeTag({{"Title", "x"}});
    // The footer is the last 32 bytes and its count starts 16 bytes in, so this byte is the footer
    // count's low byte. It claims 9 items where only 1 is stored.
    tooMany[tooMany.size() - 16] = 9; // footer item count
    std::string hugeValue = ApeTag({{"Title", "x"}});
    // The first item starts right after the 32-byte header. Byte 35 is the high byte of its value
    // length, which turns 1 into 0x7F000001, far past the tag.
    hugeValue[32 + 3] = '\x7F'; // first item's value size
    // A 300-byte key runs past where the reader looks for the zero byte that ends a key.
    std::string noZero = ApeTag({{std::string(300, 'K'), "x"}});
    std::string hugeSize = ApeTag({{"Title", "x"}}, false);
    // With no header, the footer's size field starts 20 bytes before the end. Setting its low byte
    // to 0x7F changes the size from 47 to 127.
    hugeSize[hugeSize.size() - 20] = '\x7F'; // footer tag size
    std::string lostHeader = ApeTag({{"Title", "x"}});
    // Only the first byte of "APETAGEX" in the header changes, so the header is no longer
    // recognized.
    lostHeader[0] = 'X'; // header gone: the footer alone tells where the items are
    struct Case
    {
        const char* name;
        std::string bytes;
        TAudioError error;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"no tag", audio, ApeErr_NoTag, ""},
        {"ID3v1 only", audio + Id3v1("Old"), ApeErr_NoTag, ""},
        {"invalid key", audio + badKey, ApeErr_InvalidTag, ""},
        {"count too large", audio + tooMany, ApeErr_InvalidTag, ""},
        {"value past the tag", audio + hugeValue, ApeErr_InvalidTag, ""},
        {"key without end", audio + noZero, ApeErr_InvalidTag, ""},
        {"tag larger than the file", audio + hugeSize, ApeErr_InvalidTag, ""},
        {"header lost", audio + lostHeader, FileErr_None, "x"},
        {"footer only", audio + ApeTag({{"Title", "x"}}, false), FileErr_None, "x"},
    };
    for (const auto& c : cases) {
        TMonkeyFile f;
        EXPECT_EQ(Read(f, c.bytes), c.error) << c.name;
        EXPECT_EQ(f.Title(), c.title) << c.name;
        // All nine cases share the same valid audio header in front of the tag.
        EXPECT_TRUE(f.Valid()) << c.name; // the audio header is read whatever the tag is
    }
}

// Expected sample counts follow (frames − 1) × blocks per frame + final blocks. The blocks per
// frame come from version and level: 73728 for the descriptor form, 294912 for 3.97, 73728 for
// 3.90 and for 3.80 at level 4000, and 9216 for 3.80 at level 3000.
TEST(MonkeyFile, HeadersAndTexts)
{
    struct Case
    {
        const char* name;
        std::string header;
        const char* version;
        const char* compression;
        std::int64_t samples;
        int bits;
    };
    // Old-form flags of 8 mean 24 bits and 1 means 8 bits; otherwise the width is 16. A level
    // outside the named ones is shown as its number, as 2500 is.
    const std::vector<Case> cases = {
        {"3.99", MonkeyNew(3990, 3, 73728, 1000), "3.99", "Normal", 2 * 73728 + 1000, 16},
        {"4.06", MonkeyNew(4060, 3, 73728, 1000, 5000), "4.6", "Insane", 2 * 73728 + 1000, 16},
        {"odd level", MonkeyNew(4060, 1, 73728, 1000, 2500), "4.6", "2500", 1000, 16},
        {"old 3.97", MonkeyOld(3970, 2000, 0, 2, 10), "3.97", "Normal", 294912 + 10, 16},
        {"old 3.90 24-bit", MonkeyOld(3900, 2000, 8, 2, 10), "3.90", "Normal", 73728 + 10, 24},
        {"old 3.80 extra high", MonkeyOld(3800, 4000, 1, 2, 10), "3.80", "Extra High", 73728 + 10, 8},
        {"old 3.80 high", MonkeyOld(3800, 3000, 0, 2, 10), "3.80", "High", 9216 + 10, 16},
    };
    for (const auto& c : cases) {
        TMonkeyFile f;
        const std::string bytes = c.header + zeros(1000);
        EXPECT_EQ(Read(f, bytes), ApeErr_NoTag) << c.name;
        EXPECT_EQ(f.VersionString(), c.version) << c.name;
        EXPECT_EQ(f.CompressionModeString(), c.compression) << c.name;
        EXPECT_EQ(f.Samples(), c.samples) << c.name;
        EXPECT_EQ(f.Bits(), c.bits) << c.name;
        // Duration is rounded to whole seconds. For example, 2 × 73728 + 1000 = 148456 samples at
        // 44100 Hz give 3.37 s, which rounds to 3.
        EXPECT_EQ(f.Duration(), std::int32_t(std::nearbyint(double(c.samples) / 44100))) << c.name;
        // Bitrate spans the whole file: the 1076 bytes of the 3.99 case over its 3.37 s give about
        // 2557.
        EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint(bytes.size() * 8.0 * 44100 / double(c.samples))))
            << c.name;
    }
    // Zero frames make the header invalid, and the duration stays 0 rather than coming from a
    // negative sample count.
    TMonkeyFile f;
    EXPECT_EQ(Read(f, MonkeyNew(3990, 0, 73728, 0)), ApeErr_NoTag);
    EXPECT_FALSE(f.Valid());
    EXPECT_EQ(f.Duration(), 0);
}

// A WavPack 4 block header: the size field counts everything after its first 8 bytes (24 +
// sub-blocks), then the version, two zero bytes, total samples, block index 0, samples in the
// block, flags and a zero checksum.
std::string WavPack4(std::uint32_t samples, std::uint32_t flags, const std::string& subBlocks)
{
    return "wvpk" + LE32(std::uint32_t(24 + subBlocks.size())) + LE16(0x407) + zeros(2) + LE32(samples) +
           LE32(0) + LE32(samples) + LE32(flags) + LE32(0) + subBlocks;
}

// A sub-block with id 2 that holds COUNT decorrelation terms. Its length is stored in 16-bit
// words, and odd counts set 0x40 and get one pad byte. For example, 5 terms become 0x42, 3, five
// term bytes and a zero.
std::string DecorrTerms(int count)
{
    std::string s;
    s += char(0x02 | (count & 1 ? 0x40 : 0));
    s += char((count + 1) / 2);
    return s + std::string(std::size_t(count), '\x11') + (count & 1 ? std::string(1, '\0') : "");
}

// The flags' low two bits give the sample width (0, 1, 2 mean 8, 16, 24 bits), 4 means mono and 8
// hybrid, and the bits from 23 up hold the rate index. The expected mode names follow the number
// of decorrelation terms in each case.
TEST(WavPackFile, Version4)
{
    struct Case
    {
        std::uint32_t flags;
        std::string subBlocks;
        int rate, channels, bits;
        const char* encoder;
    };
    const std::vector<Case> cases = {
        {1 | (9u << 23), DecorrTerms(5), 44100, 2, 16, "lossless (normal)"},
        {1 | 4 | (10u << 23), DecorrTerms(2), 48000, 1, 16, "lossless (fast)"},
        {2 | 8 | (14u << 23), DecorrTerms(16), 192000, 2, 24, "hybrid lossy (high)"},
        {1 | (15u << 23), DecorrTerms(1), 44100, 2, 16, "lossless (very fast)"},
        {0 | (3u << 23), "", 11025, 2, 8, "lossless"},
    };
    for (const auto& c : cases) {
        TWavPackFile f;
        // The stream holds ten seconds of samples at every rate, so each case expects a duration
        // of 10.
        const std::string bytes = WavPack4(std::uint32_t(c.rate) * 10, c.flags, c.subBlocks) + zeros(1000);
        EXPECT_EQ(Read(f, bytes + ApeTag({{"Title", "wv"}})), FileErr_None);
        EXPECT_TRUE(f.Valid());
        EXPECT_EQ(f.Samplerate(), c.rate);
        EXPECT_EQ(f.Channels(), c.channels);
        EXPECT_EQ(f.Bits(), c.bits);
        EXPECT_EQ(f.Encoder(), c.encoder);
        EXPECT_EQ(f.Duration(), 10);
        EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint(bytes.size() * 8 / 10.0)));
        EXPECT_EQ(f.Title(), "wv");
    }
}

// A WavPack 3 file: a 44-byte RIFF/WAVE header with a PCM fmt chunk at 22050 Hz and a data chunk,
// then the old-form wvpk header with version, bits, flags, shift and total samples.
std::string WavPack3(int version, unsigned bits, unsigned flags, std::uint32_t samples, unsigned channels = 2)
{
    const std::string old =
        "wvpk" + LE32(24) + LE16(version) + LE16(bits) + LE16(flags) + LE16(0) + LE32(samples);
    return "RIFF" + LE32(0) + "WAVE" + "fmt " + LE32(16) + LE16(1) + LE16(channels) + LE32(22050) +
           LE32(88200) + LE16(4) + LE16(16) + "data" + LE32(samples * 4) + old + zeros(2000);
}

TEST(WavPackFile, Version3)
{
    struct Case
    {
        std::string bytes;
        int channels;
        std::int64_t samples;
        const char* encoder;
    };
    // The third case declares two channels in the fmt chunk but sets flag 0x1, and the expected
    // channel count of 1 shows that the flag takes precedence.
    const std::vector<Case> cases = {
        {WavPack3(3, 0, 0, 22050 * 4), 2, 22050 * 4, "lossless"},
        {WavPack3(3, 0, 0x10, 22050 * 4), 2, 22050 * 4, "lossless (high mode)"},
        {WavPack3(3, 0, 0x1 | 0x2, 22050 * 4), 1, 22050 * 4, "lossless (fast mode)"},
        {WavPack3(3, 12, 0x80 | 0x10, 22050 * 4), 2, 22050 * 4, "hybrid lossless (high)"},
        {WavPack3(3, 12, 0, 22050 * 4), 2, 22050 * 4, "hybrid lossy"},
        {WavPack3(2, 5, 0x10, 22050 * 4), 2, 22050 * 4, "8-bit lossy high"},
        {WavPack3(2, 5, 0x2, 22050 * 4), 2, 22050 * 4, "8-bit lossy fast"},
        {WavPack3(1, 0, 0, 22050 * 4, 1), 1, 22050 * 4, "lossless"},
    };
    for (const auto& c : cases) {
        TWavPackFile f;
        EXPECT_EQ(Read(f, c.bytes), ApeErr_NoTag);
        EXPECT_TRUE(f.Valid()) << c.encoder;
        EXPECT_EQ(f.Samplerate(), 22050);
        EXPECT_EQ(f.Channels(), c.channels) << c.encoder;
        EXPECT_EQ(f.Samples(), c.samples) << c.encoder;
        EXPECT_EQ(f.Encoder(), c.encoder);
        EXPECT_EQ(f.Duration(), 4);
        // The bitrate leaves out the 44 RIFF bytes in front of the WavPack data.
        EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint((c.bytes.size() - 44) * 8 / 4.0)));
    }
}

// A Musepack SV8 stream header packet "SH". The sample count is written as a five-byte
// variable-length number, with seven bits per byte and the top bit set on every byte but the last.
// Next come a zero byte, the rate index in the top three bits, and the channel count minus one
// shifted by 4.
std::string MpcSv8(std::uint64_t samples, int rateIndex, int channels)
{
    std::string varint;
    for (int shift = 28; shift > 0; shift -= 7)
        varint += char(0x80 | ((samples >> shift) & 0x7F));
    varint += char(samples & 0x7F);
    std::string body =
        zeros(4) + "\x08" + varint + zeros(1) + char(rateIndex << 5) + char((channels - 1) << 4);
    // The packet size byte counts the two key bytes, itself and the body, hence body + 3.
    return "MPCK" + std::string("SH") + char(body.size() + 3) + body + zeros(2000);
}

TEST(MusePackFile, StreamVersions)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int version, rate, channels;
        std::int64_t samples;
    };
    // For SV7 and earlier, each frame count is multiplied by 1152 samples. SV7.1's rate index 2 is
    // expected to give 37800. SV5 and SV4 keep the version from bit 11 of the first word, and SV4
    // stores its frame count in the upper half of the second word.
    const std::vector<Case> cases = {
        {"SV8", MpcSv8(48000 * 20, 1, 2), 80, 48000, 2, 48000 * 20},
        {"SV8 mono", MpcSv8(32000 * 20, 3, 1), 80, 32000, 1, 32000 * 20},
        {"SV7", "MP+\x07" + LE32(766) + LE32(0) + zeros(2000), 70, 44100, 2, 766 * 1152},
        {"SV7.1", "MP+\x17" + LE32(766) + LE32(2u << 16) + zeros(2000), 71, 37800, 2, 766 * 1152},
        {"SV5", LE32(5u << 11) + LE32(766) + zeros(2000), 50, 44100, 2, 766 * 1152},
        {"SV4", LE32(4u << 11) + LE32(766u << 16) + zeros(2000), 40, 44100, 2, 766 * 1152},
    };
    for (const auto& c : cases) {
        TMusePackFile f;
        EXPECT_EQ(Read(f, c.bytes), ApeErr_NoTag) << c.name;
        EXPECT_TRUE(f.Valid()) << c.name;
        EXPECT_EQ(f.StreamVersion(), c.version) << c.name;
        EXPECT_EQ(f.Samplerate(), c.rate) << c.name;
        EXPECT_EQ(f.Channels(), c.channels) << c.name;
        EXPECT_EQ(f.Samples(), c.samples) << c.name;
        const double duration = double(c.samples) / c.rate;
        EXPECT_EQ(f.Duration(), std::int32_t(std::nearbyint(duration))) << c.name;
        EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint(c.bytes.size() * 8 / duration))) << c.name;
    }
    TMusePackFile f;
    // A version number of 9 in the old-form field is not recognized, so the file stays invalid.
    EXPECT_EQ(Read(f, LE32(9u << 11) + zeros(100)), ApeErr_NoTag);
    EXPECT_FALSE(f.Valid());
}

// An OptimFROG header: "OFR ", header size 15, a 48-bit length split into 32 low and 16 high bits,
// sample type, channel mode, rate, encoder id and compression byte.
std::string Ofr(std::uint64_t length, int channelMode, int sampleType, int compression, unsigned encoder)
{
    return "OFR " + LE32(15) + LE32(std::uint32_t(length)) + LE16(unsigned(length >> 32)) + char(sampleType) +
           char(channelMode) + LE32(44100) + LE16(encoder) + char(compression) + zeros(1000);
}

TEST(OptimFrogFile, Header)
{
    TOptimFrogFile f;
    // The length counts samples over both channels, so 44100 × 2 × 30 with channel mode 1 gives 2
    // channels and 44100 × 30 samples. Sample type 4 is expected to mean 24 bits, and compression
    // 2 × 8 + 3 is expected to read as "high".
    const std::string bytes = Ofr(44100 * 2 * 30, 1, 4, 2 * 8 + 3, 0x2A0);
    ASSERT_EQ(Read(f, bytes), ApeErr_NoTag);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.Samples(), 44100 * 30);
    EXPECT_EQ(f.Bits(), 24);
    EXPECT_EQ(f.Duration(), 30);
    EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint(bytes.size() * 8 / 30.0)));
    EXPECT_EQ(f.CompressionModeString(), "high");
    EXPECT_EQ(f.VersionString(), "4.542");
    // Channel mode 2, sample type 11, compression byte 80 and a zero length are each expected to
    // make the header invalid, leaving duration 0.
    for (const auto& bad :
         {Ofr(100, 2, 0, 0, 0), Ofr(100, 0, 11, 0, 0), Ofr(100, 0, 0, 80, 0), Ofr(0, 0, 0, 0, 0)}) {
        TOptimFrogFile g;
        Read(g, bad);
        EXPECT_FALSE(g.Valid());
        EXPECT_EQ(g.Duration(), 0);
    }
}

TEST(TrueAudioFile, Header)
{
    // A TTA1 header: format 1, 2 channels, 16 bits, 44100 Hz, 44100 × 7 samples and a zero
    // checksum, followed by filler and an APE tag.
    const std::string bytes = "TTA1" + LE16(1) + LE16(2) + LE16(16) + LE32(44100) + LE32(44100 * 7) +
                              LE32(0) + zeros(5000) + ApeTag({{"Album", "tta"}});
    TTrueAudioFile f;
    ASSERT_EQ(Read(f, bytes), FileErr_None);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Duration(), 7);
    EXPECT_EQ(f.Bits(), 16);
    EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint(bytes.size() * 8 / 7.0)));
    EXPECT_EQ(f.Album(), "tta");
    TTrueAudioFile g;
    // A zero sample count must give bitrate and duration 0 rather than dividing by zero.
    EXPECT_EQ(Read(g, "TTA1" + LE16(1) + LE16(2) + LE16(16) + LE32(44100) + LE32(0) + LE32(0)), ApeErr_NoTag);
    EXPECT_EQ(g.Bitrate(), 0);
    EXPECT_EQ(g.Duration(), 0);
}

// WavPack 4 blocks as encoders write them: one per mono channel or channel pair, several per frame.
std::string WvBlock(std::uint32_t total, std::uint32_t index, std::uint32_t samples, std::uint32_t flags,
                    const std::string& subBlocks, std::size_t audioBytes = 200)
{
    // The version 0x410 and the block size include AUDIOBYTES of 0x55 filler standing for coded
    // audio.
    return "wvpk" + LE32(std::uint32_t(24 + subBlocks.size() + audioBytes)) + LE16(0x410) + zeros(2) +
           LE32(total) + LE32(index) + LE32(samples) + LE32(flags) + LE32(0) + subBlocks +
           std::string(audioBytes, '\x55');
}

// A generic sub-block: the id gets 0x40 when the data length is odd, the length is stored in
// 16-bit words, and odd data is padded with one zero byte.
std::string SubBlock(std::uint8_t id, const std::string& data)
{
    const bool odd = data.size() % 2 != 0;
    return std::string{char(id | (odd ? 0x40 : 0)), char((data.size() + 1) / 2)} + data +
           (odd ? zeros(1) : "");
}

// Block flags: first and last block of a frame, mono, and DSD audio.
constexpr std::uint32_t kInitial = 0x800, kFinal = 0x1000, kMono = 4, kDsd = 0x80000000u;

// Each layout is read with and without an APE tag after it, and the audio values must not change.
// Where the total count is unknown or 0, the expected durations equal the samples summed over the
// blocks (five blocks of 44100 samples give 5 s).
TEST(WavPackFile, RealWorldBlockLayouts)
{
    // Rate indexes 9 and 12 give 44100 and 88200. Index 15 carries no rate of its own and is
    // expected to fall back to a rate sub-block (id 0x27) or else to 44100.
    const std::uint32_t r44 = 9u << 23, r88 = 12u << 23, r15 = 15u << 23;
    const std::uint32_t frame = 44100; // samples per frame
    // Five frames of a stereo file; the first block's count can be unknown (-1) or, from ffmpeg into a
    // pipe, left at 0.
    auto stereo = [&](std::uint32_t total) {
        std::string s;
        for (std::uint32_t i = 0; i < 5; ++i)
            s += WvBlock(total, i * frame, frame, 1 | r44 | kInitial | kFinal,
                         i == 0 ? SubBlock(2, zeros(5)) : "");
        return s;
    };
    // A 5.1 file: three stereo blocks per frame; the first one tells the channel count and speaker mask.
    auto surround = [&](const std::string& channelInfo, std::uint32_t total) {
        std::string s;
        for (std::uint32_t i = 0; i < 2; ++i) {
            s += WvBlock(total, i * frame, frame, 1 | r44 | kInitial, i == 0 ? channelInfo : "");
            s += WvBlock(total, i * frame, frame, 1 | r44, "");
            s += WvBlock(total, i * frame, frame, 1 | r44 | kFinal, "");
        }
        return s;
    };
    // DSD64: 2822400 one-bit samples a second are 352800 bytes, stored as rate 88200 shifted left by 2;
    // the DSD sub-block starts with that shift.
    const std::string dsd = WvBlock(352800 * 300, 0, 352800, kDsd | r88 | kInitial | kFinal,
                                    SubBlock(0x0E, std::string("\x02", 1) + zeros(9)));
    struct Case
    {
        const char* name;
        std::string bytes;
        int rate, channels, duration;
    };
    const std::vector<Case> cases = {
        {"count known", stereo(5 * frame), 44100, 2, 5},
        {"count unknown", stereo(0xFFFFFFFFu), 44100, 2, 5},
        {"count left at 0", stereo(0), 44100, 2, 5},
        {"5.1 with channel info", surround(SubBlock(0x0D, "\x06" + LE32(0x3F)), 2 * frame), 44100, 6, 2},
        {"5.1 without channel info", surround("", 2 * frame), 44100, 6, 2},
        {"5.1 unknown count", surround(SubBlock(0x0D, "\x06" + LE32(0x3F)), 0xFFFFFFFFu), 44100, 6, 2},
        {"many channels, long form",
         surround(SubBlock(0x0D, std::string("\x2F\x17\x00", 3) + zeros(3)), 2 * frame), 44100, 48, 2},
        {"mono", WvBlock(frame * 3, 0, frame, 1 | kMono | r44 | kInitial | kFinal, ""), 44100, 1, 3},
        {"DSD64", dsd, 352800, 2, 300},
        {"DSD without its sub-block", WvBlock(88200 * 10, 0, 88200, kDsd | r88 | kInitial | kFinal, ""),
         88200, 2, 10},
        {"rate in a sub-block",
         WvBlock(37800 * 7, 0, 37800, 1 | r15 | kInitial | kFinal, SubBlock(0x27, LE32(37800))), 37800, 2, 7},
        {"rate in a 3-byte sub-block",
         WvBlock(37800 * 7, 0, 37800, 1 | r15 | kInitial | kFinal, SubBlock(0x27, LE32(37800).substr(0, 3))),
         37800, 2, 7},
        {"rate index 15 without a sub-block", WvBlock(44100 * 4, 0, 44100, 1 | r15 | kInitial | kFinal, ""),
         44100, 2, 4},
        {"a block without samples first",
         WvBlock(frame * 2, 0, 0, 1 | r44 | kInitial | kFinal, "", 16) +
             WvBlock(frame * 2, 0, frame, 1 | r44 | kInitial | kFinal, ""),
         44100, 2, 2},
    };
    // "5.1 without channel info" expects 6 channels from three stereo blocks between an initial
    // and a final block. The DSD case expects 88200 shifted left by the sub-block's leading 2,
    // which is 352800.
    for (const auto& c : cases) {
        // Only a tagged read returns FileErr_None, while an untagged one reports ApeErr_NoTag even
        // though the audio header is valid.
        for (const bool tagged : {false, true}) {
            TWavPackFile f;
            const std::string bytes = c.bytes + (tagged ? ApeTag({{"Title", "wv"}}) : "");
            EXPECT_EQ(Read(f, bytes), tagged ? FileErr_None : ApeErr_NoTag) << c.name;
            EXPECT_TRUE(f.Valid()) << c.name;
            EXPECT_EQ(f.Samplerate(), c.rate) << c.name;
            EXPECT_EQ(f.Channels(), c.channels) << c.name;
            EXPECT_EQ(f.Duration(), c.duration) << c.name;
            EXPECT_EQ(f.Title(), tagged ? "wv" : "") << c.name;
        }
    }
}

// The block has an unknown total, zero samples and no audio bytes, so there is nothing to count or
// measure.
TEST(WavPackFile, UnknownCountWithoutSamplesStaysInvalid)
{
    // Nothing but an unknown count and no audio after it: no play time can be made up.
    TWavPackFile f;
    // The tag is still read and reported as found, even though the audio part cannot be made
    // valid.
    EXPECT_EQ(Read(f, WvBlock(0xFFFFFFFFu, 0, 0, 1 | kInitial | kFinal, "", 0) + ApeTag({{"Title", "x"}})),
              FileErr_None);
    EXPECT_FALSE(f.Valid());
    EXPECT_EQ(f.Duration(), 0);
    EXPECT_EQ(f.Title(), "x");
}

} // namespace
