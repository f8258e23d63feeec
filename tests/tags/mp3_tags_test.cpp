// The MP3 reader on byte-built files: ID3v1, ID3v2 (all three versions), frames and the MPEG frame scan.
#include "mp3_fixtures.h"

#include "tags/base_audio_file.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mp3_file.h"
#include "tags/mpeg_info.h"
#include "tags/tag_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sonavo::tags;
using namespace sonavo::tags::fixtures;

namespace {

// Builds Bytes from the literal's full length, so embedded NUL bytes are kept; a plain literal
// turned into std::string would stop at the first NUL.
Bytes operator""_b(const char* aText, std::size_t aLength)
{
    return Bytes(aText, aLength);
}

// Wraps the bytes in a TMemoryStream and reads them as a whole MP3 file, returning the
// facade-level error code.
TAudioError ReadMp3(const Bytes& aBytes, TMP3File& aFile)
{
    TMemoryStream s(aBytes.data(), aBytes.size());
    return aFile.ReadFromStream(s);
}

// Reads only an ID3v2 tag from the start of the bytes and returns the ID3v2-level code.
TMP3Error ReadV2(const Bytes& aBytes, TID3v2Tag& aTag)
{
    TMemoryStream s(aBytes.data(), aBytes.size());
    return aTag.ReadFromStream(s);
}

// Twelve 417-byte frames (5004 bytes), enough consecutive headers for the frame scan to confirm
// its first frame.
const Bytes kAudio = MpegFrames(kCbrHeader, kCbrFrameLength, 12);

TEST(ID3v1Test, FieldsVersionsTrackAndGenre)
{
    struct Case
    {
        Bytes tag;
        const char *title, *year, *comment, *track, *genre;
        int version;
    };
    // A non-zero track writes version 1 with a 28-byte comment; track 0 writes version 1.0, keeps
    // all 30 comment bytes and reads back as "0". Surrounding spaces are trimmed and E9 decodes as
    // Windows-1252. Genre 125 still has a name, while 126, 200 and 255 give an empty genre.
    const Case cases[] = {
        {ID3v1("Title", "Artist", "Album", "1999", "Note", 5, 17), "Title", "1999", "Note", "5", "Rock", 1},
        {ID3v1("  Caf\xE9  ", "A", "B", "2001", "thirty bytes of comment text!!", 0, 125), "Café", "2001",
         "thirty bytes of comment text!!", "0", "Dance Hall", 0},
        {ID3v1("T", "A", "B", "", "", 0, 126), "T", "", "", "0", "", 0},
        {ID3v1("T", "A", "B", "", "", 0, 200), "T", "", "", "0", "", 0},
        {ID3v1("T", "A", "B", "", "", 0, 255), "T", "", "", "0", "", 0},
    };
    for (const auto& c : cases) {
        // ID3v1 must be the last 128 bytes of the file, so it goes after the audio.
        const Bytes file = kAudio + c.tag;
        TMP3File mp3;
        EXPECT_EQ(ReadMp3(file, mp3), FileErr_None);
        const auto& v1 = mp3.ID3v1Tag();
        EXPECT_TRUE(v1.Exists());
        EXPECT_EQ(v1.Title(), c.title);
        EXPECT_EQ(v1.Year(), c.year);
        EXPECT_EQ(v1.Comment(), c.comment);
        EXPECT_EQ(v1.Track(), c.track);
        EXPECT_EQ(v1.Genre(), c.genre);
        EXPECT_EQ(v1.Version(), c.version);
        EXPECT_EQ(mp3.Title(), c.title); // no ID3v2: the facade getters fall back to ID3v1
        EXPECT_EQ(mp3.Genre(), c.genre);
        EXPECT_EQ(mp3.ID3v1Size(), 128);
    }
}

TEST(ID3v1Test, ShortFilesAndCodePages)
{
    TID3v1Tag tag;
    // Fewer than 128 bytes is a short read, while 128 bytes without "TAG" is ID3ERR_NoTag; with no
    // tag the track is empty rather than "0".
    const Bytes tiny = "TAG";
    TMemoryStream s1(tiny.data(), tiny.size());
    EXPECT_EQ(tag.ReadFromStream(s1), MP3ERR_SRead);
    const Bytes none(128, 'x');
    TMemoryStream s2(none.data(), none.size());
    EXPECT_EQ(tag.ReadFromStream(s2), ID3ERR_NoTag);
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Track(), "");

    const Bytes cyr = ID3v1("\xCF\xF0\xE8\xE2\xE5\xF2", "", "", "", "", 0, 0);
    TMemoryStream s3(cyr.data(), cyr.size());
    ASSERT_EQ(tag.ReadFromStream(s3), MP3ERR_None);
    EXPECT_EQ(tag.Title(), "Ïðèâåò"); // ANSI (Windows-1252) unless asked otherwise
    // SetCharCode alone leaves the decoded title unchanged; only after
    // SetAutoCorrectCodepage(true) is code page 1251 applied.
    tag.SetCharCode({"Cyrillic", 1251, 3});
    EXPECT_EQ(tag.Title(), "Ïðèâåò");
    tag.SetAutoCorrectCodepage(true);
    EXPECT_EQ(tag.Title(), "Привет");
}

