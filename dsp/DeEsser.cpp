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
    if (!params.enabled)
    {
        currentGainDb = 0.0f;
        return x;
    }
    return apply(envelope, currentGainDb, x, a, b);
}

VRN_ALWAYS_INLINE float DeEsser::apply(float& env, float& gainDb, float x, float a, float b) const
{
    const float magnitude = std::fabs(a);
    env = flushTiny(magnitude > env ? 0.6f * env + 0.4f * magnitude : 0.9995f * env + 0.0005f * magnitude);

    float target = 0.0f;
    if (env > thresholdAmplitude)  // the logarithm only when there is something to reduce
    {
        const float over = amplitudeToDb(env) - params.thresholdDb;
        target = -std::min(0.7f * over, std::fabs(params.maxReductionDb));
    }
    const float c = gainDb > target ? attackCoeff : releaseCoeff;
    gainDb = (1.0f - c) * target + c * gainDb;
    if (gainDb > -1e-6f)
        gainDb = 0.0f;
    const float g = gainDb == 0.0f ? 1.0f : dbToAmplitude(gainDb);

    if (params.mode == 1)
        return g * x;
    return x + (g - 1.0f) * b;  // lowers the sibilance band only
}

void DeEsser::processBlock(float* samples, int count)
{
    // Both band-passes run on every sample, enabled or not, in the same loop as the gain
    // computer so that the three recursions overlap; their states are flushed after every
    // piece. The states in locals, which the compiler can keep in registers (the samples could
    // alias the members).
    float env = envelope, gainDb = currentGainDb;
    for (int start = 0; start < count; start += filterPiece)
    {
        const int end = std::min(count, start + filterPiece);
        Biquad::Working d = detection.working(), s = band.working();
        if (params.enabled)
        {
            for (int i = start; i < end; ++i)
            {
                const float x = samples[i];
                const float a = d.step(x);
                samples[i] = apply(env, gainDb, x, a, s.step(x));
            }
        }
        else
        {
            for (int i = start; i < end; ++i)
            {
                d.step(samples[i]);
                s.step(samples[i]);
            }
            gainDb = 0.0f;
        }
        detection.keep(d);
        band.keep(s);
    }
    envelope = env;
    currentGainDb = gainDb;
}

}  // namespace vrn
