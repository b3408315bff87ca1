#include "dsp/DspMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vrn
{
namespace
{

TEST(FastTanh, WithinItsBoundOfTheExactTanhOverTheWholeRange)
{
    // Every 64th float from the smallest up to 11 (past the clamp at 9): every exponent, and
    // inside each some hundred thousand values. The bounds are those found over every float
    // of the range: 5.1e-8 absolute and 8.0e-8 relative to tanh; the C library's tanhf stays
    // within 1.0e-7 absolute.
    double maxAbsolute = 0.0, maxRelative = 0.0;
    float previous = 0.0f;
    for (std::uint32_t bits = 1; bits < std::bit_cast<std::uint32_t>(11.0f); bits += 64)
    {
        const float x = std::bit_cast<float>(bits);
        const float y = fastTanh(x);
        const double exact = std::tanh(static_cast<double>(x));
        maxAbsolute = std::max(maxAbsolute, std::fabs(y - exact));
        maxRelative = std::max(maxRelative, std::fabs(y - exact) / exact);
        ASSERT_EQ(fastTanh(-x), -y) << x;  // odd
        ASSERT_GE(y, previous) << x;        // never falls as x rises
        ASSERT_LE(y, 1.0f) << x;
        previous = y;
    }
    EXPECT_LT(maxAbsolute, 5.1e-8);
    EXPECT_LT(maxRelative, 8.0e-8);
    EXPECT_EQ(fastTanh(9.0f), 1.0f);
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
}

TEST(FastTanh, KeepsNanAndSaturatesInfinities)
{
    // A fault inside the chain must stay visible to the chain's check on non-finite samples.
    EXPECT_TRUE(std::isnan(fastTanh(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(fastTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(fastTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ(fastTanh(1e30f), 1.0f);
}

TEST(FlushTiny, ZeroesOnlyStatesBelowTheLimitAndKeepsNan)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {{1e-26f, 0.0f}, {-1e-26f, 0.0f}, {1e-25f, 1e-25f}, {-2e-25f, -2e-25f}, {0.5f, 0.5f},
                          {std::numeric_limits<float>::denorm_min(), 0.0f}, {-0.0f, 0.0f},
                          {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()}};
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(flushTiny(c.in)), std::bit_cast<std::uint32_t>(c.out)) << c.in;
    EXPECT_TRUE(std::isnan(flushTiny(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace vrn