// The same tag in the three versions gives the same texts.
TEST(ID3v2Test, VersionsGiveTheSameTexts)
{
    // The same seven frames per version: 2.2 uses three-letter IDs and the year frame is TYE, TYER
    // or TDRC. The comment body is encoding 0, language "eng", an empty description and "Great";
    // the 64 bytes of padding must come back as PaddingSize.
    for (int v : {2, 3, 4}) {
        const bool v2 = v == 2;
        const Bytes frames =
            Frame(v, v2 ? "TT2" : "TIT2", Text("Title")) + Frame(v, v2 ? "TP1" : "TPE1", Text("Artist")) +
            Frame(v, v2 ? "TAL" : "TALB", Text("Album")) +
            Frame(v, v2 ? "TYE" : (v == 3 ? "TYER" : "TDRC"), Text("2004")) +
            Frame(v, v2 ? "TRK" : "TRCK", Text("3/12")) + Frame(v, v2 ? "TCO" : "TCON", Text("(17)")) +
            Frame(v, v2 ? "COM" : "COMM", "\0eng"_b + "\0Great"_b);
        TMP3File mp3;
        EXPECT_EQ(ReadMp3(Tag(v, frames, 0, 64) + kAudio, mp3), FileErr_None) << v;
        EXPECT_EQ(mp3.Title(), "Title") << v;
        EXPECT_EQ(mp3.Artist(), "Artist");
        EXPECT_EQ(mp3.Album(), "Album");
        EXPECT_EQ(mp3.Year(), "2004");
        EXPECT_EQ(mp3.Track(), "3/12");
        // The reference "(17)" resolves to "Rock" in all three versions.
        EXPECT_EQ(mp3.Genre(), "Rock");
        EXPECT_EQ(mp3.Comment(), "Great");
        EXPECT_EQ(mp3.ID3v2Tag().Version().Major, v);
        EXPECT_EQ(mp3.ID3v2Tag().Frames().size(), 7u);
        EXPECT_EQ(mp3.ID3v2Tag().PaddingSize(), 64);
        EXPECT_TRUE(mp3.Valid());
        // With an ID3v2 tag the frame scan starts right after it, so the first frame sits at
        // ID3v2Size.
        EXPECT_EQ(mp3.MpegInfo().FfirstHeaderPosition, mp3.ID3v2Size());
    }
}

TEST(ID3v2Test, TextEncodings)
{
    struct Case
    {
        Bytes body;
        const char* text;
    };
    const Case cases[] = {
        {Text("Gr\xFC\xDF"
              "e \x80"),
         "Grüße €"},
        {Text("\xFF\xFEG\0\xFC\0"_b, 1), "Gü"}, // UTF-16, little-endian mark
        {Text("\xFE\xFF\0G\0\xFC"_b, 1), "Gü"}, // UTF-16, big-endian mark
        {Text("G\0\xFC\0"_b, 1), "Gü"},         // no mark: little-endian
        {Text("\0G\0\xFC"_b, 2), "Gü"},         // UTF-16BE
        {Text("G\xC3\xBC", 3), "Gü"},           // UTF-8
        {Text("G\xC3", 3), "G\xEF\xBF\xBD"},    // broken UTF-8 stays valid UTF-8
        {Text("Text", 4), ""},                  // unknown encoding
        {Text(" \0Padded\0\0"_b), "Padded"},    // trimmed at both ends
        {Bytes(), ""},
    };
    for (const auto& c : cases) {
        TID3v2Tag tag;
        // Each body becomes the only TIT2 frame of a 2.4 tag; encoding 0 decodes as Windows-1252,
        // which is how byte 80 in the first case turns into the euro sign.
        ASSERT_EQ(ReadV2(Tag(4, Frame(4, "TIT2", c.body)), tag), MP3ERR_None);
        EXPECT_EQ(tag.Title(), c.text);
    }
}

TEST(ID3v2Test, GenreReferences)
{
    // A parenthesised reference resolves only from 0 to 147; 148, 255 and 300 keep their text as
    // written. A name after a reference gives the name once, a reference after other text, as in
    // "Trance (8)", replaces the whole value, and malformed forms like "(RX)" or ")17(" stay
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"(17)", "Rock"},
        {"(17)Rock", "Rock"},
        {"(147)", "Synthpop"},
        {"(148)", "(148)"},
        {"(255)", "(255)"},
        {"Pop", "Pop"},
        {"(RX)", "(RX)"},
        {"(300)", "(300)"},
        {")17(", ")17("},
        {"Trance (8)", "Jazz"},
        {"", ""},
    };
    for (const auto& [text, genre] : cases) {
        TID3v2Tag tag;
        ASSERT_EQ(ReadV2(Tag(3, Frame(3, "TCON", Text(text))), tag), MP3ERR_None);
        EXPECT_EQ(tag.Genre(), genre) << text;
    }
}

