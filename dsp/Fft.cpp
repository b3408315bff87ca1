#include "dsp/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace vrn
{

Fft::Fft(int requestedSize)
{
    while (n < requestedSize)
        n *= 2;

    twiddles.resize(static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * k / n;
        twiddles[static_cast<size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }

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

    for (int stage = 2; stage <= n; stage *= 2)
    {
        const int half = stage / 2;
        const int stride = n / stage;
        for (int start = 0; start < n; start += stage)
            for (int k = 0; k < half; ++k)
            {
                std::complex<float> w = twiddles[static_cast<size_t>(k * stride)];
                if (inverse)
                    w = std::conj(w);
                const std::complex<float> odd = w * data[start + k + half];
                data[start + k + half] = data[start + k] - odd;
                data[start + k] += odd;
            }
    }
}

}  // namespace vrn
