// FLAC and Ogg Vorbis readers on files built byte by byte.
#include "format_bytes.h"
#include "tags/flac_file.h"
#include "tags/ogg_vorbis_file.h"
#include "tags/tag_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace sonavo::tags;
using namespace format_bytes;

namespace {

// Builds a Vorbis comment body: vendor length 6 and "vendor", the field count, then each field
// prefixed by its byte length, all little-endian; both the FLAC block 4 and the Ogg comment packet
// use it.
std::string VorbisCommentBody(const std::vector<std::string>& fields)
{
    std::string s = LE32(6) + "vendor" + LE32(std::uint32_t(fields.size()));
    for (const auto& f : fields)
        s += LE32(std::uint32_t(f.size())) + f;
    return s;
}

// The first header byte is the block type with 0x80 as the last-block flag, followed by a 24-bit
// big-endian body length.
std::string FlacBlock(int type, const std::string& body, bool last)
{
    return std::string(1, char(type | (last ? 0x80 : 0))) + BE24(std::uint32_t(body.size())) + body;
}

// STREAMINFO of 44100 Hz, stereo, 16 bits and a sample count (36 bits).
std::string StreamInfo(std::uint64_t samples, std::uint32_t rate = 44100)
{
    // Ten zero bytes for block and frame sizes, then 20 bits of rate, 3 of channels - 1, 5 of bits
    // - 1 and 36 of samples; for 44100 (0xAC44) the bytes are 0x0A, 0xC4, then 0x42: rate nibble 4
    // and channel field 1.
    std::string s = zeros(10);
    s += char(rate >> 12);
    s += char((rate >> 4) & 0xFF);
    s += char(((rate & 0x0F) << 4) | (1 << 1) | 0);  // 2 channels, bps high bit 0
    // The high nibble 0xF0 holds the low four bits of 15 (bits - 1); the sample count's bits 32 to
    // 35 fill the low nibble, so counts above 2^32 survive.
    s += char((15 << 4) | ((samples >> 32) & 0x0F)); // 16 bits per sample
    s += BE32(std::uint32_t(samples));
    // The trailing 16 zero bytes make the body 34 bytes, the STREAMINFO size.
    return s + zeros(16);
}

std::string Flac(std::uint64_t samples, const std::vector<std::string>& blocks, std::size_t audioBytes = 1000)
{
    // STREAMINFO carries the last flag only when no other block follows; the audioBytes of 0x55
    // after the blocks are what AudioOffset and Bitrate measure.
    std::string s = "fLaC" + FlacBlock(0, StreamInfo(samples), blocks.empty());
    for (const auto& b : blocks)
        s += b;
    return s + std::string(audioBytes, '\x55');
}

std::string Picture(std::uint32_t type, const std::string& data)
{
    // A picture body: picture type, MIME length and "image/jpeg", description length and "desc",
    // width 1, height 2, depth 24, 0 colours, then the data length and the data.
    return BE32(type) + BE32(10) + "image/jpeg" + BE32(4) + "desc" + BE32(1) + BE32(2) + BE32(24) + BE32(0) +
           BE32(std::uint32_t(data.size())) + data;
}

TAudioError ReadFlac(TFlacFile& f, const std::string& bytes)
{
    // Reads through a memory stream over the caller's string, so no file is written.
    TMemoryStream s(bytes.data(), bytes.size());
    return f.ReadFromStream(s);
}

TEST(FlacFile, ReadsPropertiesAndComments)
{
    // Two titles in different case, and both DATE and YEAR, show which field wins.
    const auto comments = FlacBlock(4,
                                    VorbisCommentBody({"TITLE=Song", "artist=Band", "DATE=2001", "YEAR=1999",
                                                       "tracknumber=7", "GENRE=Rock", "Title=Second"}),
                                    false);
    // Block types 1 and 3 around the comments make the reader walk past blocks it does not use;
    // 441000 samples at 44100 Hz give 10 s.
    const auto bytes =
        Flac(441000, {FlacBlock(1, zeros(100), false), comments, FlacBlock(3, zeros(18), true)});
    TFlacFile f;
    ASSERT_EQ(ReadFlac(f, bytes), FileErr_None);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Samplerate(), 44100);
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.BitsPerSample(), 16);
    EXPECT_EQ(f.Duration(), 10);
    // Audio starts right after the last metadata block, 1000 bytes before the end.
    EXPECT_EQ(f.AudioOffset(), std::int64_t(bytes.size() - 1000));
    EXPECT_EQ(f.Bitrate(), 800);  // 1000 audio bytes in 10 s
    EXPECT_EQ(f.Title(), "Song"); // first of two, names without regard to case
    EXPECT_EQ(f.Artist(), "Band");
    EXPECT_EQ(f.Year(), "2001");
    EXPECT_EQ(f.Track(), "7");
    EXPECT_EQ(f.Genre(), "Rock");
    // All seven fields are kept, duplicates included, and MetaBlocks lists the three blocks after
    // STREAMINFO.
    EXPECT_EQ(f.GetAllFields().size(), 7u);
    EXPECT_EQ(f.MetaBlocks().size(), 3u);
}