TEST(ID3v2Test, BareGenreNumbers)
{
    // ID3v2.4 lets a genre be its bare number; taggers know the numbers up to 191.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "Other"},
        {"35", "House"},
        {"0", "Blues"},
        {"147", "Synthpop"},
        {"148", "Abstract"},
        {"150", "Baroque"},
        {"185", "Neue Deutsche Welle"},
        {"191", "Psybient"},
        {"192", "192"},
        {"255", "255"},
        {"1990", "1990"},
        {"12a", "12a"},
        {"-1", "-1"},
        {"007", "Hip-Hop"},
        {"Rock", "Rock"},
        {"(35)", "House"},
        {"(150)", "(150)"},
    };
    // The bare-number rule holds in both 2.3 and 2.4: only all-digit texts from 0 to 191 map to
    // names, leading zeros are allowed ("007" is 7), and "(150)" stays because references stop at
    // 147.
    for (const int version : {3, 4}) {
        for (const auto& [text, genre] : cases) {
            TID3v2Tag tag;
            ASSERT_EQ(ReadV2(Tag(version, Frame(version, "TCON", Text(text))), tag), MP3ERR_None);
            EXPECT_EQ(tag.Genre(), genre) << text << " in version " << version;
        }
    }
}

TEST(ID3v2Test, YearOfVersion4IsTheWholeRecordingTime)
{
    TMP3File mp3;
    // In a 2.4 tag TDRC wins over TYER and over the ID3v1 year, and is returned whole with month
    // and day.
    ReadMp3(Tag(4, Frame(4, "TDRC", Text("2004-05-01")) + Frame(4, "TYER", Text("1999"))) +
                ID3v1("", "", "", "1980", "", 0, 255),
            mp3);
    EXPECT_EQ(mp3.Year(), "2004-05-01");
    TMP3File v1only;
    // An ID3v2 tag without a year frame lets Year fall back to the ID3v1 tag.
    ReadMp3(Tag(3, Frame(3, "TIT2", Text("x"))) + ID3v1("", "", "", "1980", "", 0, 255), v1only);
    EXPECT_EQ(v1only.Year(), "1980");
}

TEST(ID3v2Test, InvalidFrameIDStartsPadding)
{
    // The lowercase letter makes "TpE1" an invalid ID; reading stops there and everything from it
    // to the end of the tag counts as padding, so TALB after it is lost too.
    const Bytes frames =
        Frame(3, "TIT2", Text("Title")) + Frame(3, "TpE1", Text("Artist")) + Frame(3, "TALB", Text("Album"));
    TID3v2Tag tag;
    ASSERT_EQ(ReadV2(Tag(3, frames), tag), MP3ERR_None);
    EXPECT_EQ(tag.Frames().size(), 1u);
    EXPECT_EQ(tag.Artist(), "");
    EXPECT_EQ(tag.Album(), "");
    EXPECT_EQ(tag.PaddingSize(), std::int64_t(frames.size() - Frame(3, "TIT2", Text("Title")).size()));
}

TEST(ID3v2Test, UnsynchronisationOfTagAndFrame)
{
    // 2.3: the whole tag is unsynchronised; FF 00 reads as FF (ÿ in Windows-1252).
    TID3v2Tag v3;
    // The frame is built with size 4 before FF is expanded to FF 00, so the frame size counts
    // resynchronised bytes while the tag size, with flag 0x80, counts the stored ones.
    Bytes unsynchronised = Frame(3, "TIT2",
                                 "\0a\xFF"
                                 "b"_b);
    unsynchronised.replace(unsynchronised.find('\xFF'), 1, "\xFF\0"_b);
    ASSERT_EQ(ReadV2(Tag(3, unsynchronised, 0x80), v3), MP3ERR_None);
    EXPECT_TRUE(v3.FlgUnsynch());
    EXPECT_EQ(v3.Title(), "aÿb");

    // 2.4: per frame; with grouping and data length ahead of the body.
    const Bytes body = "\x07"_b + Synchsafe(4) + "\0a\xFF\0b"_b;
    TID3v2Tag v4;
    // Format flags 0x40 grouping, 0x02 unsynchronisation and 0x01 data length; Data() must hold
    // the four resynchronised bytes with group ID and length stripped.
    ASSERT_EQ(ReadV2(Tag(4, Frame(4, "TIT2", body, 0, 0x40 | 0x02 | 0x01)), v4), MP3ERR_None);
    const auto& f = *v4.Frames().at(0);
    EXPECT_TRUE(f.Parsable());
    EXPECT_TRUE(f.FlagUnsynchronisation());
    EXPECT_TRUE(f.HasGroupID());
    EXPECT_EQ(f.GroupID(), 7);
    EXPECT_TRUE(f.HasDataLength());
    EXPECT_EQ(f.DataLength(), 4u);
    EXPECT_EQ(f.Data().size(), 4u);
    EXPECT_EQ(v4.Title(), "aÿb");
}

