// The FLAC, Ogg Vorbis, MP4, WMA, WAV, WavPack and True Audio readers on real files made by ffmpeg and
// tagged by ffmpeg or mutagen, read through the facade and compared with TagLib.
#include "tags/ape_family_files.h"
#include "tags/flac_file.h"
#include "tags/general_audio_file.h"
#include "tags/m4a_file.h"
#include "tags/ogg_vorbis_file.h"
#include "tags/wma_file.h"

#include "format_bytes.h"
#include "tags/id3v2_tag.h"

#include <taglib/apetag.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavpackfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sonavo::tags;
namespace fs = std::filesystem;

namespace {

// The same title is written by ffmpeg and by mutagen, then expected back byte for byte from the
// facade and from TagLib's to8Bit(true). It contains spaces, so every shell command puts it in
// single quotes.
const std::string kTitle = "T\xC3\xAFtle \xE2\x80\x93 \xC3\xBCnicode";

// One row per generated file: its name, the ffmpeg options that make it, who writes its tags, the
// type the facade must report, and which text checks apply.
struct Format
{
    const char* file;
    const char* encode; // ffmpeg output options
    bool apeByMutagen;  // the tags come from mutagen's APEv2 writer instead of ffmpeg
    TAudioFileType type;
    // Whether the facade's title, artist, album, genre, track and year are checked; the WAV row
    // turns these checks off.
    bool texts;
    bool taglibTexts; // TagLib reads only ID3 tags in True Audio files, not APE
};

// The `.wv` and `.tta` rows pass `-map_metadata -1`, so ffmpeg writes no tags and mutagen's APEv2
// writer adds them afterwards.
const std::vector<Format> kFormats = {
    {"a.flac", "-c:a flac", false, at_Flac, true, true},
    {"a.ogg", "-c:a libvorbis", false, at_Ogg, true, true},
    {"a.m4a", "-c:a aac -movflags +faststart", false, at_M4A, true, true},
    {"a.wma", "-c:a wmav2", false, at_Wma, true, true},
    {"a.wav", "-c:a pcm_s16le", false, at_Wav, false, false},
    {"a.wv", "-c:a wavpack -map_metadata -1", true, at_WavPack, true, true},
    {"a.tta", "-c:a tta -map_metadata -1", true, at_TrueAudio, true, false},
};

// Runs a command through the shell and discards its output and errors; callers only compare the
// returned status with 0.
int Shell(const std::string& command)
{
    // The raw status of `std::system` is returned unchanged, so any nonzero value counts as
    // failure.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class RealFiles : public ::testing::Test
{
protected:
    // Runs once for the whole suite. It empties the folder first so that files from an earlier run
    // are never read, and it leaves the folder empty when ffmpeg is absent.
    static void SetUpTestSuite()
    {
        sDir = fs::path(SONAVO_TEST_TMP) / "tags_formats_taglib";
        fs::remove_all(sDir);
        fs::create_directories(sDir);
        // Without ffmpeg no files are made. Tests that look for them then skip instead of failing.
        if (Shell("command -v ffmpeg") != 0) return;
        const std::string metadata = " -metadata title='" + kTitle +
                                     "' -metadata artist=Artist -metadata album=Album -metadata date=2001"
                                     " -metadata track=3 -metadata genre=Rock ";
        for (const auto& f : kFormats) {
            const auto path = (sDir / f.file).string();
            // Each file holds a 6.3 s, 44100 Hz stereo sine tone. The whole-second checks below
            // therefore expect 6. A failing ffmpeg call is not checked here; the tests notice the
            // missing file instead.
            Shell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=6.3 -ac 2 -ar 44100 " +
                  std::string(f.encode) + metadata + "'" + path + "'");
            // The path and the title reach Python as `sys.argv[1]` and `sys.argv[2]`, so the
            // title's bytes never have to be quoted inside the Python source.
            if (f.apeByMutagen)
                Shell("/usr/bin/python3 -c \"import sys; from mutagen.apev2 import APEv2; t = APEv2(); "
                      "t['Title'] = sys.argv[2]; t['Artist'] = 'Artist'; t['Album'] = 'Album'; t['Year'] = "
                      "'2001'; "
                      "t['Track'] = '3'; t['Genre'] = 'Rock'; t.save(sys.argv[1])\" '" +
                      path + "' '" + kTitle + "'");
        }
    }
    // The folder shared by every test of the suite, set in SetUpTestSuite before any of them runs.
    static fs::path sDir;
};
fs::path RealFiles::sDir;

TEST_F(RealFiles, FacadeReadsWhatWasWrittenAndAgreesWithTagLib)
{
    for (const auto& f : kFormats) {
        const auto path = (sDir / f.file).string();
        // GTEST_SKIP returns from the whole test, so the first missing file skips the remaining
        // formats as well.
        if (!fs::exists(path)) GTEST_SKIP() << "ffmpeg could not make " << f.file;
        SCOPED_TRACE(f.file);
        TGeneralAudioFile ours(path);
        EXPECT_EQ(ours.FileType(), f.type);
        EXPECT_TRUE(ours.LastError() == FileErr_None) << AudioErrorName(ours.LastError());
        EXPECT_TRUE(ours.Valid());
        // The facade's size must match the size on disk exactly.
        EXPECT_EQ(ours.FileSize(), std::int64_t(fs::file_size(path)));
        if (f.texts) {
            EXPECT_EQ(ours.Title(), kTitle);
            EXPECT_EQ(ours.Artist(), "Artist");
            EXPECT_EQ(ours.Album(), "Album");
            EXPECT_EQ(ours.Genre(), "Rock");
            // Only the first character is compared, so a track written with a total after the
            // number still passes.
            EXPECT_EQ(ours.Track().substr(0, 1), "3");
            // ffmpeg's WMA muxer names the year "date", which is not a WMA name for it.
            EXPECT_EQ(ours.Year(), f.type == at_Wma ? "" : "2001");
        }

        // Accurate properties make TagLib compute its length as precisely as it can, which serves
        // as the reference for the duration tolerance.
        TagLib::FileRef theirs(path.c_str(), true, TagLib::AudioProperties::Accurate);
        ASSERT_FALSE(theirs.isNull());
        const auto* tag = theirs.tag();
        const auto* props = theirs.audioProperties();
        ASSERT_NE(props, nullptr);
        // TagLib may return no tag at all; the texts are compared only when a tag exists and the
        // row says TagLib reads them.
        if (f.taglibTexts && tag) {
            EXPECT_EQ(ours.Title(), tag->title().to8Bit(true));
            EXPECT_EQ(ours.Artist(), tag->artist().to8Bit(true));
            EXPECT_EQ(ours.Album(), tag->album().to8Bit(true));
            EXPECT_EQ(ours.Genre(), tag->genre().to8Bit(true));
            // atoi reads only the leading number of the facade's track text, so "3/…" becomes 3
            // and matches TagLib's integer.
            EXPECT_EQ(std::atoi(ours.Track().c_str()), int(tag->track()));
        }
        EXPECT_EQ(ours.Samplerate(), props->sampleRate());
        EXPECT_EQ(ours.Channels(), props->channels());
        // Whole seconds here (MP4 truncates, the others round) against TagLib's milliseconds.
        EXPECT_LE(std::abs(ours.Duration() * 1000 - props->lengthInMilliseconds()), 1000)
            << ours.Duration() << " s against " << props->lengthInMilliseconds() << " ms";
    }
}

TEST_F(RealFiles, CliTagsCommandReportsTheNewFormats)
{
    // Every generated file is passed to one CLI run, each path in single quotes.
    std::string args;
    for (const auto& f : kFormats)
        args += " '" + (sDir / f.file).string() + "'";
    // Errors are discarded, so only the CLI's standard output is parsed below.
    FILE* p = popen((std::string("\"") + SONAVO_CLI + "\" tags" + args + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0, collecting the whole output whatever its length.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
        output.append(buffer, n);
    // pclose returns the command's exit status, so 0 means the CLI itself reported success.
    EXPECT_EQ(pclose(p), 0);
    std::size_t records = 0;
    // Counts newline characters: the CLI is expected to print exactly one line per file.
    for (std::size_t at = 0; (at = output.find('\n', at)) != std::string::npos; ++at)
        ++records;
    EXPECT_EQ(records, kFormats.size());
    for (const char* expected :
         {"\"type\":\"Free Lossless Audio Codec\"", "\"type\":\"Ogg/Vorbis\"", "\"type\":\"MPEG-4\"",
          "\"type\":\"Windows Media Audio\"", "\"type\":\"RIFF WAVE\"", "\"type\":\"WavPack\"",
          "\"type\":\"The True Audio\""})
        EXPECT_NE(output.find(expected), std::string::npos) << expected;
    // No record may report a file as unreadable.
    EXPECT_EQ(output.find("\"valid\":false"), std::string::npos) << output;
}

TEST_F(RealFiles, Mp4ItemsWrittenByMutagen)
{
    // Reuses the ffmpeg-made file from SetUpTestSuite and skips when it was not made.
    const auto source = sDir / "a.m4a";
    if (!fs::exists(source)) GTEST_SKIP();
    const auto path = sDir / "mutagen.m4a";
    // The test works on a copy so that `a.m4a` keeps ffmpeg's tags for the other tests.
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    // Mutagen first deletes all existing tags and reopens the file, then writes a title, track 4
    // of 9, disc 1 of 2, a PNG cover holding "PNGDATA" and a free-form MOOD item. The assertions
    // below expect each of these back.
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import sys; from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm; "
                    "m = MP4(sys.argv[1]); m.delete(); m = MP4(sys.argv[1]); m['\\xa9nam'] = 'Mutagen'; "
                    "m['trkn'] = [(4, 9)]; m['disk'] = [(1, 2)]; "
                    "m['covr'] = [MP4Cover(b'PNGDATA', imageformat=MP4Cover.FORMAT_PNG)]; "
                    "m['----:com.apple.iTunes:MOOD'] = [MP4FreeForm(b'calm')]; m.save()\" '" +
                    path.string() + "'"),
              0);
    TGeneralAudioFile ours(path.string());
    ASSERT_EQ(ours.LastError(), FileErr_None);
    ASSERT_NE(ours.M4aFile(), nullptr);
    const TM4AFile& m4a = *ours.M4aFile();
    EXPECT_EQ(ours.Title(), "Mutagen");
    // Unlike Track, the full text with its total is expected here, because mutagen always writes a
    // total of 9.
    EXPECT_EQ(ours.Track(), "4/9");
    EXPECT_EQ(m4a.Disc(), "1/2");
    // The free-form item is found by its mean and name pair.
    EXPECT_EQ(m4a.GetSpecialData("com.apple.iTunes", "MOOD"), "calm");
    std::vector<std::uint8_t> picture;
    TM4APictureFormat format{};
    ASSERT_TRUE(m4a.GetPicture(picture, format));
    EXPECT_EQ(format, TM4APictureFormat::Png);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), "PNGDATA");
    TagLib::FileRef theirs(path.c_str());
    ASSERT_FALSE(theirs.isNull());
    EXPECT_EQ(ours.Title(), theirs.tag()->title().to8Bit(true));
    EXPECT_EQ(4u, theirs.tag()->track());
    EXPECT_LE(std::abs(ours.Duration() * 1000 - theirs.audioProperties()->lengthInMilliseconds()), 1000);
}

