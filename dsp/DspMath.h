#pragma once

// Small helpers shared by the stages.

#include <cmath>

namespace vrn
{

// One-pole smoothing coefficient for a time constant: y = (1 - c) x + c y.
// Without a sample rate yet, 0 (no smoothing).
inline float timeCoefficient(double seconds, double sampleRate)
{
    if (!(seconds > 0.0) || !(sampleRate > 0.0))
        return 0.0f;
    return static_cast<float>(std::exp(-1.0 / (seconds * sampleRate)));
}

// 20 log10 of a linear amplitude, never below floorDb (and floorDb for 0).
inline float amplitudeToDb(float linear, float floorDb = -120.0f)
{
    if (!(linear > 0.0f))
        return floorDb;
    const float db = 20.0f * std::log10(linear);
    return db > floorDb ? db : floorDb;
}

inline float dbToAmplitude(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

}  // namespace vrn
