/*
 * Measures a take's RMS level in dB, summing squares in double precision.
 */
#include "dsp/Measurements.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

float rmsDb(const std::vector<float>& samples)
{
    if (samples.empty())
        return -120.0f;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * static_cast<double>(s);
    // Silence gives 1e-14, -140 dB, then -120 after the clamp.
    const double meanSquare = std::max(sum / static_cast<double>(samples.size()), 1.0e-14);
    return std::max(-120.0f, static_cast<float>(10.0 * std::log10(meanSquare)));
}

}  // namespace vrn
