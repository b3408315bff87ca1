#pragma once

// A small in-place radix-2 FFT on single-precision complex values. Neither direction scales:
// after an inverse transform the caller divides by size(). perform never allocates, so it may
// run on the audio thread; the constructor allocates.

#include <complex>
#include <vector>

namespace vrn
{

class Fft
{
public:
    // The size is rounded up to the next power of two (at least 1).
    explicit Fft(int requestedSize = 1);

    int size() const { return n; }
    void perform(std::complex<float>* data, bool inverse) const;

private:
    int n = 1;
    std::vector<std::complex<float>> twiddles;  // e^(-j 2 pi k / n), k < n / 2
    std::vector<std::complex<float>> inverseTwiddles;  // their conjugates
    std::vector<int> bitReversed;
};

}  // namespace vrn
