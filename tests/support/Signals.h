#pragma once

// Test signals and measurements for DSP tests.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace vrn::test
{

inline std::vector<float> sine(double freq, double sampleRate, double seconds, double amplitude = 0.5)
{
    std::vector<float> x(static_cast<size_t>(seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / sampleRate));
    return x;
}

inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline double toDb(double linear)
{
    return 20.0 * std::log10(std::max(linear, 1e-15));
}

// Amplitude of the component at freq in x[from, end), by correlation with a sine and a cosine
// over a whole number of periods (so other frequencies and harmonics cancel out).
inline double amplitudeAt(const std::vector<float>& x, double freq, double sampleRate, size_t from)
{
    const double period = sampleRate / freq;
    const double periods = std::floor(static_cast<double>(x.size() - from) / period);
    const auto length = static_cast<size_t>(std::llround(periods * period));
    double s = 0.0, c = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / sampleRate;
        s += x[from + i] * std::sin(phase);
        c += x[from + i] * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(length);
}

// Gain in dB of a per-sample process at one frequency, measured on a sine once the process
// has settled (the second half of the rendering).
inline double measuredGainDb(const std::function<float(float)>& process, double freq, double sampleRate,
                             double seconds = 1.0, double amplitude = 0.5)
{
    const auto in = sine(freq, sampleRate, seconds, amplitude);
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = process(in[i]);
    const size_t from = in.size() / 2;
    return toDb(amplitudeAt(out, freq, sampleRate, from) / amplitudeAt(in, freq, sampleRate, from));
}

// Three tones (200 Hz, 1.5 kHz and 6 kHz, a third of the peak each) whose common level rises
// exponentially from -60 dB to 0 dB full scale: small signals through to full drive.
inline std::vector<float> risingTones(double sampleRate, double seconds)
{
    std::vector<float> x(static_cast<size_t>(seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double level = std::pow(10.0, -3.0 * (1.0 - t / seconds)) / 3.0;
        double sum = 0.0;
        for (const double f : {200.0, 1500.0, 6000.0})
            sum += std::sin(2.0 * std::numbers::pi * f * t);
        x[i] = static_cast<float>(level * sum);
    }
    return x;
}

// How far a rendering lies from a reference, in dB relative to the reference: the RMS of the
// difference against the reference's RMS, and the largest difference against its peak.
struct Difference
{
    double rmsDb, peakDb;
};

inline Difference differenceDb(const std::vector<float>& actual, const std::vector<float>& reference)
{
    double differenceSquares = 0.0, referenceSquares = 0.0, largestDifference = 0.0, peak = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        const double d = static_cast<double>(actual[i]) - reference[i];
        differenceSquares += d * d;
        referenceSquares += static_cast<double>(reference[i]) * reference[i];
        largestDifference = std::max(largestDifference, std::fabs(d));
        peak = std::max(peak, std::fabs(static_cast<double>(reference[i])));
    }
    return {10.0 * std::log10(std::max(differenceSquares, 1e-300) / referenceSquares),
            20.0 * std::log10(std::max(largestDifference, 1e-300) / peak)};
}

}  // namespace vrn::test
