// Small sound files made by the tests themselves.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sonavo::audio::test {

inline std::filesystem::path tempDir(const std::string& name)
{
    auto dir = std::filesystem::path(SONAVO_TEST_TMP) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// 32-bit float stereo WAV at 44100 Hz: decodes to exactly these samples.
inline void writeFloatWav(const std::filesystem::path& path, const std::vector<float>& interleaved)
{
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(interleaved.size() * 4);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(2);
    u32(44100);
    u32(44100 * 8);
    u16(8);
    u16(32);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
}

// Stereo frames whose value is a function of the frame index (left) and its negative (right).
inline std::vector<float> rampFrames(size_t frames, float scale = 1.0f / 65536.0f)
{
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        v[2 * i] = static_cast<float>(i % 65536) * scale;
        v[2 * i + 1] = -v[2 * i];
    }
    return v;
}

inline std::vector<float> constantFrames(size_t frames, float value)
{
    return std::vector<float>(frames * 2, value);
}

inline std::vector<float> sineFrames(size_t frames, double hz, float amp)
{
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        v[2 * i] = v[2 * i + 1] =
            amp * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 44100.0));
    return v;
}

// Runs ffmpeg to make `path` from a generated sine; true on success.
inline bool ffmpegSine(const std::filesystem::path& path, double seconds, const std::string& extra = {})
{
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=" +
        std::to_string(seconds) + "\" -ac 2 " + extra + " \"" + path.string() + "\"";
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(path);
}

} // namespace sonavo::audio::test
