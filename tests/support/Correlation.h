#pragma once

// The lag at which one signal best matches another, by cross-correlation through the FFT.

#include "dsp/Fft.h"

#include <complex>
#include <vector>

namespace vrn::test
{

// The lag k in minLag .. maxLag that maximises the sum over i of a[i] * b[i + k]: how far b is
// behind a.
inline long bestLag(const std::vector<float>& a, const std::vector<float>& b, long minLag, long maxLag)
{
    const Fft fft(static_cast<int>(a.size() + b.size()));  // zero padding: no circular wrap-around
    const auto n = static_cast<long>(fft.size());
    std::vector<std::complex<float>> A(static_cast<size_t>(n)), B(static_cast<size_t>(n));
    std::copy(a.begin(), a.end(), A.begin());
    std::copy(b.begin(), b.end(), B.begin());
    fft.perform(A.data(), false);
    fft.perform(B.data(), false);
    for (size_t k = 0; k < A.size(); ++k)
        A[k] = std::conj(A[k]) * B[k];
    fft.perform(A.data(), true);  // A[k] (k >= 0) and A[n + k] (k < 0) hold the correlation at lag k

    auto at = [&](long lag) { return A[static_cast<size_t>(lag >= 0 ? lag : n + lag)].real(); };
    long best = minLag;
    for (long lag = minLag; lag <= maxLag; ++lag)
        if (lag > -n && lag < n && at(lag) > at(best))
            best = lag;
    return best;
}

}  // namespace vrn::test
