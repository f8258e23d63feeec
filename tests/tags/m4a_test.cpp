// MP4/M4A reader on files built atom by atom.
#include "format_bytes.h"
#include "tags/m4a_file.h"
#include "tags/tag_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sonavo::tags;
using namespace format_bytes;

namespace {

// An atom is its total size (body + 8) as a big-endian word, then the four-byte name, then the
// body.
std::string Atom(const std::string& name, const std::string& body)
{
    return BE32(std::uint32_t(body.size() + 8)) + name + body;
}

// A data atom: the type word (1 for text; 0 for the binary track, disc and genre forms), a zero
// word, then the value.
std::string Data(std::uint32_t type, const std::string& value)
{
    return Atom("data", BE32(type) + BE32(0) + value);
}

// A text item: the named atom wrapping one data atom of type 1.
std::string Text(const std::string& name, const std::string& value)
{
    return Atom(name, Data(1, value));
}

// Duration in seconds comes out as duration ÷ timescale; for example 44100 × 100 at 44100 gives
// 100.
std::string Mdhd(std::uint32_t timescale, std::uint32_t duration, int version = 0)
{
    // Version 1 uses 64-bit creation and modification times (16 bytes) and a 64-bit duration.
    if (version == 1)
        return Atom("mdhd", std::string(1, '\x01') + zeros(3) + zeros(16) + BE32(timescale) + BE64(duration) +
                                zeros(4));
    // Every other version uses the 32-bit layout but keeps the given version byte, which lets a
    // test write an invalid version.
    return Atom("mdhd", std::string(1, char(version)) + zeros(3) + zeros(8) + BE32(timescale) +
                            BE32(duration) + zeros(4));
}

std::string Stsd(unsigned channels, unsigned rate, int version = 0)
{
    // One "mp4a" entry with the channel count, 16-bit samples, and the rate in the upper half of a
    // 16.16 value, so rates must fit in 16 bits.
    const std::string entry = Atom("mp4a", zeros(6) + BE16(1) + zeros(8) + BE16(channels) + BE16(16) +
                                               zeros(4) + BE16(rate) + BE16(0));
    return Atom("stsd", std::string(1, char(version)) + zeros(3) + BE32(1) + entry);
}

std::string Stco(std::uint32_t first, int version = 0)
{
    // Two chunk offsets: first and first + 100. The optional version byte lets a test make the
    // atom invalid.
    return Atom("stco", std::string(1, char(version)) + zeros(3) + BE32(2) + BE32(first) + BE32(first + 100));
}

std::string Trak(const std::string& mdhd, const std::string& stsd, const std::string& stco,
                 const std::string& handler = "soun")
{
    // The handler type sits after eight zero bytes in the hdlr body; it is what decides whether a
    // track counts as sound.
    const std::string hdlr = Atom("hdlr", zeros(8) + handler + zeros(13));
    return Atom(
        "trak",
        Atom("tkhd", zeros(84)) +
            Atom("mdia", mdhd + hdlr + Atom("minf", Atom("smhd", zeros(8)) + Atom("stbl", stsd + stco))));
}

// The meta atom starts with a version byte and three flag bytes, then a zero-filled hdlr, then the
// item list.
std::string Udta(const std::string& items, int metaVersion = 0)
{
    return Atom("udta", Atom("meta", std::string(1, char(metaVersion)) + zeros(3) + Atom("hdlr", zeros(25)) +
                                         Atom("ilst", items)));
}

std::string DefaultTrak()
{
    // 100 s of 44100 Hz stereo with the first chunk offset left at 0.
    return Trak(Mdhd(44100, 44100 * 100), Stsd(2, 44100), Stco(0));
}

// ftyp, moov, optionally free, then mdat with the audio; the first chunk offset points into mdat.
std::string M4a(const std::string& moovChildren, bool withFree = true, std::size_t audioBytes = 10000)
{
    // The free atom is 24 bytes and the audio is filled with 0x21 bytes.
    std::string ftyp = Atom("ftyp", "M4A " + BE32(0) + "M4A isom");
    std::string moov = Atom("moov", Atom("mvhd", zeros(100)) + moovChildren);
    std::string free = withFree ? Atom("free", zeros(16)) : "";
    return ftyp + moov + free + Atom("mdat", std::string(audioBytes, '\x21'));
}

TAudioError Read(TM4AFile& f, const std::string& bytes)
{
    // The reader parses the memory stream directly, with no file on disk.
    TMemoryStream s(bytes.data(), bytes.size());
    return f.ReadFromStream(s);
}

TEST(M4AFile, ReadsTrackAndItems)
{
    const std::string items = Text("\251nam", "Title \xC3\xA4") + Text("\251ART", "Artist") +
                              Text("\251alb", "Album") + Text("\251day", "2001-05-06") +
                              Atom("trkn", Data(0, zeros(2) + BE16(3) + BE16(12) + zeros(2))) +
                              Atom("disk", Data(0, zeros(2) + BE16(1) + BE16(0))) + Text("\251cmt", "Note") +
                              Text("aART", "Album Artist") +
                              Atom("----", Atom("mean", zeros(4) + "com.apple.iTunes") +
                                               Atom("name", zeros(4) + "MOOD") + Data(1, "calm")) +
                              Atom("covr", Data(14, "PNGDATA")) + Text("xyzw", "odd");
    const std::string udta = Udta(items);
    // The first chunk offset points at the start of the audio bytes.
    const auto audioStart = std::uint32_t(M4a(DefaultTrak() + udta).size() - 10000);
    const std::string bytes = M4a(Trak(Mdhd(44100, 44100 * 100), Stsd(2, 44100), Stco(audioStart)) + udta);
    TM4AFile f;
    ASSERT_EQ(Read(f, bytes), FileErr_None);
    EXPECT_TRUE(f.Valid());
    EXPECT_EQ(f.Duration(), 100);
    EXPECT_EQ(f.Samplerate(), 44100);
    EXPECT_EQ(f.Channels(), 2);
    // The value is 10000 × 8 ÷ 100 = 800, computed from the audio bytes only.
    EXPECT_EQ(f.Bitrate(), 800); // 10000 audio bytes in 100 s
    EXPECT_EQ(f.Title(), "Title \xC3\xA4");
    EXPECT_EQ(f.Artist(), "Artist");
    EXPECT_EQ(f.Album(), "Album");
    EXPECT_EQ(f.Year(), "2001-05-06");
    // The trkn data is two zero bytes, track 3, total 12, then two zero bytes; it reads as "3/12".
    EXPECT_EQ(f.Track(), "3/12");
    // A disc total of 0 leaves only the disc number.
    EXPECT_EQ(f.Disc(), "1");
    EXPECT_EQ(f.Comment(), "Note");
    EXPECT_EQ(f.GetTextByDescription("Album Artist"), "Album Artist");
    EXPECT_EQ(f.GetTextByDescription("com.apple.iTunes::MOOD"), "calm");
    // An item with an unknown name is described as "Unknown Atom (" + name + ")".
    EXPECT_EQ(f.GetTextByDescription("Unknown Atom (xyzw)"), "odd");
    EXPECT_EQ(f.GetSpecialData("com.apple.iTunes", "MOOD"), "calm");
    EXPECT_EQ(f.GetTextByName("\251NAM"), "Title \xC3\xA4"); // names without regard to case
    std::vector<std::uint8_t> picture;
    TM4APictureFormat format{};
    ASSERT_TRUE(f.GetPicture(picture, format));
    EXPECT_EQ(format, TM4APictureFormat::Png);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), "PNGDATA");
    // The mdat header (8 bytes) and its 10000 audio bytes end the file, so subtracting 10008
    // leaves the offset where mdat begins.
    EXPECT_EQ(f.BytesBeforeMDAT(), std::int64_t(bytes.size() - 10008));
    EXPECT_EQ(f.GetAllTextItems().front(), "Name: Title \xC3\xA4");
}

