#include "dsp/Enhancer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vrn
{
namespace
{
double bandGain(float db)
{
    return std::clamp(static_cast<double>(db), -12.0, 12.0);
}
}  // namespace

void Enhancer::prepare(double rate)
{
    sampleRate = rate;
    dcCoeff = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 10.0 / sampleRate);
    design();
    reset();
}

void Enhancer::setParams(const EnhancerParams& p)
{
    const bool toneChanged = p.bassDb != params.bassDb || p.warmthDb != params.warmthDb
                             || p.presenceDb != params.presenceDb || p.airDb != params.airDb;
    params = p;
    biasOffset = std::tanh(0.15f * std::clamp(p.saturation, 0.0f, 1.0f));
    if (toneChanged)
        design();  // coefficients only: a moving control must not click
}

void Enhancer::reset()
{
    for (Biquad* b : {&bass, &warmth, &presence, &air, &exciterHighPass})
        b->reset();
    dcPreviousInput = dcPreviousOutput = 0.0f;
}

void Enhancer::design()
{
    bass.setCoefficients(designBiquad(static_cast<int>(EqFilterType::LowShelf), sampleRate, 110.0, 0.7, bandGain(params.bassDb)));
    warmth.setCoefficients(designBiquad(static_cast<int>(EqFilterType::Bell), sampleRate, 220.0, 0.8, bandGain(params.warmthDb)));
    presence.setCoefficients(designBiquad(static_cast<int>(EqFilterType::Bell), sampleRate, 4000.0, 0.9, bandGain(params.presenceDb)));
    air.setCoefficients(designBiquad(static_cast<int>(EqFilterType::HighShelf), sampleRate, 11000.0, 0.7, bandGain(params.airDb)));
    exciterHighPass.setCoefficients(
        designBiquad(static_cast<int>(EqFilterType::HighPass), sampleRate, std::min(3000.0, 0.49 * sampleRate), 0.7071, 0.0));
}

float Enhancer::process(float x)
{
    // The side chain always runs, so switching the stage on does not start from a cold filter.
    const float h = exciterHighPass.process(x);
    if (!params.enabled)
        return x;

    float y = x;
    if (params.bassDb != 0.0f)
        y = bass.process(y);
    if (params.warmthDb != 0.0f)
        y = warmth.process(y);
    if (params.presenceDb != 0.0f)
        y = presence.process(y);
    if (params.airDb != 0.0f)
        y = air.process(y);

    const float e = std::clamp(params.exciter, 0.0f, 1.0f);
    if (e > 0.0f)
        y += std::tanh(2.5f * h) * 0.15f * e;

    const float s = std::clamp(params.saturation, 0.0f, 1.0f);
    if (s > 0.0f)
    {
        const float drive = 1.0f + 4.0f * s;
        const float bias = 0.15f * s;
        // Tube: the bias makes the curve asymmetric (even harmonics); tape is symmetric.
        const float u = params.satType == 0 ? std::tanh(bias + drive * y) - biasOffset : std::tanh(drive * y);
        const float mixed = (1.0f - 0.5f * s) * y + 0.5f * s * u / drive;
        // A 10 Hz DC blocker removes the offset the bias leaves.
        const float out = dcCoeff * dcPreviousOutput + (mixed - dcPreviousInput);
        dcPreviousInput = mixed;
        dcPreviousOutput = out;
        y = out;
    }
    return y;
}

}  // namespace vrn
