/*
 * Tests the lookahead limiter across rates, lookaheads and hard signals. Its output must never
 * pass the ceiling, and it must match test::ReferenceLimiter sample for sample, clip counts
 * included. It must delay by the lookahead minus one sample and start from an empty delay line
 * when switched back on or when the lookahead changes. makeLimiter and runLimiter build the
 * limiter and drive it one sample at a time; hardSignals supplies the stress signals.
 */
#include "dsp/Limiter.h"
#include "tests/support/ReferenceLimiter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <iostream>
#include <numbers>
#include <random>

namespace vrn
{
namespace
{

constexpr float ceilingMinusOneDb = 0.89125094f;  // 10^(-1/20)

Limiter makeLimiter(double rate, float lookaheadMs, float ceilingDb = -1.0f, float releaseMs = 60.0f)
{
    Limiter limiter;
    limiter.setParams({true, ceilingDb, releaseMs, lookaheadMs});
    // The 5.0 passed to prepare matches the 5.0 given to every ReferenceLimiter below, and 5 ms is
    // the largest lookahead tested.
    limiter.prepare(rate, 5.0);
    limiter.setParams({true, ceilingDb, releaseMs, lookaheadMs});
    return limiter;
}

std::vector<float> runLimiter(Limiter& limiter, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = limiter.process(x[i]);
    return y;
}

// The signals the limiter must hold under its ceiling, each about half a second long.
std::vector<std::pair<const char*, std::vector<float>>> hardSignals(double rate)
{
    const auto n = static_cast<size_t>(0.5 * rate);
    std::vector<std::pair<const char*, std::vector<float>>> signals;

    std::vector<float> step(n, 0.0f);
    // Silence for the first quarter, then full scale to the end.
    std::fill(step.begin() + static_cast<std::ptrdiff_t>(n / 4), step.end(), 1.0f);
    signals.emplace_back("full-scale step", step);

    for (const double freq : {50.0, 1000.0, 7000.0})
    {
        std::vector<float> square(n);
        for (size_t i = 0; i < n; ++i)
            square[i] = std::fmod(static_cast<double>(i) * freq / rate, 1.0) < 0.5 ? 1.0f : -1.0f;
        signals.emplace_back("square wave", square);
    }

    std::vector<float> spikes(n, 0.01f);
    // Single samples at ±4 (+12 dB) every 997 samples from sample 300, alternating in sign, over a
    // quiet 0.01 floor.
    for (size_t i = 300; i < n; i += 997)
        spikes[i] = (i / 997) % 2 == 0 ? 4.0f : -4.0f;
    signals.emplace_back("single-sample spikes", spikes);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-4.0f * ceilingMinusOneDb, 4.0f * ceilingMinusOneDb);  // +12 dB
    std::vector<float> noise(n);
    for (auto& v : noise)
        v = spread(random);
    signals.emplace_back("white noise +12 dB", noise);

    std::vector<float> sweep(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double freq = 20.0 * std::pow(1000.0, static_cast<double>(i) / static_cast<double>(n));  // 20 Hz .. 20 kHz
        // Capping the frequency at 0.45 of the rate keeps the top of the sweep below Nyquist,
        // about 19.8 kHz at 44.1 kHz. The amplitude of 2 makes it +6 dBFS.
        phase += 2.0 * std::numbers::pi * std::min(freq, 0.45 * rate) / rate;
        sweep[i] = static_cast<float>(2.0 * std::sin(phase));
    }
    signals.emplace_back("sine sweep +6 dBFS", sweep);
    return signals;
}

TEST(Limiter, NeverExceedsTheCeilingAndTheSafetyClipCatchesOnlyRoundingResidue)
{
    long totalClips = 0, totalSamples = 0;
    float worst = 0.0f;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const float lookaheadMs : {0.1f, 0.5f, 1.5f, 3.0f, 5.0f})
            for (const auto& [name, signal] : hardSignals(rate))
            {
                Limiter limiter = makeLimiter(rate, lookaheadMs);
                const auto out = runLimiter(limiter, signal);
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_LE(std::fabs(out[i]), ceilingMinusOneDb) << name << " at " << rate << " Hz, " << lookaheadMs << " ms";

                // The plain-scan twin gives the same output and shows how far a sample would
                // have gone over without the safety clip: never more than float rounding.
                test::ReferenceLimiter twin(rate, 5.0, -1.0f, 60.0f, lookaheadMs);
                for (float x : signal)
                    twin.process(x);
                EXPECT_EQ(twin.clipCount, limiter.clipCount());
                // The overshoot is relative to the ceiling; 2.5e-7 is on the order of float
                // rounding near 1.
                EXPECT_LE(twin.worstOvershoot, 2.5e-7f) << name << " at " << rate << " Hz, " << lookaheadMs << " ms";
                worst = std::max(worst, twin.worstOvershoot);
                totalClips += limiter.clipCount();
                totalSamples += static_cast<long>(out.size());
            }
    // Over all cases, fewer than one clip per thousand samples.
    EXPECT_LT(static_cast<double>(totalClips) / static_cast<double>(totalSamples), 1e-3);
    std::cout << "limiter safety clips: " << totalClips << " in " << totalSamples
              << " samples, largest overshoot before the clip " << worst << " (relative)\n";
}

