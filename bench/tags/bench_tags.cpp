// Reading MP3 files through the facade and through TagLib's FileRef (with audio properties), in one run.
// 10,000 files (SONAVO_BENCH_TAGS_FILES to change) are generated once into a cache folder: a few ffmpeg
// encodes (CBR, VBR with Xing, mono, MPEG-2) and byte copies of them with tags of every version.
// Goal: the facade reads at least 6 times as many files per second as TagLib.
#include "mp3_fixtures.h"

#include "tags/general_audio_file.h"

#include <benchmark/benchmark.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sonavo::tags::fixtures;

namespace {

// Written into the stamp file; changing it makes Generate discard an existing cache and build the
// files again.
constexpr int kGeneratorVersion = 1;

// gFiles is filled by main before the runs; the rates and the peak are written by the benchmarks
// and read by main after them.
std::vector<std::string> gFiles;
double gFacadeRate = 0;
double gTagLibRate = 0;
long gPeakAfterFacadeKb = 0;

// ru_maxrss is the process's peak resident size so far (kilobytes on Linux), so it never goes down
// between calls.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const fs::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// i % 6 picks the tag layout: ID3v2.2, v2.3 with a UTF-16 title and a comment, v2.4 with a
// 24000-byte picture, ID3v1 only, v2.3 plus v1, or no tag; i = 8 gives the v2.4 layout with the
// picture.
Bytes Tagged(std::size_t i, const Bytes& aAudio)
{
    const std::string n = std::to_string(i);
    const std::string title = "Title " + n, artist = "Artist " + std::to_string(i % 97);
    const std::string album = "Album " + std::to_string(i % 13);
    // A little-endian byte-order mark followed by each ASCII character plus a zero byte, i.e.
    // UTF-16LE, which text encoding 1 expects.
    Bytes utf16 = "\xFF\xFE";
    for (char c : title)
        utf16 += Bytes{c, '\0'};
    switch (i % 6) {
    case 0:
        return Tag(2, Frame(2, "TT2", Text(title)) + Frame(2, "TP1", Text(artist)) +
                          Frame(2, "TAL", Text(album)) + Frame(2, "TYE", Text("1999")) +
                          Frame(2, "TCO", Text("(17)"))) +
               aAudio;
    case 1:
        return Tag(3,
                   Frame(3, "TIT2", Text(utf16, 1)) + Frame(3, "TPE1", Text(artist)) +
                       Frame(3, "TALB", Text(album)) + Frame(3, "TYER", Text("2004")) +
                       Frame(3, "TRCK", Text("3/12")) + Frame(3, "TCON", Text("Jazz")) +
                       Frame(3, "COMM", Bytes("\0eng\0", 5) + "comment"),
                   0, 1024) +
               aAudio;
    case 2: // with a cover picture, as many files have
        return Tag(4,
                   Frame(4, "TIT2", Text(title, 3)) + Frame(4, "TPE1", Text(artist, 3)) +
                       Frame(4, "TALB", Text(album, 3)) + Frame(4, "TDRC", Text("2010-05-01", 3)) +
                       Frame(4, "APIC", Bytes("\0image/jpeg\0\3\0", 14) + Bytes(24000, '\x42')),
                   0, 2048) +
               aAudio;
    case 3:
        return aAudio +
               ID3v1(title, artist, album, "1987", "", std::uint8_t(i % 20 + 1), std::uint8_t(i % 80));
    case 4:
        return Tag(3, Frame(3, "TIT2", Text(title)) + Frame(3, "TPE1", Text(artist))) + aAudio +
               ID3v1(title, artist, album, "2001", "", 1, 13);
    default:
        return aAudio;
    }
}

void Generate(const fs::path& aDir, std::size_t aCount)
{
    // The stamp holds "version count" and is written last, so an interrupted generation or a
    // different version leaves no matching stamp and the next run starts over.
    const fs::path stamp = aDir / "complete";
    const std::string want = std::to_string(kGeneratorVersion) + " " + std::to_string(aCount);
    if (fs::exists(stamp) && Slurp(stamp) == want) return;
    std::cerr << "bench_tags: generating " << aCount << " files into " << aDir.string() << "\n";
    fs::remove_all(aDir);
    fs::create_directories(aDir);
    // CBR stereo, VBR, mono, and 22050 Hz, the last being an MPEG-2 sample rate.
    const char* encodings[] = {
        "-c:a libmp3lame -b:a 128k -ar 44100 -ac 2",
        "-c:a libmp3lame -q:a 4 -ar 44100 -ac 2",
        "-c:a libmp3lame -b:a 64k -ar 44100 -ac 1",
        "-c:a libmp3lame -b:a 64k -ar 22050 -ac 2",
    };
    std::vector<Bytes> audio;
    for (std::size_t e = 0; e < std::size(encodings); ++e) {
        const fs::path raw = aDir / ("raw" + std::to_string(e) + ".mp3");
        // ffmpeg writes no ID3 tags itself, so Tagged adds the only tags each file has.
        const std::string cmd =
            "ffmpeg -nostdin -v error -y -threads 1 -f lavfi -i \"sine=frequency=440:duration=3\" " +
            std::string(encodings[e]) + " -id3v2_version 0 -write_id3v1 0 \"" + raw.string() + "\"";
        // Any ffmpeg failure ends the process, since the benchmark has no files without it.
        if (std::system(cmd.c_str()) != 0) {
            std::cerr << "bench_tags: ffmpeg failed: " << cmd << "\n";
            std::exit(1);
        }
        audio.push_back(Slurp(raw));
        fs::remove(raw);
    }
    for (std::size_t i = 0; i < aCount; ++i) {
        const fs::path path = aDir / ("f" + std::to_string(i) + ".mp3");
        // Six consecutive files share one encoding, so every tag layout meets every encoding
        // within 24 files; i = 13 uses layout 1 on encoding 2.
        std::ofstream(path, std::ios::binary) << Tagged(i, audio[(i / 6) % audio.size()]);
    }
    std::ofstream(stamp) << want;
}

void BM_Facade(benchmark::State& state)
{
    std::size_t files = 0, seconds = 0;
    // Own wall-clock timing over all iterations, so main can compare the two readers' rates after
    // the runs.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // One iteration reads every file once.
        for (const auto& f : gFiles) {
            const sonavo::tags::TGeneralAudioFile file(f);
            benchmark::DoNotOptimize(file.Title());
            seconds += std::size_t(file.Duration());
        }
        files += gFiles.size();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gFacadeRate = double(files) / elapsed;
    // Taken right after this run, so main can report the facade's share of the peak apart from
    // what TagLib adds later.
    gPeakAfterFacadeKb = PeakRssKb();
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    // Mean duration per file; the generated audio lasts 3 s, so a value far from 3 shows durations
    // not being read.
    state.counters["avg_s"] = files ? double(seconds) / double(files) : 0;
}

void BM_TagLib(benchmark::State& state)
{
    std::size_t files = 0, seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& f : gFiles) {
            // Average accuracy for the audio properties; the null checks below keep files TagLib
            // cannot open from being dereferenced.
            const TagLib::FileRef file(f.c_str(), true, TagLib::AudioProperties::Average);
            if (!file.isNull() && file.tag()) benchmark::DoNotOptimize(file.tag()->title());
            if (!file.isNull() && file.audioProperties())
                seconds += std::size_t(file.audioProperties()->lengthInSeconds());
        }
        files += gFiles.size();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gTagLibRate = double(files) / elapsed;
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["avg_s"] = files ? double(seconds) / double(files) : 0;
}

