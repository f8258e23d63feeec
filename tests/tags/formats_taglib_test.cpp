// The FLAC, Ogg Vorbis, MP4, WMA, WAV, WavPack and True Audio readers on real files made by ffmpeg and
// tagged by ffmpeg or mutagen, read through the facade and compared with TagLib.
#include "ape_family_files.h"
#include "flac_file.h"
#include "general_audio_file.h"
#include "m4a_file.h"
#include "ogg_vorbis_file.h"
#include "wma_file.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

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

const std::string kTitle = "T\xC3\xAFtle \xE2\x80\x93 \xC3\xBCnicode";

struct Format
{
    const char* file;
    const char* encode; // ffmpeg output options
    bool apeByMutagen;  // the tags come from mutagen's APEv2 writer instead of ffmpeg
    TAudioFileType type;
    bool texts;
    bool taglibTexts; // TagLib reads only ID3 tags in True Audio files, not APE
};

const std::vector<Format> kFormats = {
    {"a.flac", "-c:a flac", false, at_Flac, true, true},
    {"a.ogg", "-c:a libvorbis", false, at_Ogg, true, true},
    {"a.m4a", "-c:a aac -movflags +faststart", false, at_M4A, true, true},
    {"a.wma", "-c:a wmav2", false, at_Wma, true, true},
    {"a.wav", "-c:a pcm_s16le", false, at_Wav, false, false},
    {"a.wv", "-c:a wavpack -map_metadata -1", true, at_WavPack, true, true},
    {"a.tta", "-c:a tta -map_metadata -1", true, at_TrueAudio, true, false},
};

int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class RealFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sDir = fs::path(SONAVO_TEST_TMP) / "tags_formats_taglib";
        fs::remove_all(sDir);
        fs::create_directories(sDir);
        if (Shell("command -v ffmpeg") != 0) return;
        const std::string metadata = " -metadata title='" + kTitle +
                                     "' -metadata artist=Artist -metadata album=Album -metadata date=2001"
                                     " -metadata track=3 -metadata genre=Rock ";
        for (const auto& f : kFormats) {
            const auto path = (sDir / f.file).string();
            Shell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=6.3 -ac 2 -ar 44100 " +
                  std::string(f.encode) + metadata + "'" + path + "'");
            if (f.apeByMutagen)
                Shell("/usr/bin/python3 -c \"import sys; from mutagen.apev2 import APEv2; t = APEv2(); "
                      "t['Title'] = sys.argv[2]; t['Artist'] = 'Artist'; t['Album'] = 'Album'; t['Year'] = "
                      "'2001'; "
                      "t['Track'] = '3'; t['Genre'] = 'Rock'; t.save(sys.argv[1])\" '" +
                      path + "' '" + kTitle + "'");
        }
    }
    static fs::path sDir;
};
fs::path RealFiles::sDir;