TEST(FlacFile, LeadingId3v2AndYearFallback)
{
    // FlacOffset 310 is where "fLaC" starts behind the ID3v2 tag; YEAR answers Year when there is
    // no DATE, and 132300 samples give 3 s.
    const auto bytes = id3v2(300) + Flac(44100 * 3, {FlacBlock(4, VorbisCommentBody({"YEAR=1999"}), true)});
    TFlacFile f;
    ASSERT_EQ(ReadFlac(f, bytes), FileErr_None);
    EXPECT_EQ(f.FlacOffset(), 310);
    EXPECT_EQ(f.Year(), "1999");
    EXPECT_EQ(f.Duration(), 3);
}

TEST(FlacFile, WithoutCommentsBlockGetsAnEmptyOne)
{
    TFlacFile f;
    // With no comments block the reader appends an empty one of type 4 at the end, so MetaBlocks
    // grows from 1 to 2.
    ASSERT_EQ(ReadFlac(f, Flac(44100, {FlacBlock(1, zeros(8), true)})), FileErr_None);
    EXPECT_EQ(f.Title(), "");
    ASSERT_EQ(f.MetaBlocks().size(), 2u);
    EXPECT_EQ(f.MetaBlocks().back()->BlockType(), 4);
}

TEST(FlacFile, RoundsTiesToEvenAndKeepsAll36SampleBits)
{
    TFlacFile f;
    // 110250 / 44100 = 2.5, which rounds to the even 2.
    ASSERT_EQ(ReadFlac(f, Flac(44100 * 5 / 2, {})), FileErr_None); // 2.5 s
    EXPECT_EQ(f.Duration(), 2);
    // With only the low 32 bits the count would be 44100 and the duration 1 s; all 36 bits give
    // 97392.55 s, rounded to 97393.
    ASSERT_EQ(ReadFlac(f, Flac((std::uint64_t(1) << 32) + 44100, {})), FileErr_None);
    EXPECT_EQ(f.Samples(), (std::uint64_t(1) << 32) + 44100);
    EXPECT_EQ(f.Duration(), 97393);
}

TEST(FlacFile, MainPictureIsFrontCoverUnlessTheFirstIs)
{
    TFlacFile f;
    // The first picture has type 4 and the second type 3; MainPicture must return the type-3 one
    // although it comes second.
    ASSERT_EQ(ReadFlac(f, Flac(44100, {FlacBlock(6, Picture(4, "back"), false),
                                       FlacBlock(6, Picture(3, "front"), true)})),
              FileErr_None);
    ASSERT_EQ(f.AllPictures().size(), 2u);
    ASSERT_NE(f.MainPicture(), nullptr);
    EXPECT_EQ(std::string(f.MainPicture()->fPicture.begin(), f.MainPicture()->fPicture.end()), "front");
    EXPECT_EQ(f.MainPicture()->fMime, "image/jpeg");
    EXPECT_EQ(f.MainPicture()->fDescription, "desc");
}