BENCHMARK(BM_Facade)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::size_t count = 10000;
    if (const char* env = std::getenv("SONAVO_BENCH_TAGS_FILES"))
        count = std::size_t(std::max(1L, std::atol(env)));
    // One cache folder per count, so caches for different counts stay side by side.
    const fs::path dir = fs::path(SONAVO_BENCH_CACHE) / std::to_string(count);
    Generate(dir, count);
    std::uintmax_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        gFiles.push_back((dir / ("f" + std::to_string(i) + ".mp3")).string());
        // Reading each file once here warms the page cache, so neither reader pays for disk reads;
        // the sizes add up to the reported total.
        bytes += Slurp(gFiles.back()).size(); // into the page cache
    }
    std::cout << "bench_tags: " << count << " MP3 files, " << bytes / (1024 * 1024)
              << " MiB, read through the facade and through TagLib FileRef with audio properties.\n"
                 "Goal: facade files/s >= 6 x TagLib files/s.\n";

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long peakBefore = PeakRssKb();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary needs both rates, so it is skipped when a filter ran only one of the two
    // benchmarks.
    if (gFacadeRate > 0 && gTagLibRate > 0) {
        std::printf("facade: %.0f files/s, TagLib: %.0f files/s, ratio %.2f (goal >= 6.00)\n", gFacadeRate,
                    gTagLibRate, gFacadeRate / gTagLibRate);
        std::printf(
            "peak memory: %ld KiB before the runs, %ld KiB after the facade run, %ld KiB at the end\n",
            peakBefore, gPeakAfterFacadeKb, PeakRssKb());
    }
    return 0;
}