TEST(ID3v2Test, FrameFlagsAndParsableRule)
{
    struct Case
    {
        int version;
        std::uint8_t status, format;
        bool parsable, compression, encryption, grouping, unknownStatus, unknownFormat;
    };
    // In 2.3 status 0xE0 and format 0x20 are known and leave the frame parsable, as do unknown
    // status bits such as 0x1F; format 0x80, 0x40 or an unknown bit like 0x01 makes it unparsable.
    // In 2.4 the same roles sit at status 0x70 and format 0x08 and 0x04, with 0x80 and 0x10
    // unknown.
    const Case cases[] = {
        {3, 0x00, 0x00, true, false, false, false, false, false},
        {3, 0xE0, 0x20, true, false, false, true, false, false},
        {3, 0x1F, 0x00, true, false, false, false, true, false},
        {3, 0x00, 0x80, false, true, false, false, false, false},
        {3, 0x00, 0x40, false, false, true, false, false, false},
        {3, 0x00, 0x01, false, false, false, false, false, true},
        {4, 0x70, 0x00, true, false, false, false, false, false},
        {4, 0x80, 0x00, true, false, false, false, true, false},
        {4, 0x00, 0x08, false, true, false, false, false, false},
        {4, 0x00, 0x04, false, false, true, false, false, false},
        {4, 0x00, 0x10, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        TID3v2Tag tag;
        const Bytes body = Text("Group and text");
        ASSERT_EQ(ReadV2(Tag(c.version, Frame(c.version, "TIT2", body, c.status, c.format)), tag),
                  MP3ERR_None);
        const auto& f = *tag.Frames().at(0);
        SCOPED_TRACE(testing::Message() << c.version << " " << int(c.status) << " " << int(c.format));
        EXPECT_EQ(f.Parsable(), c.parsable);
        EXPECT_EQ(f.FlagCompression(), c.compression);
        EXPECT_EQ(f.FlagEncryption(), c.encryption);
        EXPECT_EQ(f.FlagGroupingIndentity(), c.grouping);
        EXPECT_EQ(f.FlagUnknownStatus(), c.unknownStatus);
        EXPECT_EQ(f.FlagUnknownEncoding(), c.unknownFormat);
        if (!c.parsable) {
            EXPECT_EQ(f.Data().size(), body.size()); // kept raw, whole
            EXPECT_EQ(tag.Title(), "");
        }
    }
    TID3v2Tag v3;
    // In 2.3 status 0xE0 sets both preservation flags and read-only at once.
    ReadV2(Tag(3, Frame(3, "TIT2", Text("t"), 0xE0, 0)), v3);
    EXPECT_TRUE(v3.Frames()[0]->FlagTagAlterPreservation());
    EXPECT_TRUE(v3.Frames()[0]->FlagFileAlterPreservation());
    EXPECT_TRUE(v3.Frames()[0]->FlagReadOnly());
}

TEST(ID3v2Test, HeaderVariants)
{
    struct Case
    {
        Bytes file;
        TMP3Error result;
        std::int64_t size;
        const char* title;
    };
    const Bytes title3 = Frame(3, "TIT2", Text("T3"));
    const Bytes title4 = Frame(4, "TIT2", Text("T4"));
    // Header 10 bytes; the 2.3 extended header BE32(6) plus 6 bytes is 10, the 2.4 one
    // Synchsafe(6) plus 2 bytes is 6. Flag 0x40 in 2.2 is compression, an error that still reports
    // 10 plus the 9-byte TT2 frame. Version 5 is rejected, and "ID" is too short to be a tag.
    const Case cases[] = {
        // extended headers: 2.3 counts the bytes after its size field, 2.4 the whole header
        {Tag(3, title3, 0x40, 0, BE32(6) + Bytes(6, '\0')), MP3ERR_None, 10 + 10 + long(title3.size()), "T3"},
        {Tag(4, title4, 0x40, 0, Synchsafe(6) + "\x01\0"_b), MP3ERR_None, 10 + 6 + long(title4.size()), "T4"},
        // a footer adds 10 bytes
        {Tag(4, title4, 0x10), MP3ERR_None, 10 + long(title4.size()) + 10, "T4"},
        {Tag(2, Frame(2, "TT2", Text("T2")), 0x40), ID3ERR_Compression, 10 + 9, ""},
        {"ID3" + "\x05\0\0"_b + Synchsafe(0), ID3ERR_Invalid_Header, 0, ""},
        {"ID", ID3ERR_NoTag, 0, ""},
        // a tag larger than the file: frames that are there stay, the read is short
        {Tag(3, title3).substr(0, 10).replace(6, 4, Synchsafe(1 << 27)) + title3, MP3ERR_SRead,
         (1 << 27) + 10, "T3"},
        // a frame larger than the tag
        {Tag(3, title3 + Frame(3, "TPE1", Text("A")).replace(4, 4, BE32(0xFFFFFFF0))), MP3ERR_SRead,
         10 + long(title3.size()) + 12, "T3"},
        // a frame ID cut off at the end of the tag
        {Tag(3, title3 + "TP"), MP3ERR_SRead, 10 + long(title3.size()) + 2, "T3"},
    };
    for (const auto& c : cases) {
        TID3v2Tag tag;
        EXPECT_EQ(ReadV2(c.file, tag), c.result) << c.title;
        EXPECT_EQ(tag.Exists() ? tag.Size() : 0, c.size) << c.title;
        EXPECT_EQ(tag.Title(), c.title);
    }
}

TEST(ID3v2Test, FrameCountIsBounded)
{
    // Empty frames cost more in memory than in the file; a tag keeps at most MaxFrames of them.
    Bytes frames;
    // MaxFrames + 100 empty TXXX frames, then a TIT2 past the limit that must be dropped while the
    // read still succeeds.
    for (std::size_t i = 0; i < TID3v2Tag::MaxFrames + 100; ++i)
        frames += Frame(3, "TXXX", {});
    TID3v2Tag tag;
    EXPECT_EQ(ReadV2(Tag(3, frames + Frame(3, "TIT2", Text("late"))), tag), MP3ERR_None);
    EXPECT_EQ(tag.Frames().size(), TID3v2Tag::MaxFrames);
    EXPECT_EQ(tag.Title(), "");
}

TEST(ID3v2Test, TypedFrameAccess)
{
    // The second TXXX is UTF-16 with marks on both description "K" and value "v", split by a
    // two-byte NUL; COMM bodies are encoding, language, description, NUL, text; the first POPM
    // ends in a 4-byte counter of 42, the second in a 5-byte one.
    const Bytes frames =
        Frame(3, "TXXX", Text("Mood\0calm"_b)) + Frame(3, "TXXX", Text("\xFF\xFEK\0\0\0\xFF\xFEv\0"_b, 1)) +
        Frame(3, "COMM", "\0deuDesc\0Kommentar"_b) + Frame(3, "COMM", "\0eng\0Plain"_b) +
        Frame(3, "USLT", "\0eng\0La la"_b) + Frame(3, "WOAR", "http://artist.example/\0") +
        Frame(3, "WXXX", "\0Shop\0http://shop.example/"_b) +
        Frame(3, "APIC",
              "\0image/png\0\x03"
              "Cover\0\x89PNG"_b) +
        Frame(3, "POPM", "me@example\0\xC8"_b + BE32(42)) +
        Frame(3, "POPM", "you@example\0\x10\0\0\0\0\x01"_b) + Frame(3, "PRIV", "owner.example\0\x01\x02"_b);
    TID3v2Tag tag;
    ASSERT_EQ(ReadV2(Tag(3, frames), tag), MP3ERR_None);
    // Descriptions match regardless of case: "MOOD" finds "Mood" and "k" finds "K"; an unknown
    // description gives an empty string.
    EXPECT_EQ(tag.GetUserText("MOOD"), "calm");
    EXPECT_EQ(tag.GetUserText("k"), "v");
    EXPECT_EQ(tag.GetUserText("none"), "");
    // "*" matches any language or any description, and "desc" finds "Desc".
    EXPECT_EQ(tag.GetExtendedComment("*", "desc"), "Kommentar");
    EXPECT_EQ(tag.GetExtendedComment("eng", "*"), "Plain");
    EXPECT_EQ(tag.Comment(), "Plain"); // the first with an empty description
    EXPECT_EQ(tag.GetExtendedLyrics("*", "*"), "La la");
    // The trailing NUL of WOAR is not part of the returned URL.
    EXPECT_EQ(tag.GetURL(IDv2_ARTISTURL), "http://artist.example/");
    EXPECT_EQ(tag.GetUserDefinedURL("shop"), "http://shop.example/");
    TID3v2Picture pic;
    ASSERT_TRUE(tag.GetPicture("*", pic));
    EXPECT_EQ(pic.Mime, "image/png");
    EXPECT_EQ(pic.PictureType, 3);
    EXPECT_EQ(pic.Description, "Cover");
    EXPECT_EQ(pic.Data, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    TID3v2Popularimeter rating;
    ASSERT_TRUE(tag.GetRating("me@example", rating));
    EXPECT_EQ(rating.Rating, 200);
    EXPECT_EQ(rating.Counter, 42u);
    ASSERT_TRUE(tag.GetRating("you@example", rating));
    EXPECT_EQ(rating.Counter, 0u); // a counter of 5 bytes is not read
    TID3v2Private priv;
    ASSERT_TRUE(tag.GetPrivateFrame("owner.example", priv));
    EXPECT_EQ(priv.Data, (std::vector<std::uint8_t>{1, 2}));
    // Both TXXX frames count as user text and WOAR as the only plain URL frame, since WXXX has its
    // own type; all 11 frames are returned.
    EXPECT_EQ(tag.GetAllFramesOfType(FT_UserTextFrame).size(), 2u);
    EXPECT_EQ(tag.GetAllFramesOfType(FT_URLFrame).size(), 1u);
    EXPECT_EQ(tag.GetAllFrames().size(), 11u);
    // A typed getter of another type gives empty values.
    EXPECT_EQ(tag.Frames()[0]->GetText(), "");
    EXPECT_EQ(tag.Frames()[0]->GetPicture().Data.size(), 0u);

    TID3v2Tag v2;
    // ID3v2.2 PIC carries a three-letter image format instead of a NUL-ended MIME type, returned
    // in Mime; "front" finds "Front".
    ASSERT_EQ(ReadV2(Tag(2, Frame(2, "PIC",
                                  "\0JPG\x03"
                                  "Front\0\xFF\xD8"_b)),
                     v2),
              MP3ERR_None);
    ASSERT_TRUE(v2.GetPicture("front", pic));
    EXPECT_EQ(pic.Mime, "JPG");
    EXPECT_EQ(pic.Data.size(), 2u);
}

TEST(ID3v2Test, FrameKindTable)
{
    struct Case
    {
        const char* id;
        int version;
        TFrameIDs kind;
        TID3v2FrameTypes type;
    };
    // TDRC is the year only in 2.4; in 2.3 it is unknown yet still a text frame by its T prefix. A
    // lowercase ID, or a four-letter ID in 2.2, is invalid, while an unknown well-formed ID is
    // FT_UNKNOWN.
    const Case cases[] = {
        {"TDRC", 4, IDv2_YEAR, FT_TextFrame},
        {"TDRC", 3, IDv2_UNKNOWN, FT_TextFrame},
        {"TYE", 2, IDv2_YEAR, FT_TextFrame},
        {"TXXX", 3, IDv2_USERDEFINEDTEXT, FT_UserTextFrame},
        {"COM", 2, IDv2_COMMENT, FT_CommentFrame},
        {"USLT", 4, IDv2_LYRICS, FT_LyricFrame},
        {"WPAY", 3, IDv2_PAYMENTURL, FT_URLFrame},
        {"WCM", 2, IDv2_COMMERCIALURL, FT_URLFrame},
        {"WXXX", 4, IDv2_USERDEFINEDURL, FT_UserDefinedURLFrame},
        {"APIC", 3, IDv2_PICTURE, FT_PictureFrame},
        {"POP", 2, IDv2_RATING, FT_PopularimeterFrame},
        {"EQU2", 4, IDv2_EQUALIZATION, FT_UNKNOWN},
        {"TIPL", 4, IDv2_INVOLVEDPEOPLE, FT_TextFrame},
        {"CRM", 2, IDv2_ENCRYPTEDMETAFRAME, FT_UNKNOWN},
        {"TSIZ", 3, IDv2_SIZE, FT_TextFrame},
        {"XXXX", 4, IDv2_UNKNOWN, FT_UNKNOWN},
        {"Tit2", 3, IDv2_UNKNOWN, FT_INVALID},
        {"TIT2", 2, IDv2_UNKNOWN, FT_INVALID},
    };
    for (const auto& c : cases) {
        TID3v2Frame f(c.id, std::uint8_t(c.version));
        EXPECT_EQ(f.FrameID(), c.kind) << c.id;
        EXPECT_EQ(f.FrameType(), c.type) << c.id;
    }
    EXPECT_EQ(TID3v2Frame("TDRC", 4).FrameTypeDescription(), "Year");
    EXPECT_EQ(TID3v2Frame("ZZZZ", 4).FrameTypeDescription(), "Unknown Frame (ZZZZ)");
    // A kind with no ID in the given version gives dashes of that version's ID length.
    EXPECT_EQ(FrameIDString(IDv2_SIZE, 4), "----");
    EXPECT_EQ(FrameIDString(IDv2_FILEOWNER, 2), "---");
    int rows = 0;
    // Counts the kinds that have a description; 91 of the FrameIDCount kinds do.
    for (int i = 0; i < FrameIDCount; ++i)
        rows += !FrameIDDescription(TFrameIDs(i)).empty();
    EXPECT_EQ(rows, 91);
}

TEST(ID3v2Test, CodePageReachesEveryFrame)
{
    TID3v2Tag tag;
    // Without auto-correct the encoding 0 title decodes as Windows-1252; the code page set on the
    // tag then reaches its frames.
    ASSERT_EQ(ReadV2(Tag(3, Frame(3, "TIT2", Text("\xCF\xF0\xE8"))), tag), MP3ERR_None);
    EXPECT_EQ(tag.Title(), "Ïðè");
    tag.SetCharCode({"Cyrillic", 1251, 3});
    tag.SetAutoCorrectCodepage(true);
    EXPECT_EQ(tag.Title(), "При");
}

TEST(MpegInfoTest, RoundingTiesToEven)
{
    // Exact halves go to the even neighbour, so 0.5 gives 0 and 127.5 gives 128; values off the
    // half round normally.
    const std::pair<double, std::int64_t> cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},
                                                     {2.49, 2}, {2.51, 3}, {127.5, 128}};
    for (const auto& [v, r] : cases)
        EXPECT_EQ(RoundHalfEven(v), r) << v;
}

