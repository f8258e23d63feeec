// The facade and the helpers every reader shares.
#include "tags/general_audio_file.h"
#include "tags/id3_genres.h"
#include "tags/tag_stream.h"
#include "tags/tag_text.h"
#include "tags/tag_utils.h"

#include <gtest/gtest.h>

#if SONAVO_TAGS_POSIX_FILES
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sonavo::tags;

namespace {

// Returns a per-suite scratch folder under SONAVO_TEST_TMP; create_directories succeeds quietly
// when the folder already exists, so each test may call it again.
std::string TempDir()
{
    const auto dir = std::filesystem::path(SONAVO_TEST_TMP) / "tags_common";
    std::filesystem::create_directories(dir);
    return dir.string();
}

void WriteFile(const std::string& aName, const std::string& aBytes)
{
    // Binary mode keeps the bytes as given, and the temporary stream is destroyed at the end of
    // the statement, which flushes and closes the file before any reader opens it.
    std::ofstream(aName, std::ios::binary) << aBytes;
}

// Only the text after the last dot of the last path component picks the kind, matched without
// regard to case: "x/y.z/a.mp2" uses "mp2", "dir.mp3/noext" has no extension, and neither "a.mp3x"
// nor the empty extension of "a." matches anything.
TEST(AudioFileTypeTest, ExtensionChoosesKindInTableOrder)
{
    struct Case
    {
        const char* name;
        TAudioFileType type;
    };
    const Case cases[] = {
        {"a.mp3", at_Mp3},
        {"a.MP3", at_Mp3},
        {"a.Mp3", at_Mp3},
        {"x/y.z/a.mp2", at_Mp3},
        {"a.mp1", at_Mp3},
        {"a.ogg", at_Ogg},
        {"a.oga", at_Ogg},
        {"a.flac", at_Flac},
        {"a.fla", at_Flac},
        {"a.m4a", at_M4A},
        {"a.mp4", at_M4A},
        {"a.ape", at_Monkey},
        {"a.mac", at_Monkey},
        {"a.wv", at_WavPack},
        {"a.mpc", at_MusePack},
        {"a.mp+", at_MusePack},
        {"a.mpp", at_MusePack},
        {"a.ofr", at_OptimFrog},
        {"a.ofs", at_OptimFrog},
        {"a.tta", at_TrueAudio},
        {"a.wma", at_Wma},
        {"a.WAV", at_Wav},
        {"a.mp3x", at_Invalid},
        {"noext", at_Invalid},
        {"dir.mp3/noext", at_Invalid},
        {"", at_Invalid},
        {"a.", at_Invalid},
    };
    // Each name is split by ExtractFileExt and then mapped, and the name is streamed into the
    // failure message so a failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(AudioFileTypeFromExtension(ExtractFileExt(c.name)), c.type) << c.name;
}

TEST(AudioFileTypeTest, NamesOfKindsAndErrors)
{
    // A value outside the enum, such as 200, gets the same text as at_Invalid instead of failing.
    EXPECT_EQ(AudioFileTypeName(at_Invalid), "Invalid Audiofile");
    EXPECT_EQ(AudioFileTypeName(at_Mp3), "MPEG Audio");
    EXPECT_EQ(AudioFileTypeName(at_Flac), "Free Lossless Audio Codec");
    EXPECT_EQ(AudioFileTypeName(at_Wav), "RIFF WAVE");
    EXPECT_EQ(AudioFileTypeName(TAudioFileType(200)), "Invalid Audiofile");
    EXPECT_EQ(AudioErrorName(FileErr_None), "FileErr_None");
    EXPECT_EQ(AudioErrorName(Mp3ERR_NoTag), "Mp3ERR_NoTag");
    EXPECT_EQ(AudioErrorName(M4aErr_RemovingNotSupported), "M4aErr_RemovingNotSupported");
    EXPECT_EQ(AudioErrorName(FileErr_NotSupportedFileType), "FileErr_NotSupportedFileType");
    // TAudioError(48) expects an empty name, while the loop below requires a non-empty name for
    // each value from 0 up to AudioErrorCount - 1.
    EXPECT_EQ(AudioErrorName(TAudioError(48)), "");
    for (int i = 0; i < AudioErrorCount; ++i)
        EXPECT_FALSE(AudioErrorName(TAudioError(i)).empty()) << i;
}

TEST(GeneralAudioFileTest, UnknownExtensionHasNoReader)
{
    // Each extension maps to no kind, so the facade creates no reader, BaseAudioFile stays null,
    // LastError is FileErr_NotSupportedFileType and every property is empty or zero; the path is
    // kept as given even when its folder does not exist.
    for (const char* name : {"song.mp3x", "song", "/no/such/dir/file.txt"}) {
        TGeneralAudioFile f(name);
        EXPECT_EQ(f.FileType(), at_Invalid) << name;
        EXPECT_EQ(f.LastError(), FileErr_NotSupportedFileType) << name;
        EXPECT_EQ(f.FileTypeName(), "Invalid Audiofile");
        EXPECT_EQ(f.BaseAudioFile(), nullptr);
        EXPECT_EQ(f.Filename(), name);
        EXPECT_FALSE(f.Valid());
        EXPECT_EQ(f.Title(), "");
        EXPECT_EQ(f.Duration(), 0);
        EXPECT_EQ(f.FileSize(), 0);
    }
}

TEST(GeneralAudioFileTest, MissingFileKeepsItsKind)
{
    // A known extension still sets FileType when the file cannot be found; only LastError shows
    // that nothing was read, and the tag getters stay empty.
    for (const char* name : {"/no/such/file.flac", "/no/such/file.mp3", "/no/such/file.wv"}) {
        TGeneralAudioFile f(name);
        EXPECT_NE(f.FileType(), at_Invalid) << name;
        EXPECT_EQ(f.LastError(), FileErr_NoFile) << name;
        EXPECT_EQ(f.Title(), "");
        EXPECT_EQ(f.Artist(), "");
        EXPECT_EQ(f.Duration(), 0);
        EXPECT_FALSE(f.Valid());
    }
    // Checks one kind exactly, since the loop only requires a kind other than at_Invalid.
    EXPECT_EQ(TGeneralAudioFile("/no/such/file.flac").FileType(), at_Flac);
}

TEST(GeneralAudioFileTest, FolderIsNoFile)
{
    // A directory whose name ends in ".mp3" has a kind by its extension but must still be rejected
    // as FileErr_NoFile, with size 0.
    const std::string folder = TempDir() + "/folder.mp3";
    std::filesystem::create_directories(folder);
    TGeneralAudioFile f(folder);
    EXPECT_EQ(f.FileType(), at_Mp3);
    EXPECT_EQ(f.LastError(), FileErr_NoFile);
    EXPECT_EQ(f.FileSize(), 0);
}

#if SONAVO_TAGS_POSIX_FILES
TEST(GeneralAudioFileTest, NamedPipeIsNotReadNorWaitedFor)
{
    // The pipe is removed first because mkfifo fails when the path exists, as it does after an
    // earlier run.
    const std::string pipe = TempDir() + "/pipe.mp3";
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
    // constructor waited; it must instead return with FileErr_FileOpenR.
    TGeneralAudioFile f(pipe);
    EXPECT_EQ(f.LastError(), FileErr_FileOpenR);
    EXPECT_FALSE(f.Valid());
}
#endif

TEST(GenreTest, ListAndCaseInsensitiveLookup)
{
    // The list holds indices 0 to 147; an index outside that range on either side gives an empty
    // string.
    EXPECT_EQ(ID3Genres.Count(), 148);
    EXPECT_EQ(ID3Genres[0], "Blues");
    EXPECT_EQ(ID3Genres[17], "Rock");
    EXPECT_EQ(ID3Genres[125], "Dance Hall");
    EXPECT_EQ(ID3Genres[147], "Synthpop");
    EXPECT_EQ(ID3Genres[148], "");
    EXPECT_EQ(ID3Genres[-1], "");
    // IndexOf compares without regard to case but does not trim, so "Rock " with its trailing
    // space and the empty string both give -1.
    EXPECT_EQ(ID3Genres.IndexOf("rock"), 17);
    EXPECT_EQ(ID3Genres.IndexOf("ROCK & ROLL"), 78);
    EXPECT_EQ(ID3Genres.IndexOf("synthpop"), 147);
    EXPECT_EQ(ID3Genres.IndexOf("Rock "), -1);
    EXPECT_EQ(ID3Genres.IndexOf(""), -1);
}

TEST(HelperTest, Synchsafe)
{
    // Each byte contributes 7 bits: a gives (2 << 7) | 1 = 257, and four 0x7F bytes give 28 set
    // bits, 0x0FFFFFFF.
    const std::uint8_t a[] = {0x00, 0x00, 0x02, 0x01};
    const std::uint8_t b[] = {0x7F, 0x7F, 0x7F, 0x7F};
    EXPECT_EQ(SynchsafeToInt(a), 257u);
    EXPECT_EQ(SynchsafeToInt(b), 0x0FFFFFFFu);
}

TEST(HelperTest, LeadingID3v2Size)
{
    struct Case
    {
        std::string bytes;
        std::int64_t size;
    };
    // Each size is the 10-byte header plus the synchsafe body size: 10 + 257 = 267, and 277 adds
    // the 10-byte footer; version 2 with size 0 gives 10, while version 5, a 9-byte header or a
    // non-ID3 start give 0.
    const Case cases[] = {
        {std::string("ID3\x03\x00\x00\x00\x00\x02\x01", 10), 267},
        {std::string("ID3\x04\x00\x10\x00\x00\x02\x01", 10), 277}, // footer counts with 2.4
        {std::string("ID3\x03\x00\x10\x00\x00\x02\x01", 10), 267}, // but not with 2.3
        {std::string("ID3\x02\x00\x00\x00\x00\x00\x00", 10), 10},
        {std::string("ID3\x05\x00\x00\x00\x00\x02\x01", 10), 0},
        {std::string("ID3\x03\x00\x00\x00\x00", 9), 0},
        {std::string("fLaC\x00\x00\x00\x00\x00\x00", 10), 0},
    };
    for (const auto& c : cases) {
        // Reads from memory, so these cases need no files.
        TMemoryStream s(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(LeadingID3v2Size(s), c.size);
    }
}

TEST(HelperTest, FileExistsAndStreamStaysInsideTheFile)
{
    const std::string dir = TempDir();
    const std::string name = dir + "/exists.bin";
    // 20000 bytes of 'x' ending in one 'z', so a read that reaches the last byte can be
    // recognised.
    std::string bytes(20000, 'x');
    bytes[19999] = 'z';
    WriteFile(name, bytes);
    EXPECT_TRUE(FileExists(name));
    // FileExists is false for a folder and an empty name as well as for a missing path.
    EXPECT_FALSE(FileExists(dir));
    EXPECT_FALSE(FileExists(dir + "/missing.bin"));
    EXPECT_FALSE(FileExists(""));

    TFileStream s;
    ASSERT_TRUE(s.Open(name));
    EXPECT_EQ(s.Size(), 20000);
    char buf[16];
    // Seek clamps into [0, Size]: from 19990 a 16-byte Read returns the 10 bytes left, -5 lands on
    // 0, and a position far past the end lands on 20000, where Read returns 0.
    s.Seek(19990);
    EXPECT_EQ(s.Read(buf, sizeof buf), 10u);
    EXPECT_EQ(buf[9], 'z');
    s.Seek(-5);
    EXPECT_EQ(s.Position(), 0);
    s.Seek(1'000'000'000'000);
    EXPECT_EQ(s.Position(), 20000);
    EXPECT_EQ(s.Read(buf, sizeof buf), 0u);
    s.Seek(19990);
    // ReadExact fails when fewer bytes remain than asked (10 of 11 here) and leaves the position
    // where it was.
    EXPECT_FALSE(s.ReadExact(buf, 11));
    EXPECT_EQ(s.Position(), 19990);
    // 12000 bytes from 8000 end exactly at the last byte and must arrive in a single call.
    std::vector<char> big(12000);
    s.Seek(8000);
    EXPECT_EQ(s.Read(big.data(), big.size()), 12000u);
    EXPECT_EQ(big.back(), 'z');
}

// Small reads go through the stream's block, large ones straight to the caller with the block after
// them read in the same call: every sequence of reads gives the file's bytes, up to its end.
TEST(HelperTest, StreamReadsGiveTheFileBytesInAnyOrder)
{
    // The size is odd, and each byte mixes its index with index / 251, so neighbouring offsets
    // hold different values and a read from a wrong offset shows up.
    const std::string name = TempDir() + "/reads.bin";
    std::string bytes(30011, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    WriteFile(name, bytes);
    // Each case is a sequence of (offset, count) reads on one fresh stream, so earlier reads leave
    // the stream's block in the state the later ones meet; {29883, 128} is the file's last 128
    // bytes.
    const std::vector<std::vector<std::pair<std::int64_t, std::size_t>>> cases{
        {{0, 10}, {10, 26148}, {26158, 4}, {26162, 3000}, {29000, 1011}}, // a tag, then the frames
        {{0, 4096}, {100, 9000}, {9100, 200}, {9300, 4096}},              // large read inside the block
        {{29883, 128}, {0, 10}, {10, 29000}, {29010, 1001}},              // the ID3v1 tag first
        {{28000, 2011}, {29990, 21}, {30000, 100}},                       // up to and past the end
        {{5, 20000}, {20005, 10006}, {0, 30011}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        TFileStream s;
        ASSERT_TRUE(s.Open(name));
        for (const auto& [at, count] : cases[c]) {
            std::string got(count, '?');
            s.Seek(at);
            const std::size_t n = s.Read(got.data(), count);
            // A read past the end is cut to the bytes left: {30000, 100} expects 11, and {29990,
            // 21} ends exactly at 30011.
            const std::size_t expected = std::min<std::size_t>(count, bytes.size() - std::size_t(at));
            ASSERT_EQ(n, expected) << "case " << c << " at " << at;
            EXPECT_EQ(got.substr(0, n), bytes.substr(std::size_t(at), n)) << "case " << c << " at " << at;
        }
    }
}

TEST(TextTest, CodePagesToUtf8)
{
    EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80 \x9F"), "Café € Ÿ");
    std::string out;
    // CodePageToUtf8 returns whether it could convert: pages 1251 and 0 are accepted, 12345 is
    // refused.
    EXPECT_TRUE(CodePageToUtf8("\xC0\xE1", 1251, out));
    EXPECT_EQ(out, "Аб");
    EXPECT_TRUE(CodePageToUtf8("\xE9", 0, out));
    EXPECT_EQ(out, "é");
    EXPECT_FALSE(CodePageToUtf8("x", 12345, out));
    const TCodePage cyrillic{"Cyrillic", 1251, 1};
    const TCodePage unknown{"?", 12345, 2};
    // With the flag false the code page is ignored; with true the Cyrillic page applies, and a
    // page CodePageToUtf8 refuses gives the same result as the false flag.
    EXPECT_EQ(DecodeSingleByteText("\xC0", false, cyrillic), "À");
    EXPECT_EQ(DecodeSingleByteText("\xC0", true, cyrillic), "А");
    EXPECT_EQ(DecodeSingleByteText("\xC0", true, unknown), "À");
    // A default TCodePage carries code page 0, which CodePageToUtf8 accepts above.
    EXPECT_EQ(TCodePage{}.Description, "System default");
    EXPECT_EQ(TCodePage{}.CodePage, 0u);
}

TEST(TextTest, Utf16AndUtf8)
{
    // Little-endian units: 'H', U+00E9, the surrogate pair D83D DE00 and a high surrogate D800
    // with nothing after it, plus one trailing byte that makes no unit.
    const std::uint8_t le[] = {'H', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'x'};
    EXPECT_EQ(Utf16ToUtf8(le, 10, false), "Hé😀\xEF\xBF\xBD"); // lone high surrogate
    EXPECT_EQ(Utf16ToUtf8(le, 11, false), "Hé😀\xEF\xBF\xBD"); // odd byte dropped
    const std::uint8_t be[] = {0, 'A', 0x20, 0xAC};
    EXPECT_EQ(Utf16ToUtf8(be, 4, true), "A€");
    // Characters above U+FFFF are written as a surrogate pair, here D83D DE00.
    EXPECT_EQ(Utf8ToUtf16("A€😀"), (std::u16string{u'A', u'€', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(Utf16ToUtf8(std::u16string_view(u"Grüße")), "Grüße");
    EXPECT_EQ(SanitizeUtf8("ok \xC3\xA9"), "ok é");
    // Invalid bytes become U+FFFD one by one: the lone C3 lead gives one, FF one, and the encoded
    // surrogate ED A0 80 three.
    EXPECT_EQ(SanitizeUtf8("bad \xC3 \xFF \xED\xA0\x80"),
              "bad \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // Trimming removes NULs, spaces, tabs and CR/LF at both ends; the explicit length keeps the
    // NULs in the argument, and text made only of blanks becomes empty.
    EXPECT_EQ(TrimTagText(std::string("\0 \t Title \r\n\0", 13)), "Title");
    EXPECT_EQ(TrimTagText("   "), "");
}

} // namespace
