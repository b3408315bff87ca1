/*
 * Designs up to maxSections notches at whole multiples of baseFreq. setParams redesigns only on a
 * change and keeps filter states; prepare designs, then clears them.
 */
#include "dsp/HumFilter.h"

#include <algorithm>

namespace vrn
{

void HumFilter::prepare(double rate)
{
    sampleRate = rate;
    design();
    reset();
}

void HumFilter::setParams(const HumParams& p)
{
    if (p.enabled == params.enabled && p.baseFreq == params.baseFreq && p.harmonics == params.harmonics)
        return;
    params = p;
    design();
}

void HumFilter::reset()
{
    for (auto& s : sections)
        s.reset();
}

void HumFilter::design()
{
    activeSections = 0;
    // Before prepare there is no rate, so no notch runs.
    if (!(sampleRate > 0.0))
        return;
    const int count = std::clamp(params.harmonics, 1, maxSections);
    for (int k = 1; k <= count; ++k)
    {
        const float f = static_cast<float>(k) * params.baseFreq;
        // At 8 kHz the limit is 3600 Hz, so harmonics of 50 Hz all fit.
        if (f >= 0.45 * sampleRate)
            break;
        // Q 12·k keeps each width near baseFreq/12, about 4.2 Hz at 50 Hz.
        sections[static_cast<size_t>(k - 1)].setCoefficients(
            designBiquad(static_cast<int>(EqFilterType::Notch), sampleRate, f, 12.0 * k, 0.0));
        activeSections = k;
    }
}

}  // namespace vrn
