/*
 * Implements the echo and reverb channel effects on interleaved stereo floats. Each constructor
 * turns its parameters into ring buffer lengths and gains once, and process then walks those
 * buffers in place, moving each read/write position on by one per frame, so a buffer's length is
 * its delay.
 */
#include "audio/engine/effects.h"

#include <algorithm>
#include <cmath>

namespace sonavo::audio::engine {

namespace {
constexpr float kRate = 44100.0f;

// Rounds milliseconds to frames at 44100 Hz, with a floor of one so that no ring buffer is empty:
// 500 ms gives 22050 frames.
size_t msToFrames(float ms)
{
    return std::max<size_t>(1, static_cast<size_t>(std::lround(ms * kRate / 1000.0f)));
}

float dbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}
} // namespace

EchoEffect::EchoEffect(const Params& p)
    : p_(p), left_(msToFrames(p.leftDelayMs), 0.0f), right_(msToFrames(p.rightDelayMs), 0.0f)
{
}

void EchoEffect::process(float* frames, int count)
{
    // Percentages become fractions: the defaults give wet 0.5, dry 0.5 and feedback 0.5.
    const float wet = p_.wetDryMix / 100.0f;
    const float dry = 1.0f - wet;
    const float fb = p_.feedback / 100.0f;
    for (int i = 0; i < count; ++i) {
        float& l = frames[2 * i];
        float& r = frames[2 * i + 1];
        // Each slot is read before it is overwritten, so dl is the input from one delay ago plus
        // its own fed-back echo.
        const float dl = left_[posL_];
        const float dr = right_[posR_];
        left_[posL_] = l + fb * dl;
        right_[posR_] = r + fb * dr;
        l = dry * l + wet * dl;
        r = dry * r + wet * dr;
        if (++posL_ == left_.size()) posL_ = 0;
        if (++posR_ == right_.size()) posR_ = 0;
    }
}

ReverbEffect::ReverbEffect(const Params& p)
    : inGain_(dbToGain(p.inGainDb)), wetGain_(dbToGain(p.reverbMixDb) * 0.25f)
{
    // Comb lengths (ms) of a classic Schroeder network; the right side is slightly detuned for width.
    static constexpr float combMs[4] = {29.7f, 37.1f, 41.1f, 43.7f};
    static constexpr float allpassMs[2] = {5.0f, 1.7f};
    // Both times are floored so that the decay exponents never divide by zero; the defaults give
    // rt 1 s and hfRt 0.001 s.
    const float rt = std::max(p.reverbTimeMs, 1.0f) / 1000.0f;
    const float hfRt = std::max(rt * p.highFreqRtRatio, 1e-4f);
    for (int ch = 0; ch < 2; ++ch) {
        const float spread = ch == 0 ? 0.0f : 0.53f;
        for (int c = 0; c < 4; ++c) {
            Comb& comb = combs_[ch][c];
            const size_t len = msToFrames(combMs[c] + spread);
            comb.buf.assign(len, 0.0f);
            // The delay is the rounded comb length in seconds: 29.7 ms is 1310 frames, about
            // 0.0297 s, which gives a feedback of about 0.81 for rt 1 s.
            const float delay = static_cast<float>(len) / kRate;
            // Gain per pass for a 60 dB decay in the reverb time; the high band decays in hfRt.
            comb.feedback = std::pow(10.0f, -3.0f * delay / rt);
            const float hfGain = std::pow(10.0f, -3.0f * delay / hfRt);
            // One-pole low-pass in the loop: damping chosen so that the loop gain at Nyquist is hfGain.
            comb.damp = std::clamp(1.0f - hfGain / comb.feedback, 0.0f, 0.95f);
        }
        for (int a = 0; a < 2; ++a)
            allpasses_[ch][a].buf.assign(msToFrames(allpassMs[a] + spread), 0.0f);
    }
}

void ReverbEffect::process(float* frames, int count)
{
    for (int i = 0; i < count; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            float& s = frames[2 * i + ch];
            const float in = s * inGain_;
            float acc = 0.0f;
            for (Comb& c : combs_[ch]) {
                const float out = c.buf[c.pos];
                // The comb output is low-passed before it is fed back; with damp 0 it passes
                // unchanged.
                c.store = out * (1.0f - c.damp) + c.store * c.damp;
                c.buf[c.pos] = in + c.store * c.feedback;
                if (++c.pos == c.buf.size()) c.pos = 0;
                acc += out;
            }
            for (Allpass& a : allpasses_[ch]) {
                const float buffered = a.buf[a.pos];
                // An allpass stage with coefficient 0.5, applied in series to the summed comb
                // output.
                const float out = buffered - 0.5f * acc;
                a.buf[a.pos] = acc + 0.5f * buffered;
                if (++a.pos == a.buf.size()) a.pos = 0;
                acc = out;
            }
            s = s + acc * wetGain_;
        }
    }
}

} // namespace sonavo::audio::engine
