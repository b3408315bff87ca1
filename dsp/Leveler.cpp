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
    power = flushTiny((1.0f - powerCoeff) * x * x + powerCoeff * power);
    if (!params.enabled)
    {
        currentGainDb = 0.0f;
        return x;
    }
    if (voice && power > 1e-9f)
    {
        const float limit = std::fabs(params.maxGainDb);
        const float target = std::clamp(params.targetDb - powerToDb(power), -limit, limit);
        if (target > currentGainDb)
            currentGainDb = std::min(currentGainDb + riseDbPerSample, target);
        else
            currentGainDb = std::max(currentGainDb - fallDbPerSample, target);
    }
    return currentGainDb == 0.0f ? x : dbToAmplitude(currentGainDb) * x;
}

void Leveler::processBlock(float* samples, const bool* voice, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = process(samples[i], voice[i]);
}

}  // namespace vrn
