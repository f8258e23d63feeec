// Files per second of the facade and of TagLib on FLAC, Ogg Vorbis, MP4 (index first and last) and WMA
// files.
//
// The files are made once into a cache folder: one ffmpeg encode per format with placeholder texts, then
// copies whose placeholder digits are replaced byte by byte (same length, so no structure changes; Ogg
// pages get their checksum renewed). SONAVO_BENCH_FILES sets the count per format (default 2000).
#include "tags/general_audio_file.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// name builds the benchmark name, extension names the cache folder and files, encode holds the
// ffmpeg codec options.
struct Format
{
    const char* name;
    const char* extension;
    const char* encode;
};

// The order matters: PrepareFiles treats index 1 as Ogg, and gFiles uses the same indices.
constexpr std::array<Format, 5> kFormats = {{
    {"FLAC", "flac", "-c:a flac"},
    {"Ogg", "ogg", "-c:a libvorbis"},
    {"M4A", "m4a", "-c:a aac -movflags +faststart"},
    {"WMA", "wma", "-c:a wmav2"},
    // ffmpeg's own layout: the index after the audio, found by walking the top-level atoms.
    {"M4B", "m4b", "-c:a aac"},
}};

// Eight characters, matching the "Q%07zu" replacement, so each copy keeps the master's exact byte
// length.
constexpr const char* kPlaceholder = "Q0000000";

std::vector<std::vector<std::string>> gFiles(kFormats.size());

// CRC-32 as Ogg defines it: polynomial 0x04C11DB7, processed most significant bit first, initial
// value 0 and no final inversion; the table is built once on first call.
std::uint32_t OggCrc(const std::string& page)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (unsigned char c : page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ c) & 0xFF];
    return crc;
}

// Renews the checksum of every Ogg page (the variations change bytes of the comment page).
void FixOggPages(std::string& bytes)
{
    std::size_t pos = 0;
    // A page header is 27 bytes: "OggS", with the segment count at offset 26, followed by one
    // lacing byte per segment.
    while (pos + 27 <= bytes.size() && bytes.compare(pos, 4, "OggS") == 0) {
        const std::size_t segments = static_cast<unsigned char>(bytes[pos + 26]);
        // A header or page running past the end stops the walk, leaving any later bytes unchanged.
        if (pos + 27 + segments > bytes.size()) return;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(bytes[pos + 27 + i]);
        // Page length is header plus lacing bytes plus the sum of their values; 3 segments of 255,
        // 255 and 10 give 27 + 3 + 520 = 550.
        const std::size_t length = 27 + segments + body;
        if (pos + length > bytes.size()) return;
        // The checksum field (offsets 22–25) must be zero while the CRC is computed; the result is
        // then stored there little-endian.
        for (int i = 0; i < 4; ++i)
            bytes[pos + 22 + i] = 0;
        const std::uint32_t crc = OggCrc(bytes.substr(pos, length));
        for (int i = 0; i < 4; ++i)
            bytes[pos + 22 + i] = static_cast<char>(crc >> (8 * i));
        pos += length;
    }
}

// Turns ASCII into UTF-16LE without a byte-order mark, matching how the WMA master stores the
// placeholder.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Each format's master is encoded once; copies are written only when absent, but every name is
// recorded so gFiles always has count entries per format.
bool PrepareFiles(std::size_t count)
{
    const fs::path cache = fs::path(SONAVO_BENCH_CACHE);
    for (std::size_t f = 0; f < kFormats.size(); ++f) {
        const auto& format = kFormats[f];
        const fs::path dir = cache / format.extension;
        fs::create_directories(dir);
        const fs::path master = dir / (std::string("master.") + format.extension);
        if (!fs::exists(master)) {
            const std::string command =
                std::string(
                    "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=20 -ac 2 -ar 44100 ") +
                format.encode + " -metadata title=Title" + kPlaceholder + " -metadata artist=Artist" +
                kPlaceholder +
                " -metadata album=Album -metadata date=2001 -metadata track=3 -metadata genre=Rock '" +
                master.string() + "' >/dev/null 2>&1";
            // A failed encode makes the whole preparation fail, and main exits with an error.
            if (std::system(command.c_str()) != 0 || !fs::exists(master)) return false;
        }
        std::ifstream in(master, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path name = dir / (std::to_string(i) + "." + format.extension);
            gFiles[f].push_back(name.string());
            if (fs::exists(name)) continue;
            std::string bytes = original;
            char digits[32];
            // i % 10000000 keeps the number to seven digits, so i = 42 becomes "Q0000042", still
            // eight characters.
            std::snprintf(digits, sizeof digits, "Q%07zu", i % 10000000);
            // Each match is replaced by text of the same length, so searching on from at + 1
            // cannot miss or break the layout.
            for (std::size_t at = bytes.find(kPlaceholder); at != std::string::npos;
                 at = bytes.find(kPlaceholder, at + 1))
                bytes.replace(at, 8, digits);
            // WMA keeps its texts in UTF-16.
            const std::string wide = Utf16(kPlaceholder), wideDigits = Utf16(digits);
            for (std::size_t at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at + 1))
                bytes.replace(at, wide.size(), wideDigits);
            // Only the Ogg copies need their page checksums renewed after the byte changes.
            if (f == 1) FixOggPages(bytes);
            std::ofstream(name, std::ios::binary) << bytes;
        }
    }
    return true;
}

// One file per iteration, cycling through the format's files, so items processed equals files
// read.
void Facade(benchmark::State& state, std::size_t format)
{
    const auto& files = gFiles[format];
    std::size_t i = 0;
    for (auto _ : state) {
        sonavo::tags::TGeneralAudioFile file(files[i]);
        benchmark::DoNotOptimize(file.Title());
        benchmark::DoNotOptimize(file.Duration());
        if (++i == files.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void TagLibRef(benchmark::State& state, std::size_t format)
{
    const auto& files = gFiles[format];
    std::size_t i = 0;
    for (auto _ : state) {
        TagLib::FileRef file(files[i].c_str(), true, TagLib::AudioProperties::Average);
        if (file.tag()) benchmark::DoNotOptimize(file.tag()->title());
        if (file.audioProperties()) benchmark::DoNotOptimize(file.audioProperties()->lengthInMilliseconds());
        if (++i == files.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("SONAVO_BENCH_FILES");
    // strtoul gives 0 for non-numeric text, which is rejected below together with an explicit 0.
    const std::size_t count = env ? std::strtoul(env, nullptr, 10) : 2000;
    if (count == 0 || !PrepareFiles(count)) {
        std::fprintf(stderr, "could not prepare the benchmark files (ffmpeg needed)\n");
        return 1;
    }
    for (std::size_t f = 0; f < kFormats.size(); ++f) {
        // Registered before Initialize, so the benchmark filter can select these per-format names.
        benchmark::RegisterBenchmark((std::string("Facade/") + kFormats[f].name).c_str(), Facade, f);
        benchmark::RegisterBenchmark((std::string("TagLib/") + kFormats[f].name).c_str(), TagLibRef, f);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
