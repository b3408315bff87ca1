#include "dsp/Enhancer.h"

#include "dsp/DspMath.h"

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
    const float h = exciterHighPass.process(x);
    float y = x;
    if (params.enabled)
        for (const auto& [band, db] : toneBands())
            if (db != 0.0f)
                y = band->process(y);
    return finish(x, h, y);
}

std::array<std::pair<Biquad*, float>, 4> Enhancer::toneBands()
{
    return {{{&bass, params.bassDb}, {&warmth, params.warmthDb}, {&presence, params.presenceDb}, {&air, params.airDb}}};
}

void Enhancer::processBlock(float* samples, int count)
{
    for (int start = 0; start < count; start += static_cast<int>(sideChain.size()))
    {
        float* x = samples + start;
        const int n = std::min(count - start, static_cast<int>(sideChain.size()));
        std::copy(x, x + n, sideChain.begin());
        exciterHighPass.processBlock(sideChain.data(), n);
        if (!params.enabled)
            continue;
        for (const auto& [band, db] : toneBands())
            if (db != 0.0f)
                band->processBlock(x, n);
        for (int i = 0; i < n; ++i)
            x[i] = finish(x[i], sideChain[static_cast<size_t>(i)], x[i]);
    }
}

float Enhancer::finish(float x, float h, float y)
{
    // The side chain h always runs, so switching the stage on does not start from a cold filter.
    if (!params.enabled)
        return x;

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
        const float out = flushTiny(dcCoeff * dcPreviousOutput + (mixed - dcPreviousInput));
        dcPreviousInput = mixed;
        dcPreviousOutput = out;
        y = out;
    }
    return y;
}

}  // namespace vrn
