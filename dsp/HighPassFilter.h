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

    // The sections that filter, in order (none while off): the chain runs them in one cascade
    // with the hum filter's.
    static constexpr int maxSections = 2;
    int runningSections(Biquad** out)
    {
        if (!params.enabled)
            return 0;
        out[0] = &first;
        out[1] = &second;
        return params.slope >= 2 ? 2 : 1;
    }

private:
    void design();

    double sampleRate = 0.0;
    HighPassParams params;
    Biquad first, second;
};

}  // namespace vrn
