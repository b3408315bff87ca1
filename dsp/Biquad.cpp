/*
 * Designs biquad coefficients from the Audio EQ Cookbook formulas, evaluates their magnitude
 * response, and runs chains of Biquad sections over a block in place. processCascade splits the
 * chain into groups of up to four sections. runCascade then picks a plain or a pipelined loop by
 * group size and block length. Both loops copy each section's coefficients and state into a
 * Working, step through the block, and hand the state back through keep, which flushes tiny values
 * as processBlock does.
 */
#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace vrn
{
namespace
{

// N sections (known at compile time, so that their states stay in registers) on every sample.
template <size_t... K>
void cascadeOf(Biquad* const* sections, float* samples, int count, std::index_sequence<K...>)
{
    // The working copies are taken once per block; the fold then applies sections 0 to N-1 in
    // order to each sample.
    Biquad::Working w[] = {sections[K]->working()...};
    for (int i = 0; i < count; ++i)
    {
        float x = samples[i];
        ((x = w[K].step(x)), ...);
        samples[i] = x;
    }
    (sections[K]->keep(w[K]), ...);
}

// The same, pipelined: in each step section k takes the sample that section k - 1 finished in
// the step before, so the N recursions of a step do not wait for one another. Every section
// still sees the same samples in the same order. Needs count >= N.
template <size_t N, size_t... K>
void pipelinedCascadeOf(Biquad* const* sections, float* samples, int count, std::index_sequence<K...>)
{
    // K runs over 0 .. N-2 and names sections N-1 down to 1. Section k therefore reads carry[k-1]
    // before section k-1 overwrites it in the same step, which gives the one-step lag.
    static_assert(sizeof...(K) == N - 1);
    Biquad::Working w[N];
    for (size_t k = 0; k < N; ++k)
        w[k] = sections[k]->working();
    float carry[N] = {};  // carry[k]: the latest output of section k
    constexpr int lag = static_cast<int>(N) - 1;

    // Filling: at step i, sections 0 .. i have a sample.
    for (int i = 0; i < lag; ++i)
    {
        ((N - 1 - K <= static_cast<size_t>(i) ? (carry[N - 1 - K] = w[N - 1 - K].step(carry[N - 2 - K])) : 0.0f), ...);
        // Section 0 takes the next input last, after the sections above it have consumed its
        // previous output.
        carry[0] = w[0].step(samples[i]);
    }
    // Every section busy; sample i - lag leaves the last one.
    for (int i = lag; i < count; ++i)
    {
        ((carry[N - 1 - K] = w[N - 1 - K].step(carry[N - 2 - K])), ...);
        carry[0] = w[0].step(samples[i]);
        // The output lands lag places behind the input that was just read, so writing in place
        // never overwrites an unread sample. With N = 4, the steady loop writes samples 0 ..
        // count-4 and draining writes the last three.
        samples[i - lag] = carry[N - 1];
    }
    // Draining: at step j, sections j .. N - 1 still have a sample.
    for (int j = 1; j <= lag; ++j)
    {
        ((N - 1 - K >= static_cast<size_t>(j) ? (carry[N - 1 - K] = w[N - 1 - K].step(carry[N - 2 - K])) : 0.0f), ...);
        samples[count - 1 + j - lag] = carry[N - 1];
    }
    for (size_t k = 0; k < N; ++k)
        sections[k]->keep(w[k]);
}

template <size_t N>
void runCascade(Biquad* const* sections, float* samples, int count)
{
    // Blocks shorter than N cannot fill the pipeline, so they use the plain loop.
    if constexpr (N == 1)
        cascadeOf(sections, samples, count, std::make_index_sequence<1>());
    else if (count >= static_cast<int>(N))
        pipelinedCascadeOf<N>(sections, samples, count, std::make_index_sequence<N - 1>());
    else
        cascadeOf(sections, samples, count, std::make_index_sequence<N>());
}

}  // namespace

BiquadCoefficients designBiquad(int type, double sampleRate, double freq, double q, double gainDb)
{
    // An unknown type, or a sample rate that is zero, negative or NaN, gives default coefficients
    // that pass the signal unchanged.
    if (type < 0 || type > 6 || !(sampleRate > 0.0))
        return {};

    const double fc = std::clamp(freq, 5.0, 0.49 * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * fc / sampleRate;
    const double cosW = std::cos(w0);
    // Flooring q at 0.05 keeps alpha finite.
    const double alpha = std::sin(w0) / (2.0 * std::max(q, 0.05));
    // A is the amplitude square root of the gain: +6 dB gives A ≈ 1.41. Only the bell and the
    // shelves use it.
    const double A = std::pow(10.0, gainDb / 40.0);

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (static_cast<EqFilterType>(type))
    {
        case EqFilterType::Bell:
            b0 = 1 + alpha * A;
            b1 = -2 * cosW;
            b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;
            a1 = -2 * cosW;
            a2 = 1 - alpha / A;
            break;
        case EqFilterType::LowShelf:
        {
            const double s = 2 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1) - (A - 1) * cosW + s);
            b1 = 2 * A * ((A - 1) - (A + 1) * cosW);
            b2 = A * ((A + 1) - (A - 1) * cosW - s);
            a0 = (A + 1) + (A - 1) * cosW + s;
            a1 = -2 * ((A - 1) + (A + 1) * cosW);
            a2 = (A + 1) + (A - 1) * cosW - s;
            break;
        }
        case EqFilterType::HighShelf:
        {
            const double s = 2 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1) + (A - 1) * cosW + s);
            b1 = -2 * A * ((A - 1) + (A + 1) * cosW);
            b2 = A * ((A + 1) + (A - 1) * cosW - s);
            a0 = (A + 1) - (A - 1) * cosW + s;
            a1 = 2 * ((A - 1) - (A + 1) * cosW);
            a2 = (A + 1) - (A - 1) * cosW - s;
            break;
        }
        case EqFilterType::HighPass:
        case EqFilterType::LowPass:
        case EqFilterType::BandPass:
        case EqFilterType::Notch:
            a0 = 1 + alpha;
            a1 = -2 * cosW;
            a2 = 1 - alpha;
            if (type == static_cast<int>(EqFilterType::HighPass))
            {
                b0 = b2 = (1 + cosW) / 2;
                b1 = -(1 + cosW);
            }
            else if (type == static_cast<int>(EqFilterType::LowPass))
            {
                b0 = b2 = (1 - cosW) / 2;
                b1 = 1 - cosW;
            }
            else if (type == static_cast<int>(EqFilterType::BandPass))
            {
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
            }
            else
            {
                b0 = b2 = 1;
                b1 = -2 * cosW;
            }
            break;
    }
    // Dividing by a0 yields the normalised form that Biquad expects.
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double responseDb(const BiquadCoefficients& c, double freq, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * freq / sampleRate;
    // H is evaluated on the unit circle at z = e^{jw}, so z1 is e^{-jw} and z2 is e^{-2jw}.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const double num = std::abs(c.b0 + c.b1 * z1 + c.b2 * z2);
    const double den = std::abs(1.0 + c.a1 * z1 + c.a2 * z2);
    // The two floors keep the division and the logarithm finite, which bounds the result at -240
    // dB.
    return 20.0 * std::log10(std::max(num / std::max(den, 1e-12), 1e-12));
}

void processCascade(Biquad* const* sections, int sectionCount, float* samples, int count)
{
    // Four sections at a time: more would not fit the registers.
    for (int first = 0; first < sectionCount; first += 4)
    {
        Biquad* const* s = sections + first;
        // Example: 6 sections run as a group of 4, then a group of 2. Each group finishes the
        // whole block before the next starts, so the series order is kept. A count of zero does
        // nothing.
        switch (std::min(sectionCount - first, 4))
        {
            case 1: runCascade<1>(s, samples, count); break;
            case 2: runCascade<2>(s, samples, count); break;
            case 3: runCascade<3>(s, samples, count); break;
            default: runCascade<4>(s, samples, count); break;
        }
    }
}

double eqResponseDb(const EqParams& eq, double freq, double sampleRate)
{
    if (!eq.enabled)
        return 0.0;
    // Magnitudes of sections in series multiply, so their dB values add. Coefficients are designed
    // anew for every band on every call.
    double sum = 0.0;
    for (const auto& band : eq.band)
        if (band.enabled)
            sum += responseDb(designBiquad(band.type, sampleRate, band.freq, band.q, band.gainDb), freq, sampleRate);
    return sum;
}

}  // namespace vrn
