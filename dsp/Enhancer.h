#pragma once

// Tone shaping after the compressor: four fixed bands (bass, warmth, presence, air), an
// exciter that adds upper harmonics from a high-passed copy, and tube or tape saturation
// with a DC blocker. Audio thread, except prepare.

#include "dsp/Biquad.h"

namespace vrn
{

class Enhancer
{
public:
    void prepare(double sampleRate);
    void setParams(const EnhancerParams& p);
    void reset();
    float process(float x);

private:
    void design();

    double sampleRate = 0.0;
    EnhancerParams params;
    Biquad bass, warmth, presence, air, exciterHighPass;
    float dcCoeff = 1.0f;
    float biasOffset = 0.0f;  // tanh of the tube curve's bias, which only the settings change
    float dcPreviousInput = 0.0f;
    float dcPreviousOutput = 0.0f;
};

}  // namespace vrn