TEST(FlacFile, DamagedFiles)
{
    // The comments block precedes each fault, so the title it sets is kept even when reading
    // fails.
    const auto comments = FlacBlock(4, VorbisCommentBody({"TITLE=Kept"}), false);
    struct Case
    {
        const char* name;
        std::string bytes;
        TAudioError error;
        const char* title;
    };
    // A header of 0x81 claims 0xFFFFFF bytes with no audio after it, while "no last flag" ends the
    // data right after a block not flagged last; a comment count of 0x7FFFFFFF with no fields
    // behind it is not an error and only yields no fields.
    const std::vector<Case> cases = {
        {"no marker", "fLaX" + Flac(44100, {}).substr(4), FlacErr_InvalidFlacFile, ""},
        {"too short", "fLaC", FlacErr_InvalidFlacFile, ""},
        {"second streaminfo", Flac(44100, {comments, FlacBlock(0, StreamInfo(1), true)}),
         FlacErr_InvalidFlacFile, "Kept"},
        {"block type 127", Flac(44100, {comments, FlacBlock(127, "", true)}), FlacErr_InvalidFlacFile,
         "Kept"},
        {"block past the end", Flac(44100, {comments, "\x81\xFF\xFF\xFF"}, 0), FlacErr_InvalidFlacFile,
         "Kept"},
        {"no last flag", Flac(44100, {comments}, 0), FlacErr_InvalidFlacFile, "Kept"},
        {"no samples", Flac(0, {comments, FlacBlock(1, "", true)}), FlacErr_InvalidFlacFile, "Kept"},
        {"comment count too large", Flac(44100, {FlacBlock(4, LE32(0) + LE32(0x7FFFFFFF), true)}),
         FileErr_None, ""},
    };
    for (const auto& c : cases) {
        TFlacFile f;
        EXPECT_EQ(ReadFlac(f, c.bytes), c.error) << c.name;
        EXPECT_EQ(f.Title(), c.title) << c.name;
        // Only failing reads must leave the duration at 0; the last case succeeds.
        if (c.error != FileErr_None) {
            EXPECT_EQ(f.Duration(), 0) << c.name;
        }
    }
}

// ---- Ogg --------------------------------------------------------------------------------------------

std::string OggPage(std::uint8_t type, std::uint64_t granule, std::uint32_t serial, std::uint32_t sequence,
                    const std::vector<std::uint8_t>& lacing, const std::string& body)
{
    // A page is "OggS", version 0, header type, 64-bit granule, serial, sequence and a zero
    // checksum, all little-endian, then the segment count, the lacing values and the body; the
    // fixed header is 27 bytes.
    std::string s = "OggS";
    s += '\0';
    s += char(type);
    s += LE64(granule) + LE32(serial) + LE32(sequence) + LE32(0);
    s += char(lacing.size());
    for (auto l : lacing)
        s += char(l);
    return s + body;
}

std::string Identification(std::uint8_t channels, std::uint32_t rate, std::uint32_t nominal)
{
    // The identification packet is 30 bytes: type 1 and "vorbis", version, channels, rate,
    // maximum, nominal and minimum bitrate, one blocksize byte and the framing byte.
    return std::string("\x01vorbis", 7) + LE32(0) + std::string(1, char(channels)) + LE32(rate) + LE32(0) +
           LE32(nominal) + LE32(0) + "\xB8" + "\x01";
}

std::vector<std::uint8_t> Lacing(std::size_t size)
{
    // A packet of n bytes takes n / 255 segments of 255 and one of n % 255: 600 gives {255, 255,
    // 90}, and a multiple of 255 ends with a 0 segment that closes the packet.
    std::vector<std::uint8_t> l(size / 255, 255);
    l.push_back(std::uint8_t(size % 255));
    return l;
}

