#pragma once

// First stage after the input gain: a Butterworth high-pass of 12 or 24 dB per octave.
// Audio thread, except prepare.

#include "dsp/Biquad.h"

namespace vrn
{

class HighPassFilter
{
public:
    void prepare(double sampleRate);
    void setParams(const HighPassParams& p);
    void reset();

    float process(float x)
    {
        if (!params.enabled)
            return x;
        x = first.process(x);
        return params.slope >= 2 ? second.process(x) : x;
    }

    void processBlock(float* samples, int count)
    {
        if (!params.enabled)
            return;
        first.processBlock(samples, count);
        if (params.slope >= 2)
            second.processBlock(samples, count);
    }

private:
    void design();

    double sampleRate = 0.0;
    HighPassParams params;
    Biquad first, second;
};

}  // namespace vrn
