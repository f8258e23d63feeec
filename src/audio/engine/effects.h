// Channel effects: echo and reverb with the DirectX 8 default parameters. Buffers are allocated when an
// effect is made, so `process` runs on the audio thread without allocating.
#pragma once

#include <memory>
#include <vector>

namespace sonavo::audio::engine {

class Effect
{
public:
    virtual ~Effect() = default;
    // In place over interleaved stereo frames at 44100 Hz.
    virtual void process(float* frames, int count) = 0;
};

// Echo: wet/dry mix 50 %, feedback 50 %, 500 ms on both sides.
class EchoEffect final : public Effect
{
public:
    struct Params
    {
        float wetDryMix = 50.0f; // percent wet
        float feedback = 50.0f;  // percent
        float leftDelayMs = 500.0f;
        float rightDelayMs = 500.0f;
    };
    EchoEffect() : EchoEffect(Params{}) {}
    explicit EchoEffect(const Params& p);
    void process(float* frames, int count) override;

private:
    Params p_;
    std::vector<float> left_, right_;
    size_t posL_ = 0, posR_ = 0;
};

// Reverb after the Waves reverb: 0 dB input gain, 0 dB reverb mix, 1000 ms reverb time and a
// high-frequency reverb time ratio of 0.001 (high frequencies die away almost at once).
class ReverbEffect final : public Effect
{
public:
    struct Params
    {
        float inGainDb = 0.0f;
        float reverbMixDb = 0.0f;
        float reverbTimeMs = 1000.0f;
        float highFreqRtRatio = 0.001f;
    };
    ReverbEffect() : ReverbEffect(Params{}) {}
    explicit ReverbEffect(const Params& p);
    void process(float* frames, int count) override;

private:
    struct Comb
    {
        std::vector<float> buf;
        size_t pos = 0;
        float feedback = 0;
        float damp = 0;
        float store = 0;
    };
    struct Allpass
    {
        std::vector<float> buf;
        size_t pos = 0;
    };
    float inGain_, wetGain_;
    Comb combs_[2][4];
    Allpass allpasses_[2][2];
};

} // namespace sonavo::audio::engine