std::string Ogg(const std::string& commentPacket, std::uint64_t lastGranule, std::uint32_t nominal = 128000)
{
    // The first page, type 2 for begin of stream, is 27 + 1 + 30 = 58 bytes, so the comment page
    // starts at 58; the optional type-4 page at the end carries the final granule, and lastGranule
    // 0 leaves it out.
    std::string s = OggPage(2, 0, 77, 0, {30}, Identification(2, 44100, nominal));
    s += OggPage(0, 0, 77, 1, Lacing(commentPacket.size()), commentPacket);
    s += OggPage(0, 1000, 77, 2, {100}, std::string(100, 'a'));
    if (lastGranule) s += OggPage(4, lastGranule, 77, 3, {50}, std::string(50, 'b'));
    return s;
}

std::string CommentPacket(const std::vector<std::string>& fields)
{
    // Type 3 and "vorbis", the comment body, then the framing byte 1.
    return std::string("\x03vorbis", 7) + VorbisCommentBody(fields) + "\x01";
}

TAudioError ReadOgg(TOggVorbisFile& f, const std::string& bytes)
{
    TMemoryStream s(bytes.data(), bytes.size());
    return f.ReadFromStream(s);
}

TEST(OggVorbisFile, ReadsPropertiesCommentsAndLastGranule)
{
    TOggVorbisFile f;
    // 8820000 samples at 44100 Hz are 200 s, and the bitrate is the whole file's bits over that
    // time, rounded; "Date" answers Year as names match without regard to case.
    const auto bytes = Ogg(CommentPacket({"TITLE=Ogg Song", "Date=2001", "ARTIST=Band"}), 44100 * 200);
    ASSERT_EQ(ReadOgg(f, bytes), FileErr_None);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.Samplerate(), 44100);
    EXPECT_EQ(f.MaxSamples(), 44100 * 200);
    EXPECT_EQ(f.Duration(), 200);
    EXPECT_EQ(f.Bitrate(), std::int32_t(std::nearbyint(bytes.size() * 8 / 200.0)));
    EXPECT_EQ(f.Title(), "Ogg Song");
    EXPECT_EQ(f.Year(), "2001");
    EXPECT_EQ(f.Comments().VendorString(), "vendor");
    EXPECT_FALSE(f.DurationEstimated());
}

TEST(OggVorbisFile, LastPageOfAnotherStreamOrWithoutGranuleIsSkipped)
{
    auto bytes = Ogg(CommentPacket({}), 44100 * 10);
    // A granule of all ones is the Ogg value for a page on which no packet ends, and serial 12345
    // is another stream, so neither replaces the 441000 samples of the real last page.
    bytes += OggPage(0, ~std::uint64_t(0), 77, 4, {10}, std::string(10, 'c')); // no packet ends here
    bytes += OggPage(4, 999999999, 12345, 0, {10}, std::string(10, 'd'));      // another logical stream
    TOggVorbisFile f;
    ASSERT_EQ(ReadOgg(f, bytes), FileErr_None);
    EXPECT_EQ(f.Duration(), 10);
}

TEST(OggVorbisFile, WithoutFinalPageEstimatesFromNominalBitrate)
{
    // 16000 bytes of a 128 kbit/s stream: one second.
    // The pages are all at the start, far from the searched end.
    std::string bytes = Ogg(CommentPacket({}), 0, 128000);
    // No page carries a final granule, so MaxSamples stays 0, the estimate flag is set and the
    // nominal 128000 is reported as bitrate.
    bytes.resize(16000, 'x');
    TOggVorbisFile f;
    ASSERT_EQ(ReadOgg(f, bytes), FileErr_None);
    EXPECT_EQ(f.MaxSamples(), 0);
    EXPECT_TRUE(f.DurationEstimated());
    EXPECT_EQ(f.Duration(), 1);
    EXPECT_EQ(f.Bitrate(), 128000);
}

