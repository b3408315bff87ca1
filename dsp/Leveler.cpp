#include "dsp/Leveler.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

void Leveler::prepare(double rate)
{
    powerCoeff = timeCoefficient(0.3, rate);
    riseDbPerSample = static_cast<float>(3.0 / rate);
    fallDbPerSample = static_cast<float>(6.0 / rate);
    reset();
}

void Leveler::reset()
{
    power = 0.0f;
    currentGainDb = 0.0f;
}

float Leveler::process(float x, bool voice)
{
    processBlock(&x, &voice, 1);
    return x;
}

void Leveler::processBlock(float* samples, const bool* voice, int count)
{
    if (count <= 0)
        return;
    // The states in locals, which the compiler can keep in registers (the samples could alias
    // the members).
    float p = power;
    const float c = powerCoeff;
    if (!params.enabled)
    {
        // Only the power follows the signal, so that the stage starts from it when switched on.
        for (int i = 0; i < count; ++i)
            p = flushTiny((1.0f - c) * samples[i] * samples[i] + c * p);
        power = p;
        currentGainDb = 0.0f;
        return;
    }
    const float limit = std::fabs(params.maxGainDb), targetDb = params.targetDb;
    const float rise = riseDbPerSample, fall = fallDbPerSample;
    float gainDb = currentGainDb;
    // The gain in dB often stays put (no voice, or a target out of reach): its amplitude is
    // computed again only when it moves.
    float amplitudeDb = 0.0f, amplitude = 1.0f;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        p = flushTiny((1.0f - c) * x * x + c * p);
        if (voice[i] && p > 1e-9f)
        {
            const float target = std::clamp(targetDb - powerToDb(p), -limit, limit);
            gainDb = target > gainDb ? std::min(gainDb + rise, target) : std::max(gainDb - fall, target);
        }
        if (gainDb != amplitudeDb)
        {
            amplitudeDb = gainDb;
            amplitude = dbToAmplitude(gainDb);
        }
        samples[i] = gainDb == 0.0f ? x : amplitude * x;
    }
    power = p;
    currentGainDb = gainDb;
}

}  // namespace vrn