TEST(MpegInfoTest, HeaderTable)
{
    struct Case
    {
        std::uint8_t b[4];
        bool valid;
        int version, layer, bitrate, samplerate, length;
    };
    // Expected lengths are truncated: 144 × 128000 / 44100 = 417.96 gives 417, padding adds one
    // byte; MPEG-2 and 2.5 Layer III use 72, so 72 × 64000 / 22050 = 208.98 gives 208; Layer II
    // uses 144 in both versions, so 144 × 48000 / 22050 = 313.47 gives 313.
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x40}, true, 1, 3, 128, 44100, 417},
        {{0xFF, 0xFB, 0x92, 0x40}, true, 1, 3, 128, 44100, 418}, // padding
        {{0xFF, 0xF3, 0x80, 0xC0}, true, 2, 3, 64, 22050, 208},  // MPEG-2: 576 samples
        {{0xFF, 0xE3, 0x80, 0xC0}, true, 3, 3, 64, 11025, 417},  // MPEG-2.5
        {{0xFF, 0xFD, 0xA0, 0x00}, true, 1, 2, 192, 44100, 626}, // Layer II stereo
        {{0xFF, 0xFD, 0x30, 0x00}, false, 1, 2, 0, 0, 0},        // 56 kbit/s stereo: not in MPEG-1 Layer II
        {{0xFF, 0xFD, 0xB0, 0xC0}, false, 1, 2, 0, 0, 0},        // 224 kbit/s mono
        {{0xFF, 0xF5, 0x60, 0x00}, true, 2, 2, 48, 22050, 313},  // MPEG-2 Layer II stereo 48 is valid
        {{0xFF, 0xFF, 0x90, 0x00}, true, 1, 1, 288, 44100, 312}, // Layer I: (12 * 288000 div 44100) * 4
        {{0xFF, 0xEB, 0x90, 0x40}, false, 0, 0, 0, 0, 0},        // version bits 01
        {{0xFF, 0xF9, 0x90, 0x40}, false, 0, 0, 0, 0, 0},        // layer bits 00
        {{0xFF, 0xFB, 0xF0, 0x40}, false, 0, 0, 0, 0, 0},        // bitrate index 15
        {{0xFF, 0xFB, 0x9C, 0x40}, false, 0, 0, 0, 0, 0},        // sample rate index 3
        {{0xFE, 0xFB, 0x90, 0x40}, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TMpegHeader h;
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.b[1]) << " " << int(c.b[2]) << " " << int(c.b[3]));
        ASSERT_EQ(DecodeMpegHeader(c.b, h), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.layer, c.layer);
        EXPECT_EQ(h.bitrate, c.bitrate);
        EXPECT_EQ(h.samplerate, unsigned(c.samplerate));
        EXPECT_EQ(h.frameLength, unsigned(c.length));
    }
}