TEST(OggVorbisFile, BrokenPages)
{
    const auto good = Ogg(CommentPacket({"TITLE=x"}), 44100);
    std::string badSecond = good;
    badSecond[58] = 'X'; // second page marker
    // A framing byte of 0, or packet type 5 instead of 3, makes the comment packet invalid.
    std::string noFraming = Ogg(std::string("\x03vorbis", 7) + VorbisCommentBody({}) + "\x00", 44100);
    std::string wrongPacket = Ogg(std::string("\x05vorbis", 7) + VorbisCommentBody({}) + "\x01", 44100);
    // The comment page's lacing ends in two 255 segments, so the packet goes on, but no page
    // follows.
    std::string spanning = OggPage(2, 0, 77, 0, {30}, Identification(2, 44100, 0)) +
                           OggPage(0, 0, 77, 1, {255, 255}, std::string(510, 'z'));
    // Byte 26 is the first page's segment count; two segments no longer describe the single
    // 30-byte packet.
    std::string twoSegments = good;
    twoSegments[26] = 2;
    // 28 + 11 is the channel byte: 27 header bytes and one lacing value, then 7 for type and
    // "vorbis" and 4 for the version.
    std::string noChannels = good;
    noChannels[28 + 11] = 0;
    struct Case
    {
        const char* name;
        std::string bytes;
        TAudioError error;
    };
    // For "cut in the comment" the second page's header and lacing end at 86, so 90 bytes keep
    // only 4 bytes of the packet.
    const std::vector<Case> cases = {
        {"empty", "", OVErr_InvalidFirstPageHeader},
        {"not ogg", "RIFF" + good.substr(4), OVErr_InvalidFirstPageHeader},
        {"two segments", twoSegments, OVErr_InvalidFirstPage},
        {"no channels", noChannels, OVErr_InvalidFirstPage},
        {"second page", badSecond, OVErr_InvalidSecondPageHeader},
        {"comment cut after its first page", spanning, OVErr_InvalidSecondPage},
        {"no framing bit", noFraming, OVErr_InvalidSecondPage},
        {"not a comment packet", wrongPacket, OVErr_InvalidSecondPage},
        {"cut in the comment", good.substr(0, 90), OVErr_InvalidSecondPage},
    };
    for (const auto& c : cases) {
        TOggVorbisFile f;
        EXPECT_EQ(ReadOgg(f, c.bytes), c.error) << c.name;
        // In each case Valid is false and no title survives, unlike the FLAC reader, which keeps
        // comments read before a fault.
        EXPECT_FALSE(f.Valid()) << c.name;
        EXPECT_EQ(f.Title(), "") << c.name;
    }
}

// A comment packet over several pages, as cover art embedded in the comments makes it: full pages of
// 255 segments of 255 bytes, each continued on the next page (continuation flag 1).
std::string SpanningComment(const std::string& packet, std::uint32_t serial = 77, std::uint8_t continued = 1)
{
    std::string s;
    std::size_t at = 0;
    std::uint32_t sequence = 1;
    constexpr std::size_t kFullPage = 255 * 255;
    // Full pages of 65025 bytes are cut while that much remains; with >= a packet of whole pages
    // still gets a last page with lacing {0}. Only the first page is forced to flag 0 and serial
    // 77, so tests can break the later pages' continuation or stream.
    while (packet.size() - at >= kFullPage) {
        s += OggPage(at == 0 ? 0 : continued, 0, at == 0 ? 77 : serial, sequence++,
                     std::vector<std::uint8_t>(255, 255), packet.substr(at, kFullPage));
        at += kFullPage;
    }
    const std::string rest = packet.substr(at);
    return s +
           OggPage(at == 0 ? 0 : continued, 0, at == 0 ? 77 : serial, sequence, Lacing(rest.size()), rest);
}

std::string OggWithPages(const std::string& commentPages)
{
    // The end-of-stream page has granule 1323000, which is 30 s at 44100 Hz.
    return OggPage(2, 0, 77, 0, {30}, Identification(2, 44100, 128000)) + commentPages +
           OggPage(4, 44100 * 30, 77, 90, {50}, std::string(50, 'b'));
}