TEST(M4AFile, GenreAndTrackForms)
{
    struct Case
    {
        std::string items;
        const char* genre;
        const char* track;
    };
    // The binary genre numbers 1 and 148 resolve; 0 and 149 give nothing; a gnre stored as text is
    // ignored; and a ©gen text takes precedence over gnre.
    const std::vector<Case> cases = {
        {Atom("gnre", Data(0, BE16(1))), "Blues", ""},
        {Atom("gnre", Data(0, BE16(148))), "Synthpop", ""},
        {Atom("gnre", Data(0, BE16(0))), "", ""},
        {Atom("gnre", Data(0, BE16(149))), "", ""},
        {Atom("gnre", Data(1, BE16(1))), "", ""},
        {Atom("gnre", Data(0, BE16(1))) + Text("\251gen", "Own"), "Own", ""},
        {Atom("trkn", Data(0, zeros(2) + BE16(3) + BE16(0))), "", "3"},
        {Atom("trkn", Data(0, zeros(3))), "", ""},
        {Atom("\251nam", Data(0, "binary")), "", ""},
    };
    for (const auto& c : cases) {
        TM4AFile f;
        ASSERT_EQ(Read(f, M4a(DefaultTrak() + Udta(c.items))), FileErr_None);
        EXPECT_EQ(f.Genre(), c.genre);
        EXPECT_EQ(f.Track(), c.track);
        EXPECT_EQ(f.Title(), "");
    }
}

