#pragma once

// Tone shaping after the compressor: four fixed bands (bass, warmth, presence, air), an
// exciter that adds upper harmonics from a high-passed copy, and tube or tape saturation
// with a DC blocker. Audio thread, except prepare.

#include "dsp/Biquad.h"
#include "dsp/DspMath.h"

#include <array>
#include <utility>

namespace vrn
{

class Enhancer
{
public:
    void prepare(double sampleRate);
    void setParams(const EnhancerParams& p);
    void reset();
    float process(float x);
    void processBlock(float* samples, int count);

private:
    // The exciter and the saturation curves with their settings, made when the settings change.
    struct Shaper
    {
        float exciter, saturation, drive, bias, biasOffset;  // biasOffset: the curve's own tanh, u(0) = 0
        bool tube;

        // Exciter (from the side chain's sample h) and the saturation curve on the toned signal
        // y, before the DC blocker; no state, so a block of it has no recursion to wait on.
        inline float curve(float h, float y) const;
        float excite(float h, float y) const { return y + fastTanh(2.5f * h) * 0.15f * exciter; }
        // Tube: the bias makes the curve asymmetric (even harmonics); tape is symmetric.
        template <bool tubeCurve>
        float saturate(float y) const
        {
            const float u = tubeCurve ? fastTanh(bias + drive * y) - biasOffset : fastTanh(drive * y);
            return (1.0f - 0.5f * saturation) * y + 0.5f * saturation * u / drive;
        }
    };
    static Shaper makeShaper(const EnhancerParams& p);

    void design();
    // The tone bands that filter, in processing order (a band at exactly 0 dB is skipped).
    int activeToneBands(std::array<Biquad*, 4>& bands);
    // The 10 Hz DC blocker after the saturation (only while saturation is above 0).
    inline float blockDc(float mixed);
    template <size_t... K>
    void filterPiece(float* samples, int count, const std::array<Biquad*, 4>& bands, std::index_sequence<K...>);

    static constexpr int sideChainPiece = 256;  // samples between flushes of the filters' states

    double sampleRate = 0.0;
    EnhancerParams params;
    Biquad bass, warmth, presence, air, exciterHighPass;
    float dcCoeff = 1.0f;
    Shaper shape = makeShaper(params);
    float dcPreviousInput = 0.0f;
    float dcPreviousOutput = 0.0f;
    std::array<float, sideChainPiece> sideChain{};  // the exciter's high-passed input, a piece at a time
};

}  // namespace vrn
