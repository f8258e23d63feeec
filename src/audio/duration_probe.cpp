#include "audio/duration_probe.h"

#include <cmath>
#include <filesystem>

#include "audio/engine/decoder.h"

namespace sonavo::audio {

double probeDurationSeconds(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1.0;
    engine::Decoder decoder;
    std::string why;
    if (!decoder.open(path, engine::Decoder::Options{}, why) || decoder.lengthFrames() < 0) return -1.0;
    return static_cast<double>(decoder.lengthFrames()) / engine::kSampleRate;
}

int GetBassDauer(const std::string& path, int fallback)
{
    const double seconds = probeDurationSeconds(path);
    return seconds < 0 ? fallback : static_cast<int>(std::lround(seconds));
}

} // namespace sonavo::audio