TEST(M4AFile, WithoutUdtaOrFreeReadsWithEmptyTags)
{
    TM4AFile f;
    ASSERT_EQ(Read(f, M4a(DefaultTrak(), false)), FileErr_None);
    EXPECT_EQ(f.Title(), "");
    EXPECT_EQ(f.Duration(), 100);
    // Even without a udta atom in the file, the reader keeps a udta object, only with no items.
    ASSERT_NE(f.Moov()->fUdtaAtom, nullptr);
    EXPECT_TRUE(f.MetaAtoms().empty());
}

TEST(M4AFile, SixtyFourBitMdhdDuration)
{
    TM4AFile f;
    ASSERT_EQ(Read(f, M4a(Trak(Mdhd(1000, 123456, 1), Stsd(1, 48000), Stco(0)))), FileErr_None);
    // 123456 ÷ 1000 = 123.456, and the whole seconds drop the fraction.
    EXPECT_EQ(f.Duration(), 123);
    EXPECT_EQ(f.Channels(), 1);
    EXPECT_EQ(f.Samplerate(), 48000);
}

TEST(M4AFile, StructureErrors)
{
    const std::string ftyp = Atom("ftyp", "M4A " + BE32(0));
    const std::string moov = Atom("moov", DefaultTrak());
    const std::string mdat = Atom("mdat", zeros(100));
    const std::string items = Text("\251nam", "Kept");
    struct Case
    {
        const char* name;
        std::string bytes;
        TAudioError error;
        const char* title;
    };
    // In every case the read fails, Valid turns false and the duration is 0. Items read before the
    // fault stay visible ("Kept").
    const std::vector<Case> cases = {
        {"no ftyp", moov + mdat, M4aErr_Invalid_TopLevelAtom, ""},
        {"ftyp not first", mdat + ftyp + moov, M4aErr_Invalid_TopLevelAtom, ""},
        {"no moov", ftyp + Atom("free", "") + mdat, M4aErr_Invalid_TopLevelAtom, ""},
        {"no mdat", ftyp + moov + Atom("free", ""), M4aErr_Invalid_TopLevelAtom, ""},
        {"two moov", ftyp + moov + moov + mdat, M4aErr_Invalid_TopLevelAtom, ""},
        {"garbage before moov", ftyp + mdat + BE32(16) + std::string("\x01\x02\x03\x04", 4) + zeros(8) + moov,
         M4aErr_Invalid_TopLevelAtom, ""},
        {"atom of size 4 before moov", ftyp + BE32(4) + "free" + moov + mdat, M4AErr_64BitNotSupported, ""},
        {"moov cut after mdat", ftyp + mdat + Atom("moov", DefaultTrak()).substr(0, 40),
         M4aErr_Invalid_TopLevelAtom, ""},
        {"moov past the end", ftyp + Atom("moov", DefaultTrak()).substr(0, 40), M4aErr_Invalid_TopLevelAtom,
         ""},
        {"64-bit moov", ftyp + BE32(1) + "moov" + BE64(16) + mdat, M4AErr_64BitNotSupported, ""},
        {"moov child of size 0", M4a(Udta(items) + BE32(0) + "junk"), M4aErr_Invalid_MOOV, "Kept"},
        {"second udta", M4a(DefaultTrak() + Udta(items) + Udta("")), M4aErr_Invalid_DuplicateUDTA, "Kept"},
        {"mdhd version 2", M4a(Trak(Mdhd(1, 1, 2), Stsd(2, 44100), Stco(0))), M4aErr_Invalid_MDHD, ""},
        {"stsd version 1", M4a(Trak(Mdhd(1, 1), Stsd(2, 44100, 1), Stco(0))), M4aErr_Invalid_STSD, ""},
        {"stco version 1", M4a(Trak(Mdhd(1, 1), Stsd(2, 44100), Stco(0, 1))), M4aErr_Invalid_STCO, ""},
        {"stbl child of size 0", M4a(Trak(Mdhd(1, 1), Stsd(2, 44100) + BE32(0) + "xxxx", "")),
         M4aErr_Invalid_STBL, ""},
        {"meta version 1", M4a(DefaultTrak() + Udta(items, 1)), M4aErr_Invalid_METAVersion, ""},
        {"udta child of size 0", M4a(DefaultTrak() + Atom("udta", BE32(0) + "xxxx")), M4aErr_Invalid_UDTA,
         ""},
        {"item of size 0", M4a(DefaultTrak() + Udta(items + BE32(0) + "xxxx")), M4aErr_Invalid_UDTA, "Kept"},
        {"item of size 4", M4a(DefaultTrak() + Udta(items + BE32(4) + "xxxx")), M4AErr_64BitNotSupported,
         "Kept"},
    };
    for (const auto& c : cases) {
        TM4AFile f;
        EXPECT_EQ(Read(f, c.bytes), c.error) << c.name;
        EXPECT_FALSE(f.Valid()) << c.name;
        EXPECT_EQ(f.Duration(), 0) << c.name;
        EXPECT_EQ(f.Title(), c.title) << c.name;
    }
}

