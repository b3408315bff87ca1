#pragma once

// Small helpers shared by the stages.

#include <algorithm>
#include <cmath>
#include <cstddef>

// For the per-sample steps of the stages' block loops, which the compiler would otherwise call
// out of line when a step is also used by the single-sample process.
#if defined(__GNUC__)
#define VRN_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define VRN_ALWAYS_INLINE __forceinline
#else
#define VRN_ALWAYS_INLINE inline
#endif

namespace vrn
{

// Positions in a ring of `size` slots, without a division: the next slot, and the slot `steps`
// behind i (steps < size).
inline std::size_t ringNext(std::size_t i, std::size_t size) { return i + 1 == size ? 0 : i + 1; }
inline std::size_t ringBack(std::size_t i, std::size_t steps, std::size_t size) { return i >= steps ? i - steps : i + size - steps; }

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

// tanh for the saturation and drive curves, without a library call: x P(x^2) / Q(x^2) with P
// and Q of degree 4, fitted for the least relative error on |x| <= 9 (2.1e-8 before rounding)
// and evaluated in double precision. Beyond +-9, tanh rounds to +-1 in single precision. Over
// every float of 0 .. 11 its error against the double-precision tanh is at most 5.1e-8 (relative
// 8.0e-8), below that of the C library's tanhf (1.0e-7); it never exceeds 1 and never falls as
// x rises. NaN stays NaN.
inline float fastTanh(float x)
{
    const float clamped = std::max(std::min(x, 9.0f), -9.0f);  // in this order NaN passes
    const double c = clamped;
    const double t = c * c;
    const double p = (((1.3352759051070386e-8 * t + 2.0607780655675511e-5) * t + 3.4955134778254965e-3) * t
                      + 0.13380964784982150) * t + 0.99999997978276603;
    const double q = (((7.7757986348717901e-7 * t + 3.2855093028941869e-4) * t + 2.5876704085321099e-2) * t
                      + 0.46714280516937590) * t + 1.0;
    return static_cast<float>(c * p / q);
}

// A decaying envelope or average is set to exactly 0 once it falls below 1e-25, far under
// anything audible: in silence it would otherwise sink into the subnormal numbers and stay
// there (rounding stops the decay), where every operation on it is many times slower.
// Signals of any audible level keep their states far above it, so their results are unchanged.
inline float flushTiny(float state)
{
    // A branch the processor always predicts (states are hardly ever that small): unlike a
    // conditional move, it adds nothing to the recursions that call this.
    if (std::fabs(state) < 1e-25f) [[unlikely]]
        return 0.0f;
    return state;
}

}  // namespace vrn
