#include "engine/DemoVoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vrn
{
namespace
{

// Formant weighting of a harmonic at frequency f: peaks near 550, 1650 and 2700 Hz.
double formantWeight(double f)
{
    auto peak = [f](double centre, double width) {
        const double d = (f - centre) / width;
        return 1.0 / (1.0 + d * d);
    };
    return 0.6 * peak(1650.0, 380.0) + peak(550.0, 260.0) + 0.35 * peak(2700.0, 500.0);
}

}  // namespace

void DemoVoice::render(float* out, int n)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i)
    {
        const double t = clock / sampleRate;
        clock += 1.0;

        double envelope = std::pow(std::max(std::sin(twoPi * 3.7 * t), 0.0), 1.5);
        if (std::fmod(t, 2.6) >= 2.1)
            envelope = 0.0;  // the pause between phrases

        // The pitch glides around 135 Hz. The phase is accumulated: sin(2 pi k f0(t) t) with a
        // moving f0 would drift hundreds of hertz away within seconds.
        const double f0 = 135.0 + 12.0 * std::sin(twoPi * 0.6 * t);
        double voice = 0.0;
        for (int k = 1; k <= 28; ++k)
            voice += formantWeight(k * f0) / k * std::sin(k * phase + k);
        phase = std::fmod(phase + twoPi * f0 / sampleRate, twoPi);

        // 48-bit linear congruential generator.
        noiseState = (noiseState * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        const float u = std::min(static_cast<float>(static_cast<std::uint32_t>(noiseState >> 16)) * 0x1p-32f, 0.9999999f);

        const double hum = std::sin(twoPi * 50.0 * t);
        // The voice peaks at about -4 dBFS: loud, but never at full scale (which the health check reports).
        out[i] = static_cast<float>(0.004 * hum + 0.6 * envelope * voice + 0.006 * (2.0 * u - 1.0));
    }
}

}  // namespace vrn