// Layouts that ffmpeg, taggers and streaming tools write every day.
TEST(M4AFile, TopLevelAtomsInAnyOrder)
{
    const std::string ftyp = Atom("ftyp", "M4A " + BE32(0) + "M4A isom");
    const std::string moov =
        Atom("moov", Atom("mvhd", zeros(100)) + DefaultTrak() + Udta(Text("\251nam", "Song")));
    const std::string audio(8000, '\x21');
    const std::string mdat = Atom("mdat", audio);
    const std::string mdat64 = BE32(1) + "mdat" + BE64(16 + audio.size()) + audio;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::int64_t mdatAt;
    };
    // Expected offsets: free with 8 zero bytes is 16 bytes and empty wide is 8, so mdat begins at
    // ftyp + 24. Skip with 30 bytes is 38 and uuid with 16 is 24.
    const std::vector<Case> cases = {
        {"ffmpeg: mdat before moov", ftyp + mdat + moov, std::int64_t(ftyp.size())},
        {"free and wide before mdat", ftyp + Atom("free", zeros(8)) + Atom("wide", "") + mdat + moov,
         std::int64_t(ftyp.size() + 16 + 8)},
        {"skip and uuid between", ftyp + moov + Atom("skip", zeros(30)) + Atom("uuid", zeros(16)) + mdat,
         std::int64_t(ftyp.size() + moov.size() + 38 + 24)},
        {"64-bit mdat before moov", ftyp + mdat64 + moov, std::int64_t(ftyp.size())},
        {"mdat to the end of the file", ftyp + moov + BE32(0) + "mdat" + audio,
         std::int64_t(ftyp.size() + moov.size())},
        {"data behind both", ftyp + moov + mdat + "not an atom", std::int64_t(ftyp.size() + moov.size())},
        {"mdat cut short", ftyp + moov + Atom("mdat", audio + audio).substr(0, 100),
         std::int64_t(ftyp.size() + moov.size())},
    };
    for (const auto& c : cases) {
        TM4AFile f;
        EXPECT_EQ(Read(f, c.bytes), FileErr_None) << c.name;
        EXPECT_TRUE(f.Valid()) << c.name;
        EXPECT_EQ(f.Title(), "Song") << c.name;
        EXPECT_EQ(f.Duration(), 100) << c.name;
        EXPECT_EQ(f.Samplerate(), 44100) << c.name;
        EXPECT_EQ(f.BytesBeforeMDAT(), c.mdatAt) << c.name;
    }
}