TEST(OggVorbisFile, CommentPacketOverSeveralPages)
{
    // The field makes a 200078-byte packet: three full pages and a fourth of 5003 bytes.
    const std::string picture = "METADATA_BLOCK_PICTURE=" + std::string(200000, 'Q');
    // A packet of exactly 255 full segments ends with a segment of 0 bytes on the next page.
    const std::size_t onePage = 255 * 255 - CommentPacket({"TITLE=Long", "ARTIST=Band", "X="}).size();
    struct Case
    {
        const char* name;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"picture after the texts", {"TITLE=Long", "ARTIST=Band", picture}},
        {"picture before the texts", {picture, "TITLE=Long", "ARTIST=Band"}},
        {"exactly one full page", {"TITLE=Long", "ARTIST=Band", "X=" + std::string(onePage, 'x')}},
    };
    for (const auto& c : cases) {
        const std::string packet = CommentPacket(c.fields);
        TOggVorbisFile f;
        // The reader must join the packet across pages and then still find the final page for the
        // 30 s duration.
        ASSERT_EQ(ReadOgg(f, OggWithPages(SpanningComment(packet))), FileErr_None) << c.name;
        EXPECT_TRUE(f.Valid()) << c.name;
        EXPECT_EQ(f.Title(), "Long") << c.name;
        EXPECT_EQ(f.Artist(), "Band") << c.name;
        EXPECT_EQ(f.Duration(), 30) << c.name;
        // The picture field counts like any other field.
        EXPECT_EQ(f.GetAllFields().size(), c.fields.size()) << c.name;
    }
}

TEST(OggVorbisFile, BrokenCommentPages)
{
    const std::string packet = CommentPacket({"TITLE=Long", "X=" + std::string(100000, 'x')});
    const std::string whole = OggWithPages(SpanningComment(packet));
    // 58 + 27 + 255 + 65025 = 65365 is where the second comment page begins.
    const std::size_t firstTwo = 58 + 27 + 255 + 255 * 255; // identification page, first comment page
    // The packet is 100042 bytes, leaving 35017 after the first page: 137 segments of 255 and one
    // of 82, so 138 lacing values.
    const std::size_t nextLacing = (packet.size() - 255 * 255) / 255 + 1; // segments of the second one
    struct Case
    {
        const char* name;
        std::string bytes;
        TAudioError error;
    };
    // The first two cases keep every byte but give the second page flag 0 or serial 78; the next
    // three cut the file inside that page's header, lacing or data.
    const std::vector<Case> cases = {
        {"next page not continued", OggWithPages(SpanningComment(packet, 77, 0)), OVErr_InvalidSecondPage},
        {"next page of another stream", OggWithPages(SpanningComment(packet, 78)), OVErr_InvalidSecondPage},
        {"cut in the next page's header", whole.substr(0, firstTwo + 10), OVErr_InvalidSecondPage},
        {"cut in the next page's lacing", whole.substr(0, firstTwo + 27 + 5), OVErr_InvalidSecondPage},
        {"cut in the next page's data", whole.substr(0, firstTwo + 27 + nextLacing + 100),
         OVErr_InvalidSecondPage},
        // Beyond any real comment: the limit stops it before it is read.
        {"larger than 16 MiB",
         OggWithPages(SpanningComment(CommentPacket({"X=" + std::string(17 << 20, 'x')}))),
         OVErr_CommentTooLarge},
    };
    for (const auto& c : cases) {
        TOggVorbisFile f;
        // As with the single-page faults, each error leaves the file invalid and without a title.
        EXPECT_EQ(ReadOgg(f, c.bytes), c.error) << c.name;
        EXPECT_FALSE(f.Valid()) << c.name;
        EXPECT_EQ(f.Title(), "") << c.name;
    }
}

} // namespace
