// FFmpeg decoding of a file or a network stream into 44100 Hz stereo float frames.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonavo::audio::engine {

constexpr int kSampleRate = 44100;

class Decoder
{
public:
    struct Options
    {
        bool prescan = false;     // count every packet for an exact length (MP3 family)
        bool modulesOnly = false; // accept only tracker modules
        bool network = false;     // HTTP(S) radio: ICY metadata, time limits
        std::chrono::milliseconds timeLimit{5000};
    };

    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the source; on failure returns false and describes why in `error`.
    bool open(const std::string& location, const Options& options, std::string& error);

    // Frames in the whole stream, or -1 when unknown (live streams).
    int64_t lengthFrames() const { return lengthFrames_; }

    // Decodes up to `maxFrames` frames into `dst`; 0 means the end (or a fatal error).
    size_t read(float* dst, size_t maxFrames);

    // Positions exactly at `frame`; the next read starts there.
    bool seek(int64_t frame);

    // ICY "StreamTitle" or the station name of a network stream; empty otherwise.
    std::string streamTitle();
    std::string stationName();

    // Makes every blocking network call return at once (called from another thread).
    void interrupt() { interrupted_.store(true); }

    static bool isNetworkLocation(const std::string& location);

private:
    bool decodeMore();
    bool openCodec(std::string& error);
    void resetResampler();
    static int interruptCallback(void* opaque);

    struct Av;
    std::unique_ptr<Av> av_;
    int64_t lengthFrames_ = -1;
    std::vector<float> pending_;
    size_t pendingPos_ = 0;
    int64_t discard_ = 0;   // frames still to drop after a seek
    int64_t nextFrame_ = 0; // output frame index of the next frame in pending_
    int64_t seekTarget_ = 0;
    std::chrono::milliseconds timeLimit_{5000};
    bool eof_ = false;
    bool network_ = false;
    std::atomic<bool> interrupted_{false};
    std::chrono::steady_clock::time_point deadline_{};
    std::atomic<bool> deadlineActive_{false};
};

} // namespace sonavo::audio::engine
