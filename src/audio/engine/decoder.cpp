/*
 * Turns a file or an HTTP(S) stream into interleaved 44100 Hz stereo float frames with FFmpeg.
 * open picks the best audio stream, opens its codec and a resampler, and works out a length. read
 * then pulls frames through decodeMore, which feeds packets to the codec and resamples each
 * decoded frame into pending_. seek moves the demuxer half a second early and lets read drop
 * frames up to the target. For network sources, interruptCallback aborts blocking I/O after
 * interrupt() or once a deadline passes; open sets that deadline and decodeMore renews it before
 * each packet read.
 */
#include "audio/engine/decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/url_playlist.h"

namespace sonavo::audio::engine {

// Owns the libav objects. The destructor frees whatever open got as far as creating, so each early
// return in open may leave them half set up.
struct Decoder::Av
{
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int64_t startPts = 0;
    AVRational timeBase{1, 1};
    bool needPts = false;
    bool flushed = false; // decoder drained after the last packet

    ~Av()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
    }
};

Decoder::Decoder() : av_(std::make_unique<Av>())
{
}
Decoder::~Decoder() = default;

bool Decoder::isNetworkLocation(const std::string& location)
{
    const auto pos = location.find("://");
    if (pos == std::string::npos) return false;
    std::string scheme = location.substr(0, pos);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

// FFmpeg polls this during blocking I/O, and a nonzero return aborts the call. It trips after
// interrupt(), or once an active deadline has passed.
int Decoder::interruptCallback(void* opaque)
{
    auto* self = static_cast<Decoder*>(opaque);
    if (self->interrupted_.load(std::memory_order_relaxed)) return 1;
    return self->deadlineActive_.load(std::memory_order_relaxed) &&
                   std::chrono::steady_clock::now() > self->deadline_
               ? 1
               : 0;
}

namespace {
std::string averror(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

bool isModuleFormat(const AVInputFormat* f)
{
    return f && std::strcmp(f->name, "libopenmpt") == 0;
}
} // namespace

bool Decoder::open(const std::string& locationIn, const Options& options, std::string& error)
{
    network_ = options.network;
    timeLimit_ = options.timeLimit;
    std::string location = locationIn;
    AVDictionary* opts = nullptr;
    av_log_set_level(AV_LOG_QUIET);
    if (network_) {
        // FFmpeg's timeouts are in microseconds: the default 5000 ms becomes "5000000".
        const auto us = std::to_string(options.timeLimit.count() * 1000);
        av_dict_set(&opts, "rw_timeout", us.c_str(), 0);
        av_dict_set(&opts, "timeout", us.c_str(), 0);
        av_dict_set(&opts, "icy", "1", 0);
        av_dict_set(&opts, "user_agent", "Sonavo/1.0", 0);
        av_dict_set(&opts, "reconnect", "0", 0);
        // One deadline covers playlist resolution, opening and stream probing; decodeMore renews
        // it before each packet read.
        deadline_ = std::chrono::steady_clock::now() + options.timeLimit;
        deadlineActive_.store(true);
        AVIOInterruptCB cb{&Decoder::interruptCallback, this};
        std::string resolved;
        if (!resolveStationPlaylist(location, cb, options.timeLimit, resolved, error)) {
            av_dict_free(&opts);
            return false;
        }
        location = resolved;
    }
    av_->fmt = avformat_alloc_context();
    av_->fmt->interrupt_callback = {&Decoder::interruptCallback, this};
    // On failure avformat_open_input also sets av_->fmt to null, so the Av destructor does not
    // free it again. Afterwards opts holds only the options that went unused.
    int rc = avformat_open_input(&av_->fmt, location.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        error = averror(rc);
        return false; // avformat_open_input freed the context
    }
    if (options.modulesOnly && !isModuleFormat(av_->fmt->iformat)) {
        error = "not a tracker module";
        return false;
    }
    if ((rc = avformat_find_stream_info(av_->fmt, nullptr)) < 0) {
        error = averror(rc);
        return false;
    }
    // The prescan below needs the packet that openCodec allocates, so the codec is opened first.
    if (!openCodec(error)) return false;
    AVStream* st = av_->fmt->streams[av_->stream];
    av_->timeBase = st->time_base;
    av_->startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;

    if (network_) {
        lengthFrames_ = -1;
    } else if (options.prescan) {
        int64_t total = 0;
        // Sums the durations of the chosen stream's packets in its time base. For example, 1000
        // packets of 1152 in a 1/44100 base give 1,152,000 frames.
        while (av_read_frame(av_->fmt, av_->packet) >= 0) {
            if (av_->packet->stream_index == av_->stream) total += av_->packet->duration;
            av_packet_unref(av_->packet);
        }
        lengthFrames_ = av_rescale_q(total, av_->timeBase, AVRational{1, kSampleRate});
        // Counting read the whole file, so the demuxer is put back at the start. If the stream
        // seek fails, a seek to time 0 over all streams is tried.
        if (av_seek_frame(av_->fmt, av_->stream, av_->startPts, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(av_->fmt, -1, INT64_MIN, 0, 0, 0) < 0) {
            error = "cannot rewind after prescan";
            return false;
        }
    } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        lengthFrames_ = av_rescale_q(st->duration, av_->timeBase, AVRational{1, kSampleRate});
    } else if (av_->fmt->duration != AV_NOPTS_VALUE && av_->fmt->duration > 0) {
        // Container duration is in AV_TIME_BASE units (microseconds): 3,000,000 becomes 132300
        // frames.
        lengthFrames_ = av_rescale(av_->fmt->duration, kSampleRate, AV_TIME_BASE);
    } else {
        lengthFrames_ = -1;
    }
    nextFrame_ = 0;
    return true;
}

bool Decoder::openCodec(std::string& error)
{
    const AVCodec* codec = nullptr;
    int idx = av_find_best_stream(av_->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (idx < 0 || !codec) {
        error = "no audio stream";
        return false;
    }
    av_->stream = idx;
    // Every other stream is marked discarded, so the demuxer can skip its packets.
    for (unsigned i = 0; i < av_->fmt->nb_streams; ++i)
        if (static_cast<int>(i) != idx) av_->fmt->streams[i]->discard = AVDISCARD_ALL;
    av_->codec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(av_->codec, av_->fmt->streams[idx]->codecpar);
    av_->codec->pkt_timebase = av_->fmt->streams[idx]->time_base;
    int rc = avcodec_open2(av_->codec, codec, nullptr);
    if (rc < 0) {
        error = averror(rc);
        return false;
    }
    av_->packet = av_packet_alloc();
    av_->frame = av_frame_alloc();
    if (av_->codec->sample_rate <= 0) {
        error = "no sample rate";
        return false;
    }
    resetResampler();
    if (!av_->swr) {
        error = "cannot convert the sample format";
        return false;
    }
    return true;
}

void Decoder::resetResampler()
{
    swr_free(&av_->swr);
    AVChannelLayout in{};
    // A layout with no order or no channels is replaced by the default layout for its channel
    // count, taken as at least 1.
    if (av_->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_->codec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(1, av_->codec->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&in, &av_->codec->ch_layout);
    // Output is stereo float at kSampleRate. A mono input, whose default layout is front centre,
    // is spread to both sides scaled by center_mix_level, which is set to 1.0 below.
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&av_->swr, &out, AV_SAMPLE_FMT_FLT, kSampleRate, &in, av_->codec->sample_fmt,
                            av_->codec->sample_rate, 0, nullptr) < 0) {
        av_channel_layout_uninit(&in);
        av_->swr = nullptr;
        return;
    }
    // A mono source plays at full level on both sides.
    if (in.nb_channels == 1) av_opt_set_double(av_->swr, "center_mix_level", 1.0, 0);
    av_channel_layout_uninit(&in);
    // On any failure swr stays null, and openCodec reports that as an error.
    if (swr_init(av_->swr) < 0) swr_free(&av_->swr);
}

bool Decoder::decodeMore()
{
    pending_.clear();
    pendingPos_ = 0;
    while (!eof_) {
        int rc = avcodec_receive_frame(av_->codec, av_->frame);
        if (rc == 0) {
            AVFrame* f = av_->frame;
            // On the first frame after a seek, its timestamp, made relative to startPts and
            // rescaled, shows where the demuxer really landed, and the gap up to seekTarget_
            // becomes discard_. For example, a target of 441000 with a landing at 418000 drops
            // 23000 frames, while a landing past the target drops none. Without a timestamp, the
            // estimate seek set stands.
            if (av_->needPts) {
                const int64_t pts = f->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE)
                    nextFrame_ = av_rescale_q(pts - av_->startPts, av_->timeBase, AVRational{1, kSampleRate});
                discard_ = std::max<int64_t>(0, seekTarget_ - nextFrame_);
                av_->needPts = false;
            }
            // swr_get_out_samples gives an upper bound, and the buffer is cut back to what
            // swr_convert produced. A frame that yields nothing while the resampler fills its
            // delay loops back for more.
            const int outMax = swr_get_out_samples(av_->swr, f->nb_samples);
            pending_.resize(static_cast<size_t>(std::max(outMax, 0)) * 2);
            uint8_t* outPtr = reinterpret_cast<uint8_t*>(pending_.data());
            int got = swr_convert(av_->swr, &outPtr, outMax, const_cast<const uint8_t**>(f->extended_data),
                                  f->nb_samples);
            av_frame_unref(f);
            pending_.resize(static_cast<size_t>(std::max(got, 0)) * 2);
            if (got > 0) return true;
            continue;
        }
        // Reached after the null packet sent below. The resampler's buffered tail is flushed with
        // null input, and eof_ ends every later call.
        if (rc == AVERROR_EOF) {
            // Drain the resampler.
            const int outMax = swr_get_out_samples(av_->swr, 0);
            if (outMax > 0) {
                pending_.resize(static_cast<size_t>(outMax) * 2);
                uint8_t* outPtr = reinterpret_cast<uint8_t*>(pending_.data());
                const int got = swr_convert(av_->swr, &outPtr, outMax, nullptr, 0);
                pending_.resize(static_cast<size_t>(std::max(got, 0)) * 2);
            }
            eof_ = true;
            return !pending_.empty();
        }
        if (rc != AVERROR(EAGAIN)) {
            eof_ = true;
            return false;
        }
        if (network_) {
            deadline_ = std::chrono::steady_clock::now() + timeLimit_;
            deadlineActive_.store(true);
        }
        rc = av_read_frame(av_->fmt, av_->packet);
        if (rc < 0) {
            // A read error or the end of the file puts the codec into draining mode, so later
            // receives return its remaining frames and then AVERROR_EOF.
            avcodec_send_packet(av_->codec, nullptr);
            continue;
        }
        if (av_->packet->stream_index == av_->stream) {
            int sent = avcodec_send_packet(av_->codec, av_->packet);
            (void)sent; // a broken packet is skipped
        }
        av_packet_unref(av_->packet);
    }
    return false;
}

size_t Decoder::read(float* dst, size_t maxFrames)
{
    size_t done = 0;
    while (done < maxFrames) {
        if (pendingPos_ >= pending_.size()) {
            if (!decodeMore()) break;
        }
        size_t avail = (pending_.size() - pendingPos_) / 2;
        // Dropping also advances nextFrame_, so when the landing was before the target, nextFrame_
        // equals the seek target once the discard is done.
        if (discard_ > 0) {
            const size_t drop = static_cast<size_t>(std::min<int64_t>(discard_, static_cast<int64_t>(avail)));
            pendingPos_ += drop * 2;
            discard_ -= static_cast<int64_t>(drop);
            nextFrame_ += static_cast<int64_t>(drop);
            continue;
        }
        const size_t n = std::min(avail, maxFrames - done);
        std::memcpy(dst + done * 2, pending_.data() + pendingPos_, n * 2 * sizeof(float));
        pendingPos_ += n * 2;
        done += n;
        nextFrame_ += static_cast<int64_t>(n);
    }
    // A call that yields nothing at the end of a file replaces any estimated length with the exact
    // count of frames decoded. Network streams keep -1.
    if (done == 0 && eof_ && !network_) lengthFrames_ = nextFrame_;
    return done;
}

bool Decoder::seek(int64_t frame)
{
    if (network_) return false;
    frame = std::max<int64_t>(frame, 0);
    // Land a little early so that the decoder has settled when the wanted frame arrives.
    const int64_t margin = kSampleRate / 2;
    // Aims half a second early, clamped at 0. For frame 441000 in a 1/1000 time base, that is
    // 418950 frames, a timestamp 9500 past startPts.
    const int64_t ts = av_->startPts + av_rescale_q(std::max<int64_t>(frame - margin, 0),
                                                    AVRational{1, kSampleRate}, av_->timeBase);
    bool ok = av_seek_frame(av_->fmt, av_->stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    // If that fails, the demuxer goes back to the start. read then drops decoded frames all the
    // way to `frame`, provided the first frame carries a timestamp.
    if (!ok)
        ok = av_seek_frame(av_->fmt, av_->stream, av_->startPts, AVSEEK_FLAG_BACKWARD) >= 0 ||
             avformat_seek_file(av_->fmt, -1, INT64_MIN, 0, 0, 0) >= 0;
    if (!ok) return false;
    avcodec_flush_buffers(av_->codec);
    // Flushing the codec and rebuilding the resampler drops samples buffered from before the seek.
    resetResampler();
    pending_.clear();
    pendingPos_ = 0;
    eof_ = false;
    av_->needPts = true;
    // The first decoded frame tells where we landed; everything before `frame` is dropped.
    nextFrame_ = std::max<int64_t>(frame - margin, 0);
    discard_ = 0;
    seekTarget_ = frame;
    return true;
}

std::string Decoder::streamTitle()
{
    if (!network_ || !av_->fmt || !av_->fmt->pb) return {};
    uint8_t* value = nullptr;
    if (av_opt_get(av_->fmt->pb, "icy_metadata_packet", AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value)
        return {};
    std::string packet(reinterpret_cast<char*>(value));
    av_free(value);
    const std::string key = "StreamTitle='";
    auto p = packet.find(key);
    if (p == std::string::npos) return {};
    p += key.size();
    auto e = packet.find("';", p);
    // A packet StreamTitle='A - B';StreamUrl=''; gives A - B. Without the closing quote and
    // semicolon, the rest of the packet is returned. The buffer from av_opt_get was copied and
    // released with av_free above.
    return packet.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

std::string Decoder::stationName()
{
    if (!network_ || !av_->fmt || !av_->fmt->pb) return {};
    uint8_t* value = nullptr;
    if (av_opt_get(av_->fmt->pb, "icy_metadata_headers", AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value)
        return {};
    std::string headers(reinterpret_cast<char*>(value));
    av_free(value);
    const std::string key = "icy-name:";
    auto p = headers.find(key);
    if (p == std::string::npos) return {};
    p += key.size();
    // The key match is case sensitive. Spaces after the colon are skipped and the value runs to
    // the line end, so "icy-name: Night Mix\r\n" gives Night Mix.
    while (p < headers.size() && headers[p] == ' ')
        ++p;
    auto e = headers.find_first_of("\r\n", p);
    return headers.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

} // namespace sonavo::audio::engine
