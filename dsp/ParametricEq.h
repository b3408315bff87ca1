/*
 * Holds one biquad section per band behind an overall switch; both process paths skip disabled
 * bands and sections that pass the signal unchanged, keeping band order.
 */
#pragma once

// The ten-band equaliser after the leveller. Audio thread, except prepare.

#include "dsp/Biquad.h"

#include <array>

namespace vrn
{

class ParametricEq
{
public:
    void prepare(double sampleRate);
    void setParams(const EqParams& p);
    void reset();

    float process(float x)
    {
        // When disabled as a whole, samples pass through and the section states stay as they are.
        if (!params.enabled)
            return x;
        for (size_t b = 0; b < sections.size(); ++b)
            if (params.band[b].enabled && !sections[b].passesUnchanged())
                x = sections[b].process(x);
        return x;
    }

    void processBlock(float* samples, int count)
    {
        if (!params.enabled)
            return;
        // Collects the running sections' pointers, at most numEqBands, so that one cascade call
        // runs them over the whole block.
        std::array<Biquad*, numEqBands> active;
        int n = 0;
        for (size_t b = 0; b < sections.size(); ++b)
            if (params.band[b].enabled && !sections[b].passesUnchanged())
                active[static_cast<size_t>(n++)] = &sections[b];
        processCascade(active.data(), n, samples, count);
    }

private:
    void applyParams(const EqParams& p, bool force);

    double sampleRate = 0.0;
    EqParams params;
    std::array<Biquad, numEqBands> sections;
};

}  // namespace vrn
