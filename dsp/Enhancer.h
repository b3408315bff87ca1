#pragma once

// Tone shaping after the compressor: four fixed bands (bass, warmth, presence, air), an
// exciter that adds upper harmonics from a high-passed copy, and tube or tape saturation
// with a DC blocker. Audio thread, except prepare.

#include "dsp/Biquad.h"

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
    void design();
    // The tone bands in processing order with their gains; a band at exactly 0 dB is skipped.
    std::array<std::pair<Biquad*, float>, 4> toneBands();
    // Exciter (from the side chain h) and saturation on the toned signal y; x when disabled.
    float finish(float x, float h, float y);

    double sampleRate = 0.0;
    EnhancerParams params;
    Biquad bass, warmth, presence, air, exciterHighPass;
    float dcCoeff = 1.0f;
    float biasOffset = 0.0f;  // tanh of the tube curve's bias, which only the settings change
    std::array<float, 256> sideChain{};  // the exciter's high-passed input, a block at a time
    float dcPreviousInput = 0.0f;
    float dcPreviousOutput = 0.0f;
};

}  // namespace vrn
