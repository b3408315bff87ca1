#pragma once

// The smoothed power of a signal (30 ms) and its noise floor: the floor follows the power
// down at once (0.999 smoothing per sample) and rises by at most 0.5 dB a second, so speech
// never lifts it. Audio thread, except prepare.

#include "dsp/DspMath.h"

#include <cmath>

namespace vrn
{

class NoiseFloorTracker
{
public:
    void prepare(double sampleRate)
    {
        powerCoeff = static_cast<float>(std::exp(-1.0 / (0.03 * sampleRate)));
        floorRise = static_cast<float>(std::pow(10.0, 0.05 / sampleRate));
        smoothedPower = 0.0f;
        noiseFloor = 1e-7f;
    }

    void process(float y)
    {
        smoothedPower = flushTiny((1.0f - powerCoeff) * y * y + powerCoeff * smoothedPower);
        if (noiseFloor > smoothedPower)
            noiseFloor = 0.999f * noiseFloor + 0.001f * smoothedPower;
        else
            noiseFloor *= floorRise;
        noiseFloor = noiseFloor < 1e-12f ? 1e-12f : (noiseFloor > 1.0f ? 1.0f : noiseFloor);
    }

    float power() const { return smoothedPower; }
    float floorPower() const { return noiseFloor; }
    float floorDb() const { return 10.0f * std::log10(noiseFloor); }

private:
    float smoothedPower = 0.0f;
    float noiseFloor = 1e-7f;
    float powerCoeff = 0.0f;
    float floorRise = 1.0f;
};

}  // namespace vrn
