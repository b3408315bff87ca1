#pragma once

// Second stage: narrow notches at the mains frequency and its harmonics (Q 12 per harmonic
// number, so every notch is about 4 Hz wide at 50 Hz). Audio thread, except prepare.

#include "dsp/Biquad.h"

#include <array>

namespace vrn
{

class HumFilter
{
public:
    static constexpr int maxSections = 6;

    void prepare(double sampleRate);
    void setParams(const HumParams& p);
    void reset();

    float process(float x)
    {
        if (!params.enabled)
            return x;
        for (int i = 0; i < activeSections; ++i)
            x = sections[static_cast<size_t>(i)].process(x);
        return x;
    }

    // The sections that filter, in order (none while off).
    int runningSections(Biquad** out)
    {
        if (!params.enabled)
            return 0;
        for (int i = 0; i < activeSections; ++i)
            out[i] = &sections[static_cast<size_t>(i)];
        return activeSections;
    }

    int sectionCount() const { return activeSections; }
    const BiquadCoefficients& section(int i) const { return sections[static_cast<size_t>(i)].coefficients(); }

private:
    void design();

    double sampleRate = 0.0;
    HumParams params;
    std::array<Biquad, maxSections> sections;
    int activeSections = 0;
};

}  // namespace vrn
