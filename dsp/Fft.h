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
    // The twiddles e^(-j 2 pi k / n) each stage uses, one stage after the other, and their conjugates.
    std::vector<std::complex<float>> stageTwiddles, inverseStageTwiddles;
    std::vector<int> bitReversed;
};

// The transform of N real samples through a complex Fft of N/2 points: the N/2 + 1 bins from
// 0 to N/2 (the others mirror them), in about half the time. The inverse takes those bins and
// gives N real samples, unscaled like Fft's inverse (N times the original). N is rounded up to
// a power of two, at least 2. forward and inverse never allocate.
class RealFft
{
public:
    explicit RealFft(int requestedSize = 2);

    int size() const { return n; }
    void forward(const float* samples, std::complex<float>* bins);
    void inverse(const std::complex<float>* bins, float* samples);

private:
    int n = 2;
    Fft half;
    std::vector<std::complex<float>> packed;   // N/2 values: even samples real, odd imaginary
    std::vector<std::complex<float>> rotation;  // e^(-j 2 pi k / N), k = 0 .. N/2
};

}  // namespace vrn