TEST(M4AFile, BitrateLeavesOutTheIndexBehindTheAudio)
{
    // The chunk offset points at the first audio byte; a large index (cover art) after mdat is not audio.
    const std::string ftyp = Atom("ftyp", "M4A " + BE32(0));
    const std::string mdat = Atom("mdat", std::string(10000, '\x21'));
    // The offset ftyp + 8 is the first byte inside mdat. The 50000-byte cover in moov after the
    // audio must not count toward the bitrate.
    const auto audioStart = std::uint32_t(ftyp.size() + 8);
    const std::string moov = Atom("moov", Trak(Mdhd(44100, 44100 * 100), Stsd(2, 44100), Stco(audioStart)) +
                                              Udta(Atom("covr", Data(13, std::string(50000, '\xFF')))));
    TM4AFile f;
    ASSERT_EQ(Read(f, ftyp + mdat + moov), FileErr_None);
    EXPECT_EQ(f.Bitrate(), 800); // 10000 bytes in 100 s
}

// Audiobooks and podcasts add chapter and text tracks, videos put the picture track first: the first
// sound track gives the audio values.
TEST(M4AFile, FirstSoundTrackIsRead)
{
    const std::string chapters = Trak(Mdhd(1000, 1000 * 4000), Stsd(0, 0), Stco(0), "text");
    const std::string video = Trak(Mdhd(90000, 90000 * 30), Stsd(0, 0), Stco(0), "vide");
    const std::string sound = Trak(Mdhd(48000, 48000 * 200), Stsd(1, 48000), Stco(0), "soun");
    const std::string second = Trak(Mdhd(22050, 22050 * 50), Stsd(2, 22050), Stco(0), "soun");
    const std::string other = Trak(Mdhd(22050, 22050 * 50), Stsd(2, 22050), Stco(0), "xxxx");
    struct Case
    {
        const char* name;
        std::string traks;
        int duration, rate, channels;
    };
    // The first "soun" track always wins. Without one, the first track's values are used (50 s,
    // 22050 Hz, stereo).
    const std::vector<Case> cases = {
        {"chapter track first", chapters + sound, 200, 48000, 1},
        {"chapter track after", sound + chapters, 200, 48000, 1},
        {"video first", video + sound + chapters, 200, 48000, 1},
        {"two sound tracks", sound + second, 200, 48000, 1},
        {"no sound track", other + chapters, 50, 22050, 2},
    };
    for (const auto& c : cases) {
        TM4AFile f;
        ASSERT_EQ(Read(f, M4a(c.traks + Udta(Text("\251nam", "Book")))), FileErr_None) << c.name;
        EXPECT_EQ(f.Duration(), c.duration) << c.name;
        EXPECT_EQ(f.Samplerate(), c.rate) << c.name;
        EXPECT_EQ(f.Channels(), c.channels) << c.name;
        EXPECT_EQ(f.Title(), "Book") << c.name;
        ASSERT_NE(f.Moov()->fTrakAtom, nullptr) << c.name;
        // The chosen track is also the one the moov object exposes, with the same duration.
        EXPECT_EQ(f.Moov()->fTrakAtom->fDuration, c.duration) << c.name;
    }
}

