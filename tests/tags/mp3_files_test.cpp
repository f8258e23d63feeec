// Real MPEG files made by ffmpeg, tagged here, read through the facade and compared with TagLib.
#include "mp3_fixtures.h"

#include "tags/general_audio_file.h"
#include "tags/id3_genres.h"
#include "tags/mp3_file.h"
#include "tags/tag_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace sonavo::tags;
using namespace sonavo::tags::fixtures;
namespace fs = std::filesystem;

namespace {

// One ffmpeg encoding of the test tone, with the stream properties both readers must report for
// it; every row is combined with every tag variant.
struct Encoding
{
    const char* name;
    const char* extension;
    // Pasted unquoted into the shell command between the lavfi input and the output path, so it
    // must be plain ffmpeg options.
    const char* ffmpegArgs;
    // Compared with the facade's Samplerate and Channels and with TMpegInfo's Fversion and Flayer;
    // the mpeg25 row shows that version 3 stands for MPEG-2.5.
    int samplerate, channels, version, layer;
    // Expected Fvbr; it also widens the bitrate tolerance against TagLib from exact to five
    // percent.
    bool vbr;
};

const Encoding kEncodings[] = {
    {"cbr", ".mp3", "-c:a libmp3lame -b:a 128k -ar 44100 -ac 2", 44100, 2, 1, 3, false},
    {"vbr", ".mp3", "-c:a libmp3lame -q:a 4 -ar 44100 -ac 2", 44100, 2, 1, 3, true},
    {"mono", ".mp3", "-c:a libmp3lame -b:a 64k -ar 48000 -ac 1", 48000, 1, 1, 3, false},
    {"mpeg2", ".mp3", "-c:a libmp3lame -b:a 48k -ar 22050 -ac 2", 22050, 2, 2, 3, false},
    {"mpeg25", ".mp3", "-c:a libmp3lame -b:a 24k -ar 11025 -ac 1", 11025, 1, 3, 3, false},
    {"layer2", ".mp2", "-c:a mp2 -b:a 192k -ar 44100 -ac 2", 44100, 2, 1, 2, false},
};
// Length of the generated sine tone; both readers' durations must lie within one second of it.
constexpr int kSeconds = 7;

// The seven texts as UTF-8: the tag builders encode them, and the same strings are the values
// expected from the facade and from TagLib.
struct Texts
{
    std::string title, artist, album, year, track, genre, comment;
};

// Encodes as UTF-16 little-endian behind an FF FE byte order mark, low byte of each code unit
// first; "A" becomes FF FE 41 00, and an empty string gives only the mark, which V23 uses as an
// empty comment description.
Bytes Utf16(const std::string& aUtf8)
{
    Bytes out = "\xFF\xFE";
    for (char16_t c : Utf8ToUtf16(aUtf8)) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

// Keeps only the low byte of each UTF-16 code unit, so a character survives only up to U+00FF; "é"
// (U+00E9) becomes the single byte E9.
Bytes Latin1(const std::string& aUtf8)
{
    Bytes out;
    for (char16_t c : Utf8ToUtf16(aUtf8))
        out.push_back(char(c));
    return out;
}

// The tag variants each generated file gets; expected texts are what both readers must give.
struct Variant
{
    const char* name;
    Texts texts;
    // Returns the ID3v2 bytes placed in front of the audio; NoID3v2 marks a file without ID3v2,
    // and the facade test compares this pointer with it.
    Bytes (*build)(const Texts&);
    // Whether a 128-byte ID3v1 tag is appended after the audio.
    bool id3v1;
};

// ID3v2.2 with three-letter IDs and encoding 0 text; the genre is stored as the reference "(17)"
// rather than t.genre, so the reader must resolve it to the expected "Rock". The COM body is
// encoding 0, language "eng", an empty NUL-ended description, then the comment.
Bytes V22(const Texts& t)
{
    const auto f = [](const char* id, const std::string& s) { return Frame(2, id, Text(Latin1(s))); };
    return Tag(2, f("TT2", t.title) + f("TP1", t.artist) + f("TAL", t.album) + f("TYE", t.year) +
                      f("TRK", t.track) + f("TCO", "(17)") +
                      Frame(2, "COM", Bytes("\0eng\0", 5) + Latin1(t.comment)));
}

// ID3v2.3 in encoding 1; the COMM description is a bare mark ended by a two-byte NUL, and a
// 3000-byte APIC plus 512 bytes of padding push the first audio frame well past the tag header.
Bytes V23(const Texts& t)
{
    const auto f = [](const char* id, const std::string& s) { return Frame(3, id, Text(Utf16(s), 1)); };
    return Tag(3,
               f("TIT2", t.title) + f("TPE1", t.artist) + f("TALB", t.album) + f("TYER", t.year) +
                   f("TRCK", t.track) + f("TCON", t.genre) +
                   Frame(3, "COMM", Bytes("\1eng", 4) + Utf16("") + Bytes(2, '\0') + Utf16(t.comment)) +
                   Frame(3, "APIC", Bytes("\0image/png\0\3\0", 13) + Bytes(3000, '\x55')),
               0, 512);
}

// ID3v2.4 in UTF-8 (encoding 3) with TDRC as the year; flag 0x10 makes Tag append a footer, which
// must be counted into the tag size for the audio scan to start at the right byte.
Bytes V24(const Texts& t)
{
    const auto f = [](const char* id, const std::string& s) { return Frame(4, id, Text(s, 3)); };
    return Tag(4,
               f("TIT2", t.title) + f("TPE1", t.artist) + f("TALB", t.album) + f("TDRC", t.year) +
                   f("TRCK", t.track) + f("TCON", t.genre) +
                   Frame(4, "COMM", Bytes("\3eng\0", 5) + t.comment),
               0x10, 100);
}

Bytes NoID3v2(const Texts&)
{
    return {};
}

// "v23" also carries ID3v1, so its ID3v2 texts must win over the ID3v1 copy; "none" has no tag at
// all and expects empty texts.
const Variant kVariants[] = {
    {"v22", {"Caf\xC3\xA9 Title", "Artist 2.2", "Album", "1999", "3", "Rock", "Latin comment"}, V22, false},
    {"v23",
     {"Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x8E\xB5",
      "\xC3\x84rtist", "Album 2.3", "2004", "7", "Jazz", "UTF-16 comment"},
     V23,
     true},
    {"v24",
     {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "Artist 2.4", "Album 2.4", "2010", "12", "Synthpop",
      "UTF-8 comment"},
     V24,
     false},
    {"v1",
     {"ID3v1 title", "ID3v1 artist", "ID3v1 album", "1987", "5", "Pop", "ID3v1 comment"},
     NoID3v2,
     true},
    {"none", {"", "", "", "", "", "", ""}, NoID3v2, false},
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which the
// size check in SetUp rejects.
std::string Slurp(const fs::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Global gtest environment whose SetUp runs once before the tests, which only read its static dir
// and files. Files are appended encoding by encoding, each with all variants in kVariants order,
// so index 1 is "cbr_v23".
class GeneratedFiles : public testing::Environment
{
public:
    static inline fs::path dir;
    struct File
    {
        fs::path path;
        const Encoding* encoding;
        const Variant* variant;
    };
    static inline std::vector<File> files;

    // Starts from an empty directory each run; a failed ASSERT returns from SetUp, leaving only
    // the entries made so far.
    void SetUp() override
    {
        dir = fs::path(SONAVO_TEST_TMP) / "tags_files";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : kEncodings) {
            const fs::path raw = dir / (std::string("raw_") + e.name + e.extension);
            // Encodes a 330 Hz sine with ffmpeg's own ID3v2 and ID3v1 writing switched off, so the
            // only tags in the final files are built here; -nostdin and -y keep ffmpeg from
            // waiting on input or an overwrite prompt.
            const std::string cmd =
                "ffmpeg -nostdin -v error -y -threads 1 -f lavfi -i \"sine=frequency=330:duration=" +
                std::to_string(kSeconds) + "\" " + e.ffmpegArgs + " -id3v2_version 0 -write_id3v1 0 \"" +
                raw.string() + "\"";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            const std::string audio = Slurp(raw);
            ASSERT_GT(audio.size(), 1000u);
            for (const auto& v : kVariants) {
                // ID3v2 first, then the audio, then any ID3v1 tag at the very end.
                Bytes bytes = v.build(v.texts) + audio;
                // Track and genre become single ID3v1 bytes: atoi("7") gives 7, and a genre name
                // IndexOf cannot find (a negative result) is clamped to index 0.
                if (v.id3v1)
                    bytes += ID3v1(Latin1(v.texts.title), Latin1(v.texts.artist), Latin1(v.texts.album),
                                   v.texts.year, Latin1(v.texts.comment),
                                   std::uint8_t(std::atoi(v.texts.track.c_str())),
                                   std::uint8_t(std::max(0, ID3Genres.IndexOf(v.texts.genre))));
                const fs::path path = dir / (std::string(e.name) + "_" + v.name + e.extension);
                std::ofstream(path, std::ios::binary) << bytes;
                // The pointers refer into the static kEncodings and kVariants arrays, so they stay
                // valid for the whole run.
                files.push_back({path, &e, &v});
            }
        }
    }
};

// Registered during static initialisation so gtest sets the environment up before the first test;
// gtest takes ownership of the object.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new GeneratedFiles);

std::string Utf8(const TagLib::String& s)
{
    return s.to8Bit(true);
}

TEST(GeneratedMp3Test, FacadeReadsTagsAndAudioProperties)
{
    ASSERT_FALSE(GeneratedFiles::files.empty());
    for (const auto& f : GeneratedFiles::files) {
        SCOPED_TRACE(f.path.filename().string());
        const TGeneralAudioFile file(f.path.string());
        const auto& t = f.variant->texts;
        // A file has a tag when its variant builds ID3v2 bytes or appends ID3v1; only "none" has
        // neither.
        const bool anyTag = f.variant->build != NoID3v2 || f.variant->id3v1;
        // A file without any tag still yields its audio data, but LastError reports Mp3ERR_NoTag.
        EXPECT_EQ(file.LastError(), anyTag ? FileErr_None : Mp3ERR_NoTag);
        EXPECT_EQ(file.FileType(), at_Mp3);
        EXPECT_EQ(file.Title(), t.title);
        EXPECT_EQ(file.Artist(), t.artist);
        EXPECT_EQ(file.Album(), t.album);
        EXPECT_EQ(file.Year(), t.year);
        EXPECT_EQ(file.Track(), t.track);
        EXPECT_EQ(file.Genre(), t.genre);
        EXPECT_EQ(file.Comment(), t.comment);
        EXPECT_TRUE(file.Valid());
        EXPECT_NEAR(file.Duration(), kSeconds, 1);
        EXPECT_EQ(file.Samplerate(), f.encoding->samplerate);
        EXPECT_EQ(file.Channels(), f.encoding->channels);
        EXPECT_EQ(file.FileSize(), std::int64_t(fs::file_size(f.path)));
        const TMP3File* mp3 = file.MP3File();
        ASSERT_NE(mp3, nullptr);
        EXPECT_EQ(mp3->MpegInfo().Fversion, f.encoding->version);
        EXPECT_EQ(mp3->MpegInfo().Flayer, f.encoding->layer);
        EXPECT_EQ(mp3->MpegInfo().Fvbr, f.encoding->vbr);
        // The raw audio begins right after the built ID3v2 tag, so the first frame must be found
        // exactly at ID3v2Size, footer included for "v24".
        EXPECT_EQ(mp3->MpegInfo().FfirstHeaderPosition, mp3->ID3v2Size());
    }
}

// TagLib computes the play time from the stream without the tags (and from the frame count directly),
// while the facade counts every byte after the ID3v2 tag and goes through a rounded bitrate; the two
// differ by less than a second for files of this size.
TEST(GeneratedMp3Test, SameAsTagLib)
{
    for (const auto& f : GeneratedFiles::files) {
        SCOPED_TRACE(f.path.filename().string());
        const TGeneralAudioFile ours(f.path.string());
        // Reads audio properties in Accurate mode; isValid must hold before the tag and properties
        // are used.
        TagLib::MPEG::File theirs(f.path.c_str(), true, TagLib::AudioProperties::Accurate);
        ASSERT_TRUE(theirs.isValid());
        const TagLib::Tag* tag = theirs.tag();
        EXPECT_EQ(ours.Title(), Utf8(tag->title()));
        EXPECT_EQ(ours.Artist(), Utf8(tag->artist()));
        EXPECT_EQ(ours.Album(), Utf8(tag->album()));
        EXPECT_EQ(ours.Genre(), Utf8(tag->genre()));
        EXPECT_EQ(ours.Comment(), Utf8(tag->comment()));
        // TagLib gives year and track as numbers, so the facade's strings go through atoi; an
        // empty string gives 0, as TagLib does for a missing field.
        EXPECT_EQ(std::atoi(ours.Year().c_str()), int(tag->year()));
        EXPECT_EQ(std::atoi(ours.Track().c_str()), int(tag->track()));
        const auto* props = theirs.audioProperties();
        ASSERT_NE(props, nullptr);
        EXPECT_NEAR(ours.Duration(), props->lengthInSeconds(), 1);
        EXPECT_EQ(ours.Samplerate(), props->sampleRate());
        EXPECT_EQ(ours.Channels(), props->channels());
        // CBR: the header's bitrate on both sides; VBR: both average over the stream.
        EXPECT_NEAR(ours.Bitrate(), props->bitrate(), f.encoding->vbr ? props->bitrate() * 0.05 : 0);
    }
}

// Runs the CLI's "tags" command through the shell and returns its standard output, discarding
// standard error; aArgs is pasted as is, so callers quote paths. aExitCode is -1 when popen fails
// or the process does not exit normally.
std::string RunCli(const std::string& aArgs, int& aExitCode)
{
    const std::string cmd = std::string("\"") + SONAVO_CLI + "\" tags " + aArgs + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    // Stops when fread returns 0 at end of output or on error; a null pipe skips the loop and
    // leaves the output empty.
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = p ? pclose(p) : -1;
    aExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(TagsCliTest, OneRecordPerFileWithExactlyTheKeys)
{
    const auto& f = GeneratedFiles::files.at(1); // cbr_v23
    const std::string missing = (GeneratedFiles::dir / "missing.mp3").string();
    int rc = -1;
    // An existing file, a path never written and notes.txt, which must come out as an unsupported
    // type; each still yields a record and the run exits with 0.
    const std::string out = RunCli("\"" + f.path.string() + "\" \"" + missing + "\" notes.txt", rc);
    EXPECT_EQ(rc, 0);
    std::istringstream lines(out);
    std::vector<nlohmann::json> records;
    // One JSON object per output line; a line that is not valid JSON throws and fails the test.
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 3u);
    // nlohmann::json keeps object keys sorted, so comparing items() with this alphabetical list
    // checks the exact key set, nothing missing and nothing extra.
    const std::vector<std::string> keys = {
        "album",    "artist", "bitrate",    "channels", "comment", "duration", "error", "file",
        "filesize", "genre",  "samplerate", "title",    "track",   "type",     "valid", "year"};
    for (const auto& r : records) {
        std::vector<std::string> got;
        for (const auto& [k, v] : r.items())
            got.push_back(k);
        EXPECT_EQ(got, keys);
    }
    const TGeneralAudioFile file(f.path.string());
    EXPECT_EQ(records[0]["file"], f.path.string());
    EXPECT_EQ(records[0]["type"], "MPEG Audio");
    EXPECT_EQ(records[0]["error"], "FileErr_None");
    EXPECT_EQ(records[0]["valid"], true);
    EXPECT_EQ(records[0]["title"], file.Title());
    EXPECT_EQ(records[0]["track"], "7");
    EXPECT_EQ(records[0]["duration"], file.Duration());
    EXPECT_EQ(records[0]["filesize"], file.FileSize());
    EXPECT_EQ(records[1]["error"], "FileErr_NoFile");
    EXPECT_EQ(records[1]["valid"], false);
    EXPECT_EQ(records[2]["type"], "Invalid Audiofile");
    EXPECT_EQ(records[2]["error"], "FileErr_NotSupportedFileType");

    // No arguments and an unknown option must both end with exit code 2; their output is ignored.
    RunCli("", rc);
    EXPECT_EQ(rc, 2);
    RunCli("--bogus x.mp3", rc);
    EXPECT_EQ(rc, 2);
}

} // namespace
