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

// Decibel conversions through base-2 exponentials and logarithms, which the C library computes
// several times faster than pow and log10 at the same single-precision accuracy.
inline constexpr float dbPerLog2Amplitude = 6.0205999132796239f;  // 20 log10(2)
inline constexpr float dbPerLog2Power = 3.0102999566398120f;      // 10 log10(2)

// 20 log10 of a linear amplitude, never below floorDb (and floorDb for 0).
inline float amplitudeToDb(float linear, float floorDb = -120.0f)
{
    if (!(linear > 0.0f))
        return floorDb;
    const float db = dbPerLog2Amplitude * std::log2(linear);
    return db > floorDb ? db : floorDb;
}

// 10 log10 of a power, without a floor; the caller rules out 0.
inline float powerToDb(float power)
{
    return dbPerLog2Power * std::log2(power);
}

inline float dbToAmplitude(float db)
{
    return std::exp2(db * (1.0f / dbPerLog2Amplitude));
}

inline float dbToPower(float db)
{
    return std::exp2(db * (1.0f / dbPerLog2Power));
}

// A decaying envelope or average is set to exactly 0 once it falls below 1e-25, far under
// anything audible: in silence it would otherwise sink into the subnormal numbers and stay
// there (rounding stops the decay), where every operation on it is many times slower.
// Signals of any audible level keep their states far above it, so their results are unchanged.
inline float flushTiny(float state)
{
    return std::fabs(state) < 1e-25f ? 0.0f : state;
}

}  // namespace vrn
