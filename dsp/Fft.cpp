#include "dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vrn
{

Fft::Fft(int requestedSize)
{
    while (n < requestedSize)
        n *= 2;

    std::vector<std::complex<float>> twiddles(static_cast<size_t>(n / 2));  // e^(-j 2 pi k / n), k < n / 2
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * k / n;
        twiddles[static_cast<size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    // Per stage of size 2h, the h twiddles e^(-j 2 pi k / 2h) = twiddles[k n / 2h], k < h,
    // stored from index h - 1 on: n - 1 values for all stages.
    stageTwiddles.resize(static_cast<size_t>(std::max(n - 1, 1)));
    for (int h = 1; h < n; h *= 2)
        for (int k = 0; k < h; ++k)
            stageTwiddles[static_cast<size_t>(h - 1 + k)] = twiddles[static_cast<size_t>(k * (n / (2 * h)))];
    inverseStageTwiddles.resize(stageTwiddles.size());
    for (size_t k = 0; k < stageTwiddles.size(); ++k)
        inverseStageTwiddles[k] = std::conj(stageTwiddles[k]);

    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    bitReversed.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[static_cast<size_t>(i)] = r;
    }
}

void Fft::perform(std::complex<float>* data, bool inverse) const
{
    for (int i = 0; i < n; ++i)
        if (const int j = bitReversed[static_cast<size_t>(i)]; i < j)
            std::swap(data[i], data[j]);

    // The butterflies spell out the complex product: std::complex's operator* also checks
    // for infinities and NaN, which costs more than the arithmetic here. The twiddles of a
    // stage lie one after the other (stageTwiddles), so that the compiler can take several
    // butterflies per instruction; every butterfly computes what it always did.
    const std::complex<float>* stageW = inverse ? inverseStageTwiddles.data() : stageTwiddles.data();
    auto butterfly = [](std::complex<float>& even, std::complex<float>& odd, float wr, float wi) {
        const float orr = odd.real(), oi = odd.imag();
        const float tr = wr * orr - wi * oi;
        const float ti = wr * oi + wi * orr;
        const float er = even.real(), ei = even.imag();
        odd = {er - tr, ei - ti};
        even = {er + tr, ei + ti};
    };
    for (int stage = 2; stage <= n; stage *= 2)
    {
        const int half = stage / 2;
        const std::complex<float>* w = stageW + (half - 1);  // the stage's half twiddles
        if (half < 4)
        {
            // Short groups: each twiddle over all groups at once.
            for (int k = 0; k < half; ++k)
            {
                const float wr = w[k].real(), wi = w[k].imag();
                for (int start = k; start < n; start += stage)
                    butterfly(data[start], data[start + half], wr, wi);
            }
            continue;
        }
        for (int start = 0; start < n; start += stage)
        {
            std::complex<float>* even = data + start;
            std::complex<float>* odd = even + half;
            for (int k = 0; k < half; ++k)
                butterfly(even[k], odd[k], w[k].real(), w[k].imag());
        }
    }
}

namespace
{
std::complex<float> multiply(std::complex<float> a, std::complex<float> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
}  // namespace

RealFft::RealFft(int requestedSize)
{
    while (n < requestedSize)
        n *= 2;
    half = Fft(n / 2);
    packed.resize(static_cast<size_t>(n / 2));
    rotation.resize(static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * k / n;
        rotation[static_cast<size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
}

void RealFft::forward(const float* samples, std::complex<float>* bins)
{
    const int h = n / 2;
    for (int m = 0; m < h; ++m)
        packed[static_cast<size_t>(m)] = {samples[2 * m], samples[2 * m + 1]};
    half.perform(packed.data(), false);

    // Z[k] = E[k] + j O[k], with E and O the transforms of the even and odd samples; Z is
    // periodic in h, so bin h takes packed[0] and bin 0 its own mirror.
    auto bin = [this, bins](int k, std::complex<float> z, std::complex<float> mirror) {
        const std::complex<float> even = 0.5f * (z + mirror);
        const std::complex<float> difference = z - mirror;
        const std::complex<float> odd{0.5f * difference.imag(), -0.5f * difference.real()};  // difference / 2j
        bins[k] = even + multiply(rotation[static_cast<size_t>(k)], odd);
    };
    const std::complex<float>* z = packed.data();
    bin(0, z[0], std::conj(z[0]));
    for (int k = 1; k < h; ++k)
        bin(k, z[k], std::conj(z[h - k]));
    bin(h, z[0], std::conj(z[0]));
}

void RealFft::inverse(const std::complex<float>* bins, float* samples)
{
    const int h = n / 2;
    for (int k = 0; k < h; ++k)
    {
        const std::complex<float> x = bins[k];
        const std::complex<float> mirror = std::conj(bins[h - k]);
        const std::complex<float> even = 0.5f * (x + mirror);
        const std::complex<float> odd = multiply(0.5f * (x - mirror), std::conj(rotation[static_cast<size_t>(k)]));
        packed[static_cast<size_t>(k)] = {even.real() - odd.imag(), even.imag() + odd.real()};  // even + j odd
    }
    half.perform(packed.data(), true);
    for (int m = 0; m < h; ++m)
    {
        samples[2 * m] = 2.0f * packed[static_cast<size_t>(m)].real();
        samples[2 * m + 1] = 2.0f * packed[static_cast<size_t>(m)].imag();
    }
}

}  // namespace vrn