// Covers FLAC and Ogg, whose tags sit at the start of the file.
TEST_F(RealFiles, CutFilesStillReadTheirTags)
{
    // A file cut short (an interrupted copy) keeps the tags at its start readable.
    for (const char* name : {"a.flac", "a.ogg"}) {
        const auto path = sDir / name;
        if (!fs::exists(path)) GTEST_SKIP();
        const auto cut = sDir / (std::string("cut-") + name);
        fs::copy_file(path, cut, fs::copy_options::overwrite_existing);
        // Only the first third of the file remains, so the audio and any index at the end are
        // gone.
        fs::resize_file(cut, fs::file_size(path) / 3);
        TGeneralAudioFile ours(cut.string());
        EXPECT_EQ(ours.LastError(), FileErr_None) << name;
        EXPECT_EQ(ours.Title(), kTitle) << name;
        // A positive duration is still required from what is left.
        EXPECT_GT(ours.Duration(), 0) << name;
    }
}

// ---- Shapes that encoders and taggers write every day ----------------------------------------------

std::string Joined(const TagLib::StringList& aValues)
{
    // Joins the values with " / ". This is the form in which the facade returns several values of
    // one item, for example "Anna / Ben".
    std::string out;
    for (const auto& v : aValues)
        out += (out.empty() ? "" : " / ") + v.to8Bit(true);
    return out;
}