TEST(MpegInfoTest, CbrDurationCountsFromTheFirstFrame)
{
    // 4,000,000 bytes, of which 1,000 are the ID3v2 tag: (3,999,000 * 8) div 128,000 = 249 s.
    Bytes file = Tag(3, Frame(3, "TIT2", Text("Long")), 0, 1000 - 10 - 15);
    ASSERT_EQ(file.size(), 1000u);
    // One frame more than fits, then cut to 4,000,000 bytes so the last frame is partial; Fframes
    // counts whole frames only, 3,999,000 div 417 = 9589.
    file += MpegFrames(kCbrHeader, kCbrFrameLength, (4'000'000 - 1000) / kCbrFrameLength + 1);
    file.resize(4'000'000);
    TMP3File mp3;
    EXPECT_EQ(ReadMp3(file, mp3), FileErr_None);
    EXPECT_TRUE(mp3.Valid());
    EXPECT_EQ(mp3.Duration(), 249);
    EXPECT_EQ(mp3.Bitrate(), 128);
    EXPECT_EQ(mp3.Samplerate(), 44100);
    EXPECT_EQ(mp3.Channels(), 2);
    EXPECT_EQ(mp3.FileSize(), 4'000'000);
    EXPECT_FALSE(mp3.MpegInfo().Fvbr);
    EXPECT_EQ(mp3.MpegInfo().Fframes, 3'999'000u / 417);
}