TEST_F(RealFiles, FacadeReadsWhatWasWrittenAndAgreesWithTagLib)
{
    for (const auto& f : kFormats) {
        const auto path = (sDir / f.file).string();
        if (!fs::exists(path)) GTEST_SKIP() << "ffmpeg could not make " << f.file;
        SCOPED_TRACE(f.file);
        TGeneralAudioFile ours(path);
        EXPECT_EQ(ours.FileType(), f.type);
        EXPECT_TRUE(ours.LastError() == FileErr_None) << AudioErrorName(ours.LastError());
        EXPECT_TRUE(ours.Valid());
        EXPECT_EQ(ours.FileSize(), std::int64_t(fs::file_size(path)));
        if (f.texts) {
            EXPECT_EQ(ours.Title(), kTitle);
            EXPECT_EQ(ours.Artist(), "Artist");
            EXPECT_EQ(ours.Album(), "Album");
            EXPECT_EQ(ours.Genre(), "Rock");
            EXPECT_EQ(ours.Track().substr(0, 1), "3");
            // ffmpeg's WMA muxer names the year "date", which is not a WMA name for it.
            EXPECT_EQ(ours.Year(), f.type == at_Wma ? "" : "2001");
        }

        TagLib::FileRef theirs(path.c_str(), true, TagLib::AudioProperties::Accurate);
        ASSERT_FALSE(theirs.isNull());
        const auto* tag = theirs.tag();
        const auto* props = theirs.audioProperties();
        ASSERT_NE(props, nullptr);
        if (f.taglibTexts && tag) {
            EXPECT_EQ(ours.Title(), tag->title().to8Bit(true));
            EXPECT_EQ(ours.Artist(), tag->artist().to8Bit(true));
            EXPECT_EQ(ours.Album(), tag->album().to8Bit(true));
            EXPECT_EQ(ours.Genre(), tag->genre().to8Bit(true));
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
    std::string args;
    for (const auto& f : kFormats)
        args += " '" + (sDir / f.file).string() + "'";
    FILE* p = popen((std::string("\"") + SONAVO_CLI + "\" tags" + args + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
        output.append(buffer, n);
    EXPECT_EQ(pclose(p), 0);
    std::size_t records = 0;
    for (std::size_t at = 0; (at = output.find('\n', at)) != std::string::npos; ++at)
        ++records;
    EXPECT_EQ(records, kFormats.size());
    for (const char* expected :
         {"\"type\":\"Free Lossless Audio Codec\"", "\"type\":\"Ogg/Vorbis\"", "\"type\":\"MPEG-4\"",
          "\"type\":\"Windows Media Audio\"", "\"type\":\"RIFF WAVE\"", "\"type\":\"WavPack\"",
          "\"type\":\"The True Audio\""})
        EXPECT_NE(output.find(expected), std::string::npos) << expected;
    EXPECT_EQ(output.find("\"valid\":false"), std::string::npos) << output;
}

TEST_F(RealFiles, Mp4ItemsWrittenByMutagen)
{
    const auto source = sDir / "a.m4a";
    if (!fs::exists(source)) GTEST_SKIP();
    const auto path = sDir / "mutagen.m4a";
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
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
    EXPECT_EQ(ours.Track(), "4/9");
    EXPECT_EQ(m4a.Disc(), "1/2");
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

TEST_F(RealFiles, CutFilesStillReadTheirTags)
{
    // A file cut short (an interrupted copy) keeps the tags at its start readable.
    for (const char* name : {"a.flac", "a.ogg"}) {
        const auto path = sDir / name;
        if (!fs::exists(path)) GTEST_SKIP();
        const auto cut = sDir / (std::string("cut-") + name);
        fs::copy_file(path, cut, fs::copy_options::overwrite_existing);
        fs::resize_file(cut, fs::file_size(path) / 3);
        TGeneralAudioFile ours(cut.string());
        EXPECT_EQ(ours.LastError(), FileErr_None) << name;
        EXPECT_EQ(ours.Title(), kTitle) << name;
        EXPECT_GT(ours.Duration(), 0) << name;
    }
}

TEST(FormatFacade, ExtensionsChooseTheReadersAndTypedAccess)
{
    const fs::path dir = fs::path(SONAVO_TEST_TMP) / "tags_formats_facade";
    fs::create_directories(dir);
    struct Case
    {
        const char* name;
        TAudioFileType type;
        TAudioError missing; // the file does not exist
        TAudioError empty;   // the file has no bytes
    };
    const std::vector<Case> cases = {
        {"x.FLAC", at_Flac, FileErr_NoFile, FlacErr_InvalidFlacFile},
        {"x.fla", at_Flac, FileErr_NoFile, FlacErr_InvalidFlacFile},
        {"x.oga", at_Ogg, FileErr_NoFile, OVErr_InvalidFirstPageHeader},
        {"x.Mp4", at_M4A, FileErr_NoFile, M4aErr_Invalid_TopLevelAtom},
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
        fs::remove(path);
        TGeneralAudioFile missing(path);
        EXPECT_EQ(missing.FileType(), c.type) << c.name;
        EXPECT_EQ(missing.LastError(), c.missing) << c.name;
        EXPECT_EQ(missing.Title(), "") << c.name;
        EXPECT_EQ(missing.Duration(), 0) << c.name;
        std::ofstream(path, std::ios::binary).flush();
        TGeneralAudioFile empty(path);
        EXPECT_EQ(empty.LastError(), c.empty) << c.name;
        EXPECT_EQ(empty.FileSize(), 0) << c.name;
        EXPECT_EQ(empty.FlacFile() != nullptr, c.type == at_Flac) << c.name;
        EXPECT_EQ(empty.OggFile() != nullptr, c.type == at_Ogg) << c.name;
        EXPECT_EQ(empty.M4aFile() != nullptr, c.type == at_M4A) << c.name;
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