// Drains a pipe until EOF and returns everything read.
std::string Read(FILE* aPipe)
{
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, aPipe)) > 0;)
        output.append(buffer, n);
    return output;
}

struct Shape
{
    const char* file;
    // Placeholders are filled by Expand; each command must exit with 0 or the test stops.
    const char* make; // shell command; $F is the file, $S the sine source, $D the folder
    TAudioFileType type;
    const char* title;
    const char* artist;
    const char* genre;
    int channels;
    // The sine source lasts 6.3 s, so every shape expects 6.
    int duration;          // whole seconds
    // False for `pipe.wv`, whose play time and channels are not compared with TagLib's.
    bool taglibProperties; // TagLib reads this shape's play time and channels
};

// Substituted for $S, so every shape uses the same 6.3 s tone as the files made in SetUpTestSuite.
const char* const kSine = "-f lavfi -i sine=frequency=440:duration=6.3";

// Each shape is built fresh inside the test that reads it, not in SetUpTestSuite. An empty
// expected text means the facade must return an empty string.
const std::vector<Shape> kShapes = {
    // ffmpeg writes the audio before the index unless told otherwise.
    {"plain.m4a", "ffmpeg -v error -y $S -ac 2 -c:a aac -metadata title=Plain -metadata artist=Anna $F",
     at_M4A, "Plain", "Anna", "", 2, 6, true},
    // An audiobook: free atom, audio, index with a sound and a chapter text track, chapter list in udta.
    {"book.m4b",
     "printf ';FFMETADATA1\\ntitle=Kapitelbuch\\nartist=Erz\\303\\244hlerin\\n[CHAPTER]\\nTIMEBASE=1/1000\\n"
     "START=0\\nEND=3000\\ntitle=Eins\\n[CHAPTER]\\nTIMEBASE=1/1000\\nSTART=3000\\nEND=6300\\ntitle=Zwei\\n' "
     "> "
     "$D/chapters.txt && ffmpeg -v error -y $S -i $D/chapters.txt -map 0:a -map_metadata 1 -map_chapters 1 "
     "-ac 2 -ar 22050 -c:a aac $F",
     at_M4A, "Kapitelbuch", "Erz\xC3\xA4hlerin", "", 2, 6, true},
    // A video: the picture track comes first.
    {"video.mp4",
     "ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=5:duration=6.3 $S -c:v mpeg4 -ac 2 -c:a aac "
     "-metadata title=Film $F",
     at_M4A, "Film", "", "", 2, 6, true},
    // An audiobook without tags: udta holds a meta with an empty item list, then the chapter list.
    {"untagged.m4b",
     "printf ';FFMETADATA1\\n[CHAPTER]\\nTIMEBASE=1/1000\\nSTART=0\\nEND=3000\\ntitle=Eins\\n' > $D/one.txt "
     "&& "
     "ffmpeg -v error -y $S -i $D/one.txt -map 0:a -map_metadata -1 -map_chapters 1 -fflags +bitexact -ac 2 "
     "-c:a aac $F",
     at_M4A, "", "", "", 2, 6, true},
    // QuickTime's meta atom has no version word: the handler follows at once (made from ffmpeg's file by
    // dropping the word and shrinking the atoms around it; the index lies behind the audio).
    {"quicktime-meta.m4a",
     "ffmpeg -v error -y $S -ac 2 -c:a aac -metadata title=Zeitung -metadata artist=Anna $F && "
     "/usr/bin/python3 "
     "-c \"import sys; p = sys.argv[1]; d = bytearray(open(p, 'rb').read()); v = d.rindex(b'moov') - 4; "
     "u = d.index(b'udta', v) - 4; m = d.index(b'meta', u) - 4; del d[m + 8:m + 12]; "
     "[d.__setitem__(slice(a, a + 4), (int.from_bytes(d[a:a + 4], 'big') - 4).to_bytes(4, 'big')) "
     "for a in (v, u, m)]; open(p, 'wb').write(d)\" $F",
     at_M4A, "Zeitung", "Anna", "", 2, 6, true},
    // WavPack from ffmpeg: 5.1 as three stereo blocks per frame.
    {"surround.wv",
     "ffmpeg -v error -y $S -af aformat=channel_layouts=5.1 -c:a wavpack $F && /usr/bin/python3 -c \"import "
     "sys; "
     "from mutagen.apev2 import APEv2; t = APEv2(); t['Title'] = 'Surround'; t['Artist'] = ['Anna', 'Ben']; "
     "t['Genre'] = ['Rock', 'Pop']; t.save(sys.argv[1])\" $F",
     at_WavPack, "Surround", "Anna / Ben", "Rock / Pop", 6, 6, true},
    // WavPack written into a pipe: the first block's sample count is never filled in.
    {"pipe.wv",
     "ffmpeg -v error -y $S -ac 2 -c:a wavpack -f wv pipe:1 > $F && /usr/bin/python3 -c \"import sys; "
     "from mutagen.apev2 import APEv2; t = APEv2(); t['Title'] = 'Pipe'; t.save(sys.argv[1])\" $F",
     at_WavPack, "Pipe", "", "", 2, 6, false},
    // ID3v2.4 with the genre as a bare number.
    {"number.mp3",
     "ffmpeg -v error -y $S -ac 2 -c:a libmp3lame -id3v2_version 4 -metadata title=Nummer -metadata genre=35 "
     "$F",
     at_Mp3, "Nummer", "", "House", 2, 6, true},
    // Ogg Vorbis with a cover picture in the comments: the comment packet spans several pages.
    {"cover.ogg",
     "ffmpeg -v error -y $S -ac 2 -c:a libvorbis $F && /usr/bin/python3 -c \"import sys, base64; "
     "from mutagen.oggvorbis import OggVorbis; from mutagen.flac import Picture; p = Picture(); p.type = 3; "
     "p.mime = 'image/png'; p.data = bytes(range(256)) * 1200; f = OggVorbis(sys.argv[1]); "
     "f['title'] = 'Mit Bild'; f['artist'] = 'Anna'; "
     "f['metadata_block_picture'] = [base64.b64encode(p.write()).decode()]; f.save()\" $F",
     at_Ogg, "Mit Bild", "Anna", "", 2, 6, true},
};