TEST(MpegInfoTest, XingInfoAndVbriFrameCounts)
{
    struct Case
    {
        Bytes audio;
        bool vbr;
        int bitrate, duration;
        unsigned frames;
    };
    const Bytes plain = MpegFrames(kCbrHeader, kCbrFrameLength, 100);
    // audio bytes = 99 * 417 = 41283; 44.1 * 41283 / (50 * 144) = 252.86 -> 253; 41283 * 8 / 253000 = 1.305
    // -> 1
    Bytes vbri = plain;
    // VBRI sits at offset 36, 32 bytes after the 4-byte header, with its frame count 14 bytes
    // further at 50.
    vbri.replace(36, 4, "VBRI");
    vbri.replace(50, 4, BE32(500));
    vbri[417] = 0; // no second header needed with VBRI
    const Case cases[] = {
        {WithXing(plain, "Xing", 50), true, 253, 1, 50},
        {WithXing(plain, "Info", 99), false, 128, 3, 99}, // 127.7 -> 128; 2.58 s -> 3
        {vbri, true, 25, 13, 500},                        // 25.29 -> 25; 13.2 -> 13
    };
    for (const auto& c : cases) {
        TMpegInfo info;
        TMemoryStream s(c.audio.data(), c.audio.size());
        ASSERT_EQ(info.LoadFromStream(s), MP3ERR_None);
        EXPECT_EQ(info.Fvbr, c.vbr);
        EXPECT_EQ(info.Fbitrate, c.bitrate);
        EXPECT_EQ(info.Fdauer, c.duration);
        EXPECT_EQ(info.Fframes, c.frames);
        EXPECT_EQ(info.FfirstHeaderPosition, 0);
    }
    // A Xing header without a frame count rejects that frame; the next one is taken as CBR.
    Bytes noCount = plain;
    noCount.replace(36, 12, Bytes("Xing") + BE32(0) + BE32(0));
    TMpegInfo info;
    TMemoryStream s(noCount.data(), noCount.size());
    ASSERT_EQ(info.LoadFromStream(s), MP3ERR_None);
    EXPECT_EQ(info.FfirstHeaderPosition, 417);
}

