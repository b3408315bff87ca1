#include "dsp/DeEsser.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

void DeEsser::prepare(double rate)
{
    sampleRate = rate;
    attackCoeff = timeCoefficient(0.001, rate);
    releaseCoeff = timeCoefficient(0.060, rate);
    design();
    reset();
}

void DeEsser::setParams(const DeEsserParams& p)
{
    const bool moved = p.freq != params.freq;
    params = p;
    thresholdAmplitude = dbToAmplitude(p.thresholdDb);
    if (moved)
    {
        design();
        detection.reset();
        band.reset();
    }
}

void DeEsser::reset()
{
    detection.reset();
    band.reset();
    envelope = 0.0f;
    currentGainDb = 0.0f;
}

void DeEsser::design()
{
    constexpr int bandPass = static_cast<int>(EqFilterType::BandPass);
    detection.setCoefficients(designBiquad(bandPass, sampleRate, params.freq, 1.4, 0.0));
    band.setCoefficients(designBiquad(bandPass, sampleRate, params.freq, 0.9, 0.0));
}

float DeEsser::process(float x)
{
    const float a = detection.process(x);
    const float b = band.process(x);
    return apply(x, a, b);
}

float DeEsser::apply(float x, float a, float b)
{
    if (!params.enabled)
    {
        currentGainDb = 0.0f;
        return x;
    }

    const float magnitude = std::fabs(a);
    envelope = flushTiny(magnitude > envelope ? 0.6f * envelope + 0.4f * magnitude : 0.9995f * envelope + 0.0005f * magnitude);

    float target = 0.0f;
    if (envelope > thresholdAmplitude)  // the logarithm only when there is something to reduce
    {
        const float over = amplitudeToDb(envelope) - params.thresholdDb;
        target = -std::min(0.7f * over, std::fabs(params.maxReductionDb));
    }
    const float c = currentGainDb > target ? attackCoeff : releaseCoeff;
    currentGainDb = (1.0f - c) * target + c * currentGainDb;
    if (currentGainDb > -1e-6f)
        currentGainDb = 0.0f;
    const float g = currentGainDb == 0.0f ? 1.0f : dbToAmplitude(currentGainDb);

    if (params.mode == 1)
        return g * x;
    return x + (g - 1.0f) * b;  // lowers the sibilance band only
}

void DeEsser::processBlock(float* samples, int count)
{
    // Both band-passes run on every sample, enabled or not; a piece of the block at a time.
    for (int start = 0; start < count; start += static_cast<int>(detected.size()))
    {
        float* x = samples + start;
        const int n = std::min(count - start, static_cast<int>(detected.size()));
        std::copy(x, x + n, detected.begin());
        std::copy(x, x + n, sibilance.begin());
        detection.processBlock(detected.data(), n);
        band.processBlock(sibilance.data(), n);
        for (int i = 0; i < n; ++i)
            x[i] = apply(x[i], detected[static_cast<size_t>(i)], sibilance[static_cast<size_t>(i)]);
    }
}

}  // namespace vrn
