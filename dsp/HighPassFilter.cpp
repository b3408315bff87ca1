/*
 * Designs the coefficients of the high-pass's two biquad sections from the sample rate and
 * parameters. prepare stores the rate, designs and clears the states. setParams redesigns only
 * when enabled, freq or slope changes.
 */
#include "dsp/HighPassFilter.h"

namespace vrn
{

void HighPassFilter::prepare(double rate)
{
    sampleRate = rate;
    design();
    reset();
}

void HighPassFilter::setParams(const HighPassParams& p)
{
    if (p.enabled == params.enabled && p.freq == params.freq && p.slope == params.slope)
        return;
    params = p;
    design();  // filter states stay, so moving the corner does not click
}

void HighPassFilter::reset()
{
    first.reset();
    second.reset();
}

void HighPassFilter::design()
{
    constexpr int highPass = static_cast<int>(EqFilterType::HighPass);
    // Slope 2 or more is 24 dB/octave from two cascaded sections. Otherwise one section at Q
    // 0.7071 gives 12 dB/octave, and second keeps its old coefficients, which process skips.
    if (params.slope >= 2)
    {
        // Fourth-order Butterworth as two sections.
        first.setCoefficients(designBiquad(highPass, sampleRate, params.freq, 0.5412, 0.0));
        second.setCoefficients(designBiquad(highPass, sampleRate, params.freq, 1.3066, 0.0));
    }
    else
    {
        first.setCoefficients(designBiquad(highPass, sampleRate, params.freq, 0.7071, 0.0));
    }
}

}  // namespace vrn
