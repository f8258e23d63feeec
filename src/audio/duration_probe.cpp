#include "audio/duration_probe.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "audio/engine/decoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace sonavo::audio {

namespace {

// The length an ASF (WMA) file's header states, as the decoder would take it, or a negative value
// when the file is no ASF file with a stated length. Opening the codec (its tables are built on every
// open) and probing every file format cost far more than the file's tags: the library asks this for
// every WMA file it takes in.
double asfHeaderSeconds(const std::string& path)
{
    static const AVInputFormat* const asf = av_find_input_format("asf");
    if (!asf) return -1.0;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), asf, nullptr) < 0) return -1.0;
    double seconds = -1.0;
    const AVCodec* codec = nullptr;
    const int idx = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (idx >= 0 && codec) {
        const AVStream* st = fmt->streams[idx];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && st->codecpar->sample_rate > 0)
            seconds = static_cast<double>(
                          av_rescale_q(st->duration, st->time_base, AVRational{1, engine::kSampleRate})) /
                      engine::kSampleRate;
    }
    avformat_close_input(&fmt);
    return seconds;
}

bool asfExtension(const std::string& path)
{
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "wma" || ext == "asf";
}

} // namespace

double probeDurationSeconds(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1.0;
    if (asfExtension(path)) {
        const double stated = asfHeaderSeconds(path);
        if (stated >= 0) return stated;
    }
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