TEST(M4AFile, EmptyUdtaChildIsSkipped)
{
    // Some taggers leave an empty (8-byte) atom in udta, before or after the metadata.
    const std::string meta =
        Atom("meta", zeros(4) + Atom("hdlr", zeros(25)) + Atom("ilst", Text("\251ART", "Anna")));
    // Three forms: an empty atom before the metadata, one after it, and an empty meta before the
    // real one. Each must be skipped.
    for (const std::string& udta :
         {Atom("udta", Atom("XTRA", "") + meta), Atom("udta", meta + Atom("name", "")),
          Atom("udta", Atom("meta", "") + meta)}) {
        TM4AFile f;
        ASSERT_EQ(Read(f, M4a(DefaultTrak() + udta)), FileErr_None);
        EXPECT_TRUE(f.Valid());
        EXPECT_EQ(f.Artist(), "Anna");
        EXPECT_EQ(f.Duration(), 100);
    }
}

// QuickTime writes "meta" without the version word; an audiobook without tags has an empty item list and
// its chapter list after "meta".
TEST(M4AFile, MetaShapesOfOtherWriters)
{
    // A 25-byte handler body, the same size as the zero-filled one used by Udta.
    const std::string hdlr = Atom("hdlr", zeros(8) + "mdirappl" + zeros(9));
    // A chapter list with version 1, one chapter starting at 0, and a title of length 4.
    const std::string chpl =
        Atom("chpl", std::string("\x01", 1) + zeros(3) + zeros(4) + std::string("\x01", 1) + BE64(0) +
                         std::string("\x04", 1) + "Eins");
    const std::string items = Text("\251nam", "Kapitel") + Text("\251ART", "Anna");
    struct Case
    {
        const char* name;
        std::string udta;
        const char* title;
        std::size_t items;
    };
    const std::vector<Case> cases = {
        {"meta without version word", Atom("udta", Atom("meta", hdlr + Atom("ilst", items))), "Kapitel", 2},
        {"empty ilst", Udta(""), "", 0},
        {"empty ilst and chapter list", Atom("udta", Atom("meta", zeros(4) + hdlr + Atom("ilst", "")) + chpl),
         "", 0},
        {"meta without version word, chapter list",
         Atom("udta", Atom("meta", hdlr + Atom("ilst", items)) + chpl), "Kapitel", 2},
        {"meta without version word, empty ilst", Atom("udta", Atom("meta", hdlr + Atom("ilst", "")) + chpl),
         "", 0},
    };
    // Without a version word the hdlr directly follows the meta header. The count of meta atoms
    // must equal the number of items written.
    for (const auto& c : cases) {
        TM4AFile f;
        EXPECT_EQ(Read(f, M4a(DefaultTrak() + c.udta)), FileErr_None) << c.name;
        EXPECT_TRUE(f.Valid()) << c.name;
        EXPECT_EQ(f.Title(), c.title) << c.name;
        EXPECT_EQ(f.MetaAtoms().size(), c.items) << c.name;
        EXPECT_EQ(f.Duration(), 100) << c.name;
        EXPECT_EQ(f.Samplerate(), 44100) << c.name;
        EXPECT_EQ(f.Channels(), 2) << c.name;
    }
    // A version word that is not 0 is still refused.
    TM4AFile f;
    // Version 1 is refused with its own error even though the handler and items that follow are
    // well formed.
    EXPECT_EQ(Read(f, M4a(DefaultTrak() + Atom("udta", Atom("meta", std::string("\x01", 1) + zeros(3) + hdlr +
                                                                        Atom("ilst", items))))),
              M4aErr_Invalid_METAVersion);
}

} // namespace