TEST(MpegInfoTest, SecondHeaderConfirmsTheFirst)
{
    struct Case
    {
        Bytes file;
        std::int64_t first;
    };
    const Bytes frames = MpegFrames(kCbrHeader, kCbrFrameLength, 3);
    // The lone header is followed by 607 other bytes, so the frames start at 4 + 7 + 600 = 611. A
    // first frame needs a valid header at the next frame position and at least the sync bits FF E0
    // after that; two frames alone fail, two plus FF E0 00 succeed at 0.
    const Case cases[] = {
        {"\xFF\xFB\x90\x40garbage"_b + Bytes(600, 'x') + frames, 611}, // lone header skipped
        {Bytes(1000, '\xFF') + frames, 1000},                          // FF bytes alone are no header
        {MpegFrames(kCbrHeader, kCbrFrameLength, 1), -1},              // one frame, nothing after it
        {MpegFrames(kCbrHeader, kCbrFrameLength, 2), -1},              // no third sync
        {MpegFrames(kCbrHeader, kCbrFrameLength, 2) + "\xFF\xE0\0"_b, 0},
        {Bytes(), -1},
    };
    for (const auto& c : cases) {
        TMpegInfo info;
        TMemoryStream s(c.file.data(), c.file.size());
        EXPECT_EQ(info.LoadFromStream(s), c.first >= 0 ? MP3ERR_None : MPEGERR_NoFrame);
        EXPECT_EQ(info.FfirstHeaderPosition, c.first);
        // Fvalid follows whether a frame was found; none found gives MPEGERR_NoFrame and position
        // -1.
        EXPECT_EQ(info.Fvalid, c.first >= 0);
    }
}

TEST(Mp3FileTest, ResultCodes)
{
    struct Case
    {
        Bytes file;
        TAudioError error;
        bool valid;
    };
    const Bytes v1 = ID3v1("T", "A", "B", "2000", "", 1, 1);
    // A missing tag is reported even with valid audio, a tag without audio reads without error but
    // is not valid, ID3v2 header errors still let the audio be found, and a tag cut to 15 bytes is
    // a stream read error with no audio.
    const Case cases[] = {
        {kAudio, Mp3ERR_NoTag, true},
        {Bytes(5000, 'x'), Mp3ERR_NoTag, false},
        {Bytes(50, 'x'), Mp3ERR_NoTag, false},
        {kAudio + v1, FileErr_None, true},
        {Tag(3, Frame(3, "TIT2", Text("T"))) + kAudio, FileErr_None, true},
        {Tag(3, Frame(3, "TIT2", Text("T"))), FileErr_None, false},
        {Tag(2, Frame(2, "TT2", Text("T")), 0x40) + kAudio, Mp3ERR_Compression, true},
        {"ID3\x06" + Bytes(6, '\0') + kAudio, MP3ERR_Invalid_Header, true},
        {Tag(3, Frame(3, "TIT2", Text("T"))).substr(0, 15), MP3ERR_StreamRead, false},
    };
    for (const auto& c : cases) {
        TMP3File mp3;
        EXPECT_EQ(ReadMp3(c.file, mp3), c.error);
        EXPECT_EQ(mp3.Valid(), c.valid);
        if (!c.valid) {
            // Without valid audio every audio property reads as 0.
            EXPECT_EQ(mp3.Duration(), 0);
            EXPECT_EQ(mp3.Bitrate(), 0);
            EXPECT_EQ(mp3.Channels(), 0);
        }
    }
}

TEST(Mp3FileTest, ErrorConversion)
{
    // Each reader code maps to one facade code; numbers with no mapping, such as 14 and 255,
    // become Mp3ERR_Unclassified.
    const std::pair<int, TAudioError> cases[] = {
        {MP3ERR_None, FileErr_None},
        {MP3ERR_NoFile, FileErr_NoFile},
        {MP3ERR_FOpenR, FileErr_FileOpenR},
        {MP3ERR_FOpenW, FileErr_FileOpenRW},
        {MP3ERR_SRead, MP3ERR_StreamRead},
        {ID3ERR_NoTag, Mp3ERR_NoTag},
        {MPEGERR_NoFrame, MP3ERR_NoMpegFrame},
        {14, Mp3ERR_Unclassified},
        {255, Mp3ERR_Unclassified},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MP3ErrorToAudioError(TMP3Error(in)), out) << in;
}

TEST(Mp3FileTest, ErrorHandlerIsCalledOnlyWhenInstalled)
{
    ReportUnexpectedTagError("nobody listens"); // the default does nothing
    std::string message, caption;
    SetTagErrorHandler([&](const std::string& m, const std::string& c) {
        message = m;
        caption = c;
    });
    // The installed handler receives the message with the caption "Error".
    ReportUnexpectedTagError("out of memory");
    // Passing nullptr restores the silent default, so "again" never reaches the lambda and message
    // keeps "out of memory".
    SetTagErrorHandler(nullptr);
    ReportUnexpectedTagError("again");
    EXPECT_EQ(message, "out of memory");
    EXPECT_EQ(caption, "Error");
}

} // namespace
