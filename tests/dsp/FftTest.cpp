/*
 * Compares Fft and RealFft against a direct DFT computed in double precision. Sizes round up to a
 * power of two, and both directions are unscaled, so a round trip returns n times the input. A
 * cosine lands in its two mirrored bins, and the real transform's n/2 + 1 bins match the first
 * half of the complex one.
 */
#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace vrn
{
namespace
{

using Complex = std::complex<float>;

// Reducing k * i modulo n keeps the angle within one turn; the inverse flips the sign and, like
// the transform under test, does not divide by n.
std::vector<Complex> naiveDft(const std::vector<Complex>& x, bool inverse)
{
    const size_t n = x.size();
    std::vector<Complex> out(n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi * static_cast<double>(k * i % n) / static_cast<double>(n);
            sum += std::complex<double>(x[i]) * std::polar(1.0, angle);
        }
        out[k] = Complex(sum);
    }
    return out;
}

TEST(Fft, SizeIsRoundedUpToAPowerOfTwo)
{
    // Zero and one both give size 1; 300 rounds up to 512.
    EXPECT_EQ(Fft(0).size(), 1);
    EXPECT_EQ(Fft(1).size(), 1);
    EXPECT_EQ(Fft(300).size(), 512);
    EXPECT_EQ(Fft(512).size(), 512);
}

TEST(Fft, MatchesTheDefinitionBothWaysWithoutScaling)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (const int n : {1, 2, 4, 8, 64, 512, 1024})
    {
        std::vector<Complex> x(static_cast<size_t>(n));
        for (auto& v : x)
            v = {spread(random), spread(random)};
        for (const bool inverse : {false, true})
        {
            auto y = x;
            Fft(n).perform(y.data(), inverse);
            const auto expected = naiveDft(x, inverse);
            for (size_t k = 0; k < y.size(); ++k)
                ASSERT_LT(std::abs(y[k] - expected[k]), 2e-4f * std::sqrt(static_cast<float>(n))) << n << " bin " << k;
        }
    }
}

TEST(Fft, ForwardThenInverseGivesNTimesTheInput)
{
    std::vector<Complex> x(256);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = {std::sin(0.1f * static_cast<float>(i)), 0.0f};
    auto y = x;
    const Fft fft(256);
    fft.perform(y.data(), false);
    fft.perform(y.data(), true);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i].real() / 256.0f, x[i].real(), 1e-5f) << i;
}

TEST(Fft, ASineLandsInItsBin)
{
    const int n = 512, bin = 37;
    std::vector<Complex> x(n);
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = {static_cast<float>(std::cos(2.0 * std::numbers::pi * bin * i / n)), 0.0f};
    Fft(n).perform(x.data(), false);
    for (int k = 0; k < n; ++k)
    {
        // A unit cosine in bin 37 of 512 puts n/2 = 256 into bins 37 and 475 and nothing anywhere
        // else.
        const float expected = k == bin || k == n - bin ? n / 2.0f : 0.0f;
        ASSERT_NEAR(std::abs(x[static_cast<size_t>(k)]), expected, 1e-3f) << k;
    }
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

TEST(RealFft, MatchesTheComplexTransformAndInvertsIt)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (const int n : {2, 4, 16, 512, 1024})
    {
        std::vector<float> x(static_cast<size_t>(n));
        for (auto& v : x)
            v = spread(random);
        std::vector<std::complex<float>> full(x.begin(), x.end());
        Fft(n).perform(full.data(), false);

        RealFft real(n);
        // Only bins 0 to n/2 are produced; the rest of a real signal's spectrum mirrors them.
        std::vector<std::complex<float>> bins(static_cast<size_t>(n / 2 + 1));
        real.forward(x.data(), bins.data());
        for (int k = 0; k <= n / 2; ++k)
            ASSERT_LT(std::abs(bins[static_cast<size_t>(k)] - full[static_cast<size_t>(k)]), 1e-4f * std::sqrt(static_cast<float>(n)))
                << n << " bin " << k;

        std::vector<float> back(static_cast<size_t>(n));
        real.inverse(bins.data(), back.data());
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(back[i] / static_cast<float>(n), x[i], 1e-5f) << n << " sample " << i;
    }
}

}  // namespace
}  // namespace vrn
