/*
 * Feeds a 300 Hz voice tone plus a 7000 Hz sibilance tone through fresh DeEsser instances and
 * measures each tone's level change over the second half of the output. The tests check that
 * nothing changes below the threshold, that mode 0 cuts only the high band, that mode 1 cuts both
 * tones alike, and that the reduction stops at its maximum.
 */
#include "dsp/DeEsser.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;

std::vector<float> voiceWithSibilance(double voiceAmplitude, double sibilanceAmplitude)
{
    auto x = test::sine(300.0, rate, 1.0, voiceAmplitude);
    const auto s = test::sine(7000.0, rate, 1.0, sibilanceAmplitude);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += s[i];
    return x;
}

// Uses a fresh, prepared DeEsser for each call, so runs never share state.
std::vector<float> runDeEsser(const DeEsserParams& p, const std::vector<float>& x)
{
    DeEsser d;
    d.prepare(rate);
    d.setParams(p);
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = d.process(x[i]);
    return y;
}

double changeDb(const std::vector<float>& in, const std::vector<float>& out, double freq)
{
    // Measuring from the midpoint skips the detector's settling.
    const size_t from = in.size() / 2;
    return test::toDb(test::amplitudeAt(out, freq, rate, from) / test::amplitudeAt(in, freq, rate, from));
}

TEST(DeEsser, BelowTheThresholdTheSignalIsUntouchedInBothModes)
{
    const auto in = voiceWithSibilance(0.3, 0.005);  // sibilance about -46 dB, threshold -30
    for (const int mode : {0, 1})
        EXPECT_EQ(runDeEsser({true, mode, 6500.0f, -30.0f, 8.0f}, in), in) << "mode " << mode;
}

TEST(DeEsser, FrequencySelectiveModeLowersOnlyTheSibilanceBand)
{
    const auto in = voiceWithSibilance(0.3, 0.3);
    const auto out = runDeEsser({true, 0, 6500.0f, -30.0f, 8.0f}, in);
    EXPECT_LT(changeDb(in, out, 7000.0), -5.0);
    EXPECT_GT(changeDb(in, out, 7000.0), -8.5);
    EXPECT_NEAR(changeDb(in, out, 300.0), 0.0, 0.5);
}

TEST(DeEsser, BroadbandModeLowersEverythingAlike)
{
    const auto in = voiceWithSibilance(0.3, 0.3);
    const auto out = runDeEsser({true, 1, 6500.0f, -30.0f, 8.0f}, in);
    const double sibilance = changeDb(in, out, 7000.0);
    EXPECT_NEAR(sibilance, -8.0, 0.2);  // 0.7 x 19 dB over the threshold, limited to 8 dB
    EXPECT_NEAR(changeDb(in, out, 300.0), sibilance, 0.1);
}

TEST(DeEsser, ReductionNeverExceedsTheMaximum)
{
    // With no voice and a threshold of -60, the sibilance alone pushes the reduction past the 4 dB
    // limit; gainDb() must reach -4 and never go lower.
    const auto in = voiceWithSibilance(0.0, 0.9);
    DeEsser d;
    d.prepare(rate);
    d.setParams({true, 1, 6500.0f, -60.0f, 4.0f});
    float deepest = 0.0f;
    for (float x : in)
    {
        d.process(x);
        deepest = std::min(deepest, d.gainDb());
    }
    EXPECT_GE(deepest, -4.0f);
    EXPECT_NEAR(deepest, -4.0f, 0.01f);
}

}  // namespace
}  // namespace vrn