// Replaces every occurrence of $F, $S and $D. The file and folder values are put in single quotes
// so paths with blanks stay one shell word.
std::string Expand(std::string aText, const fs::path& aFile)
{
    const std::pair<std::string, std::string> vars[] = {
        {"$F", "'" + aFile.string() + "'"}, {"$S", kSine}, {"$D", "'" + aFile.parent_path().string() + "'"}};
    // After each replacement the search starts again from the beginning of the text.
    for (const auto& [name, value] : vars)
        for (std::size_t at; (at = aText.find(name)) != std::string::npos;)
            aText.replace(at, name.size(), value);
    return aText;
}

TEST_F(RealFiles, EverydayShapesReadRightAndAgreeWithTagLib)
{
    // Unlike the earlier tests, this one skips outright when ffmpeg is missing, because it builds
    // its own files.
    if (Shell("command -v ffmpeg") != 0) GTEST_SKIP() << "no ffmpeg";
    std::string args;
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.file);
        const auto path = sDir / shape.file;
        // A failing build command stops the test here, before anything is read.
        ASSERT_EQ(Shell(Expand(shape.make, path)), 0);
        // The paths collected here feed the CLI run and the library run after the loop.
        args += " '" + path.string() + "'";

        TGeneralAudioFile ours(path.string());
        EXPECT_EQ(ours.FileType(), shape.type);
        EXPECT_EQ(ours.LastError(), FileErr_None) << AudioErrorName(ours.LastError());
        EXPECT_TRUE(ours.Valid());
        EXPECT_EQ(ours.Title(), shape.title);
        EXPECT_EQ(ours.Artist(), shape.artist);
        EXPECT_EQ(ours.Genre(), shape.genre);
        EXPECT_EQ(ours.Channels(), shape.channels);
        EXPECT_EQ(ours.Duration(), shape.duration);
        // Any readable shape must report some bitrate, whatever its format.
        EXPECT_GT(ours.Bitrate(), 0);

        TagLib::FileRef theirs(path.c_str(), true, TagLib::AudioProperties::Accurate);
        ASSERT_FALSE(theirs.isNull());
        ASSERT_NE(theirs.tag(), nullptr);
        // TagLib's property map joins the values of an APE item with blanks; the item keeps them apart.
        auto values = [&](const char* aKey) {
            // WavPack files with an APE tag read the item directly. A missing item gives an empty
            // string, matching the facade's empty text.
            if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(theirs.file()); wv && wv->APETag()) {
                const auto& items = wv->APETag()->itemListMap();
                const auto item = items.find(aKey);
                return item == items.end() ? std::string() : Joined(item->second.values());
            }
            // For other formats the property map's values are joined the same way; a key absent
            // from the map yields an empty list, which Joined turns into "".
            return Joined(theirs.tag()->properties()[aKey]);
        };
        EXPECT_EQ(ours.Title(), values("TITLE"));
        EXPECT_EQ(ours.Artist(), values("ARTIST"));
        EXPECT_EQ(ours.Genre(), values("GENRE"));
        // Samplerate, channels and duration are compared only for shapes TagLib can measure.
        if (shape.taglibProperties) {
            const auto* props = theirs.audioProperties();
            ASSERT_NE(props, nullptr);
            EXPECT_EQ(ours.Samplerate(), props->sampleRate());
            EXPECT_EQ(ours.Channels(), props->channels());
            EXPECT_LE(std::abs(ours.Duration() * 1000 - props->lengthInMilliseconds()), 1000)
                << ours.Duration() << " s against " << props->lengthInMilliseconds() << " ms";
        }
    }

    // The command line tool reads every one of them.
    FILE* p = popen((std::string("\"") + SONAVO_CLI + "\" tags" + args + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    const std::string output = Read(p);
    EXPECT_EQ(pclose(p), 0);
    // Every shape built above must come out readable from the CLI.
    EXPECT_EQ(output.find("\"valid\":false"), std::string::npos) << output;
    for (const char* expected :
         {"\"title\":\"Kapitelbuch\"", "\"type\":\"MPEG-4\"", "\"artist\":\"Anna / Ben\"", "\"channels\":6",
          "\"genre\":\"House\"", "\"title\":\"Mit Bild\""})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;

    // And the library takes them in with their texts and play times.
    const auto library = sDir / "shapes.mbk";
    // The library file is removed first, so the added count covers only this run's files.
    fs::remove(library);
    p = popen(
        (std::string("\"") + SONAVO_CLI + "\" library add '" + library.string() + "'" + args + " 2>/dev/null")
            .c_str(),
        "r");
    ASSERT_NE(p, nullptr);
    const std::string added = Read(p);
    EXPECT_EQ(pclose(p), 0);
    // The trailing comma makes sure the count is exactly the number of shapes and not a longer
    // number starting with the same digits.
    EXPECT_NE(added.find("\"added\":" + std::to_string(kShapes.size()) + ","), std::string::npos) << added;
    for (const auto& shape : kShapes) {
        // Without a title tag the library takes the file name.
        const std::string title = *shape.title ? shape.title : fs::path(shape.file).stem().string();
        // Every display ends in "(0:06m)" because each shape lasts 6.3 s.
        const std::string display =
            std::string(*shape.artist ? shape.artist : "-") + " | " + title + " | (0:06m)";
        EXPECT_NE(added.find("\"display\":\"" + display + "\""), std::string::npos) << display << "\n"
                                                                                    << added;
    }
}

// WavPack shapes that ffmpeg does not write, built byte by byte: DSD audio, a rate outside the table, a
// count left unknown by an encoder that read from a pipe.
std::string WvBlock(std::uint32_t total, std::uint32_t index, std::uint32_t samples, std::uint32_t flags,
                    const std::string& subBlocks)
{
    using namespace format_bytes;
    // The size field counts the bytes that follow it: 24 more header bytes, the sub-blocks and 200
    // filler bytes. The header carries the total sample count, this block's first sample, its
    // sample count and the flags.
    return "wvpk" + LE32(std::uint32_t(24 + subBlocks.size() + 200)) + LE16(0x410) + zeros(2) + LE32(total) +
           LE32(index) + LE32(samples) + LE32(flags) + LE32(0) + subBlocks + std::string(200, '\x55');
}

TEST(HandMadeWavPack, AgreesWithTagLib)
{
    using namespace format_bytes;
    constexpr std::uint32_t kFrame = 0x1800, kDsd = 0x80000000u; // initial and final block
    std::string unknown;
    // Five blocks of 44100 samples each with the total left at 0xFFFFFFFF. The expected 5 s (5 ×
    // 44100 / 44100) can only come from counting the blocks.
    for (std::uint32_t i = 0; i < 5; ++i)
        unknown += WvBlock(0xFFFFFFFFu, i * 44100, 44100, 1 | (9u << 23) | kFrame, "");
    struct Case
    {
        const char* file;
        std::string bytes;
        int rate, duration;
    };
    // The durations follow from total ÷ rate: 352800 × 300 samples at 352800 Hz gives 300 s, and
    // 37800 × 7 samples at 37800 Hz gives 7 s.
    const std::vector<Case> cases = {
        {"dsd64.wv", WvBlock(352800 * 300, 0, 352800, kDsd | (12u << 23) | kFrame, "\x0E\x05\x02" + zeros(9)),
         352800, 300},
        {"rate37800.wv", WvBlock(37800 * 7, 0, 37800, 1 | (15u << 23) | kFrame, "\x27\x02" + LE32(37800)),
         37800, 7},
        {"unknown.wv", unknown, 44100, 5},
    };
    const fs::path dir = fs::path(SONAVO_TEST_TMP) / "tags_wavpack_handmade";
    fs::create_directories(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = (dir / c.file).string();
        // The bytes are written anew on every run, replacing any earlier file.
        std::ofstream(path, std::ios::binary) << c.bytes;
        TGeneralAudioFile ours(path);
        EXPECT_TRUE(ours.Valid());
        EXPECT_EQ(ours.Samplerate(), c.rate);
        EXPECT_EQ(ours.Duration(), c.duration);
        TagLib::FileRef theirs(path.c_str(), true, TagLib::AudioProperties::Accurate);
        ASSERT_FALSE(theirs.isNull());
        ASSERT_NE(theirs.audioProperties(), nullptr);
        EXPECT_EQ(ours.Samplerate(), theirs.audioProperties()->sampleRate());
        EXPECT_EQ(ours.Channels(), theirs.audioProperties()->channels());
        // Exact equality in milliseconds holds because every case here lasts a whole number of
        // seconds.
        EXPECT_EQ(ours.Duration() * 1000, theirs.audioProperties()->lengthInMilliseconds());
    }
}

TEST(GenreNumbers, ExtendedNamesAreTheOnesTagLibKnows)
{
    // Each number from 148 to 191 must resolve to the same name as TagLib's ID3v1 genre list.
    for (int n = 148; n <= 191; ++n)
        EXPECT_EQ(ResolveID3Genre(std::to_string(n)), TagLib::ID3v1::genre(n).to8Bit(true)) << n;
}

TEST(FormatFacade, ExtensionsChooseTheReadersAndTypedAccess)
{
    const fs::path dir = fs::path(SONAVO_TEST_TMP) / "tags_formats_facade";
    fs::create_directories(dir);
    struct Case
    {
        // Mixed-case names such as "x.FLAC" and "x.Mp4" show that the extension is matched
        // regardless of case.
        const char* name;
        TAudioFileType type;
        TAudioError missing; // the file does not exist
        // WMA and WAV report no error for an empty file, while the other readers each give their
        // own error.
        TAudioError empty;   // the file has no bytes
    };
    const std::vector<Case> cases = {
        {"x.FLAC", at_Flac, FileErr_NoFile, FlacErr_InvalidFlacFile},
        {"x.fla", at_Flac, FileErr_NoFile, FlacErr_InvalidFlacFile},
        {"x.oga", at_Ogg, FileErr_NoFile, OVErr_InvalidFirstPageHeader},
        {"x.Mp4", at_M4A, FileErr_NoFile, M4aErr_Invalid_TopLevelAtom},
        {"x.m4b", at_M4A, FileErr_NoFile, M4aErr_Invalid_TopLevelAtom},
        {"x.mac", at_Monkey, FileErr_NoFile, ApeErr_NoTag},
        {"x.wv", at_WavPack, FileErr_NoFile, ApeErr_NoTag},
        {"x.mp+", at_MusePack, FileErr_NoFile, ApeErr_NoTag},
        {"x.ofs", at_OptimFrog, FileErr_NoFile, ApeErr_NoTag},
        {"x.tta", at_TrueAudio, FileErr_NoFile, ApeErr_NoTag},
        {"x.wma", at_Wma, FileErr_NoFile, FileErr_None},
        {"x.wav", at_Wav, FileErr_NoFile, FileErr_None},
    };
    for (const auto& c : cases) {
        const auto path = (dir / c.name).string();
        // Removing the file first makes the missing case hold even after an earlier run left an
        // empty file behind.
        fs::remove(path);
        TGeneralAudioFile missing(path);
        EXPECT_EQ(missing.FileType(), c.type) << c.name;
        EXPECT_EQ(missing.LastError(), c.missing) << c.name;
        EXPECT_EQ(missing.Title(), "") << c.name;
        // A missing file must still give an empty title and zero duration rather than leftover
        // values.
        EXPECT_EQ(missing.Duration(), 0) << c.name;
        // Creates the file with no bytes.
        std::ofstream(path, std::ios::binary).flush();
        TGeneralAudioFile empty(path);
        EXPECT_EQ(empty.LastError(), c.empty) << c.name;
        EXPECT_EQ(empty.FileSize(), 0) << c.name;
        // Each typed accessor must return non-null only for its own type, even though the file
        // could not be read.
        EXPECT_EQ(empty.FlacFile() != nullptr, c.type == at_Flac) << c.name;
        EXPECT_EQ(empty.OggFile() != nullptr, c.type == at_Ogg) << c.name;
        EXPECT_EQ(empty.M4aFile() != nullptr, c.type == at_M4A) << c.name;
        // The APE-family readers are taken as the enum range from at_Monkey to at_TrueAudio, so
        // the base accessor must be non-null for the five such cases here.
        EXPECT_EQ(empty.BaseApeFile() != nullptr, c.type >= at_Monkey && c.type <= at_TrueAudio) << c.name;
        EXPECT_EQ(empty.MonkeyFile() != nullptr, c.type == at_Monkey) << c.name;
        EXPECT_EQ(empty.WavPackFile() != nullptr, c.type == at_WavPack) << c.name;
        EXPECT_EQ(empty.MusePackFile() != nullptr, c.type == at_MusePack) << c.name;
        EXPECT_EQ(empty.OptimFrogFile() != nullptr, c.type == at_OptimFrog) << c.name;
        EXPECT_EQ(empty.TrueAudioFile() != nullptr, c.type == at_TrueAudio) << c.name;
        EXPECT_EQ(empty.WmaFile() != nullptr, c.type == at_Wma) << c.name;
        EXPECT_EQ(empty.WavFile() != nullptr, c.type == at_Wav) << c.name;
    }
}

} // namespace