TEST(Limiter, MatchesThePlainScanSampleForSample)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = spread(random) * (i % 9000 < 4500 ? 1.0f : 0.05f);  // loud and quiet stretches

    for (const float lookaheadMs : {0.01f, 0.1f, 1.5f, 5.0f})
        for (const float ceilingDb : {-1.0f, -6.0f})
        {
            Limiter limiter = makeLimiter(48000.0, lookaheadMs, ceilingDb, 30.0f);
            test::ReferenceLimiter reference(48000.0, 5.0, ceilingDb, 30.0f, lookaheadMs);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(limiter.process(x[i]), reference.process(x[i])) << lookaheadMs << " ms, sample " << i;
            EXPECT_EQ(limiter.clipCount(), reference.clipCount);
        }
}

TEST(Limiter, DelaysByLookaheadMinusOneSamples)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const float lookaheadMs : {0.1f, 1.5f, 2.2f, 5.0f})
        {
            Limiter limiter = makeLimiter(rate, lookaheadMs);
            // Rounded to whole samples. For example 1.5 ms at 48 kHz gives 72, so the latency is
            // 71; 0.1 ms at 44.1 kHz gives 4.41, so L is 4 and the latency 3.
            const int L = static_cast<int>(std::round(lookaheadMs * 0.001 * rate));
            ASSERT_EQ(limiter.lookahead(), L);
            EXPECT_EQ(limiter.latencySamples(), L - 1);
            std::vector<float> x(1000, 0.0f);
            x[100] = 0.5f;
            const auto y = runLimiter(limiter, x);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ(y[i], i == static_cast<size_t>(100 + L - 1) ? 0.5f : 0.0f) << rate << " Hz, " << lookaheadMs << " ms, " << i;
        }
}

TEST(Limiter, FullScaleStepEmergesSeventyOneSamplesLaterUnderTheCeiling)
{
    Limiter limiter = makeLimiter(48000.0, 1.5f);
    std::vector<float> x(4800, 0.0f);
    std::fill(x.begin() + 1000, x.end(), 1.0f);
    const auto y = runLimiter(limiter, x);
    size_t first = 0;
    while (y[first] == 0.0f)
        ++first;
    // With L = 72 the step appears 71 samples late.
    EXPECT_EQ(first, 1000u + 71u);
    EXPECT_LE(*std::max_element(y.begin(), y.end()), ceilingMinusOneDb);
    // The steady output sits at the ceiling, and a clip count of 0 shows that gain reduction alone
    // held it there.
    EXPECT_NEAR(y.back(), ceilingMinusOneDb, 1e-6f);
    EXPECT_EQ(limiter.clipCount(), 0);
}

TEST(Limiter, SwitchingOnAgainStartsFromAnEmptyDelayLine)
{
    Limiter limiter = makeLimiter(48000.0, 1.5f);
    runLimiter(limiter, std::vector<float>(1000, 0.5f));
    limiter.setParams({false, -1.0f, 60.0f, 1.5f});
    EXPECT_EQ(limiter.process(0.25f), 0.25f);  // off: no delay
    EXPECT_EQ(limiter.latencySamples(), 0);
    limiter.setParams({true, -1.0f, 60.0f, 1.5f});
    const auto y = runLimiter(limiter, std::vector<float>(100, 0.1f));
    // The first 71 outputs after switching back on are zero, so none of the earlier 0.5 samples
    // survive, and the new input appears at sample 71.
    for (size_t i = 0; i < 71; ++i)
        ASSERT_EQ(y[i], 0.0f) << i;  // nothing from before the pause
    EXPECT_EQ(y[71], 0.1f);
}

TEST(Limiter, ChangingTheLookaheadRestartsCleanly)
{
    Limiter limiter = makeLimiter(48000.0, 1.5f);
    runLimiter(limiter, std::vector<float>(1000, 0.5f));
    limiter.setParams({true, -1.0f, 60.0f, 3.0f});
    // 3 ms at 48 kHz is 144 samples of lookahead, so the latency is 143.
    EXPECT_EQ(limiter.latencySamples(), 143);
    const auto y = runLimiter(limiter, std::vector<float>(200, 0.1f));
    // Zero up to sample 142 shows the old 0.5 samples were dropped with the change.
    EXPECT_EQ(y[142], 0.0f);
    EXPECT_EQ(y[143], 0.1f);
}

}  // namespace
}  // namespace vrn
