/*
 * Tests the gate by feeding it signals built from silence, sines and constant levels, and
 * recording its output, levelDb and isOpen after every sample. The mode 1 tests cover the
 * 480-sample click filter, onset loss with and without lookahead, the hold time, hysteresis and
 * the closed-gate range. The mode 0 tests check the expander curve and that it stays open between
 * its two thresholds. The last test checks bypass and the latency it reports.
 */
#include "dsp/Gate.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;

// An enabled gate in mode 1 with every other field at its default; each test overrides only what
// it checks.
GateParams hardGate()
{
    GateParams p;
    p.enabled = true;
    p.mode = 1;
    return p;
}

struct GateRun
{
    std::vector<float> out;
    std::vector<float> level;
    std::vector<bool> open;
};

// Builds a fresh gate for each call, so no state carries over between runs. The three vectors line
// up sample for sample with the input.
GateRun runGate(const GateParams& p, const std::vector<float>& x)
{
    Gate gate;
    gate.setParams(p);
    gate.prepare(rate);
    GateRun r;
    for (float v : x)
    {
        r.out.push_back(gate.process(v));
        r.level.push_back(gate.levelDb());
        r.open.push_back(gate.isOpen());
    }
    return r;
}

std::vector<float> silence(double seconds)
{
    // The sample count is truncated, so 0.1 s gives 4800 samples.
    return std::vector<float>(static_cast<size_t>(seconds * rate), 0.0f);
}

std::vector<float> tone(double seconds, double amplitude, double freq = 1000.0)
{
    return test::sine(freq, rate, seconds, amplitude);
}

std::vector<float> concat(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

size_t longestRunAbove(const std::vector<float>& level, float threshold)
{
    size_t longest = 0, run = 0;
    for (float l : level)
    {
        // Any sample at or below the threshold resets the run, so this counts only consecutive
        // samples above it.
        run = l > threshold ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(Gate, ClickFilterIgnoresShortBurstsAndOpensOnSustainedSound)
{
    GateParams p = hardGate();
    p.thresholdDb = -20.0f;
    p.lookaheadMs = 0.0f;

    // The 2 ms burst is 96 samples of tone. Its level must rise above the threshold (greater than
    // 0) but stay there for fewer than the 480 samples the gate needs, so the gate never opens and
    // the output stays exactly 0.
    const auto click = runGate(p, concat({silence(0.1), tone(0.002, 0.3), silence(0.2)}));
    EXPECT_LT(longestRunAbove(click.level, -20.0f), 480u);
    EXPECT_GT(longestRunAbove(click.level, -20.0f), 0u);
    for (size_t i = 0; i < click.out.size(); ++i)
    {
        ASSERT_FALSE(click.open[i]) << i;
        ASSERT_EQ(click.out[i], 0.0f) << i;
    }

    const auto word = runGate(p, concat({silence(0.1), tone(0.1, 0.3), silence(0.1)}));
    size_t firstAbove = 0;
    // Finds the first sample whose level is above -20 dB; the open check below counts from there.
    while (!(word.level[firstAbove] > -20.0f))
        ++firstAbove;
    // Opens on exactly the 480th sample in a row above the threshold (10 ms at 48 kHz).
    EXPECT_FALSE(word.open[firstAbove + 478]);
    EXPECT_TRUE(word.open[firstAbove + 479]);
}

double onsetLossDb(float lookaheadMs)
{
    GateParams p = hardGate();
    p.lookaheadMs = lookaheadMs;
    const auto in = concat({silence(0.05), tone(0.2, 0.3)});
    const auto r = runGate(p, in);
    const size_t onset = static_cast<size_t>(0.05 * rate);
    // 10 ms gives 480 samples of delay; the onset itself is at sample 2400.
    const size_t delay = static_cast<size_t>(lookaheadMs * 0.001 * rate);
    const size_t window = 480;  // the first 10 ms of the sound
    // Compares the output's RMS in the delayed 10 ms window with the input's RMS in the original
    // window, in dB.
    return test::toDb(test::rms(r.out, onset + delay, onset + delay + window) / test::rms(in, onset, onset + window));
}

TEST(Gate, LookaheadKeepsWordOnsets)
{
    EXPECT_GT(onsetLossDb(10.0f), -1.5);  // opens as the delayed onset arrives
    EXPECT_LT(onsetLossDb(0.0f), -20.0);  // without it the click filter swallows the onset
}

TEST(Gate, HoldsExactlyHoldMsAfterTheLevelFalls)
{
    GateParams p = hardGate();
    p.thresholdDb = -30.0f;
    p.lookaheadMs = 0.0f;
    p.holdMs = 250.0f;
    const auto r = runGate(p, concat({silence(0.05), tone(0.2, 0.1), silence(0.5)}));
    // The search starts at 0.25 s (sample 12000), where the tone ends, and finds the first sample
    // whose level is no longer above -30 dB.
    size_t fall = static_cast<size_t>(0.25 * rate);
    while (r.level[fall] > -30.0f)
        ++fall;
    ASSERT_TRUE(r.open[fall]);
    const size_t hold = 12000;  // 250 ms: one count per sample
    // Open on the 12000th sample after the fall and closed on the next, so the hold is counted in
    // whole samples.
    EXPECT_TRUE(r.open[fall + hold - 1]);
    EXPECT_FALSE(r.open[fall + hold]);
}

TEST(Gate, HysteresisKeepsItOpenBetweenTheTwoThresholds)
{
    GateParams p = hardGate();
    p.thresholdDb = -30.0f;
    p.hysteresisDb = 6.0f;
    p.holdMs = 0.0f;
    p.lookaheadMs = 0.0f;
    // -33 dB lies above the closing threshold of -36 dB (threshold minus hysteresis) but below
    // -30; -40 dB is below both.
    const double between = std::pow(10.0, -33.0 / 20.0);
    const double below = std::pow(10.0, -40.0 / 20.0);
    const auto r = runGate(p, concat({tone(0.1, 0.1), tone(0.5, between), tone(0.2, below)}));
    // 0.59 s is near the end of the between-thresholds stretch, which runs from 0.1 to 0.6 s.
    EXPECT_TRUE(r.open[static_cast<size_t>(0.59 * rate)]);
    EXPECT_FALSE(r.open.back());
}

TEST(Gate, ClosedGateMutesFullyFromSixtyDbAndAttenuatesBelow)
{
    struct Case
    {
        float rangeDb;
        double expectedDb;  // -inf for silence
    };
    // Ranges under 60 dB must attenuate by exactly rangeDb; 60 and 90 must give zeros. The -1e9
    // marks those cases and picks the branch at the first check below.
    for (const Case c : {Case{18.0f, -18.0}, Case{40.0f, -40.0}, Case{60.0f, -1e9}, Case{90.0f, -1e9}})
    {
        GateParams p = hardGate();
        p.thresholdDb = -20.0f;
        p.rangeDb = c.rangeDb;
        p.lookaheadMs = 0.0f;
        const auto in = tone(1.0, 0.03);  // about -30 dB: never opens
        const auto r = runGate(p, in);
        if (c.expectedDb < -200)
        {
            for (float v : r.out)
                ASSERT_EQ(v, 0.0f) << c.rangeDb;
        }
        else
        {
            // Measuring only the second half leaves time for the gain to settle.
            const size_t from = in.size() / 2;
            EXPECT_NEAR(test::toDb(test::amplitudeAt(r.out, 1000.0, rate, from) / 0.03), c.expectedDb, 0.05) << c.rangeDb;
        }
    }
}

TEST(Gate, SoftExpanderCurveBelowTheClosingThreshold)
{
    GateParams p = hardGate();
    p.mode = 0;
    p.ratio = 2.5f;
    p.thresholdDb = -45.0f;
    p.hysteresisDb = 4.0f;
    // Closing threshold -49 dB: 1.5 dB of reduction per dB below it, at most rangeDb.
    struct Case
    {
        float levelDb, rangeDb;
        double expectedDb;
    };
    // With a 2.5 ratio each dB below -49 costs 1.5 dB. For example -59 dB is 10 dB below, giving
    // -15, and -80 is 31 dB below, giving -46.5, or -20 when rangeDb caps it. -40 dB is above the
    // threshold and passes at 0.
    for (const Case c : {Case{-50, 90, -1.5}, Case{-59, 90, -15}, Case{-70, 90, -31.5}, Case{-80, 90, -46.5},
                         Case{-80, 20, -20}, Case{-40, 90, 0}})
    {
        p.rangeDb = c.rangeDb;
        // A constant level gives the peak envelope exactly, so the curve shows without ripple.
        const std::vector<float> in(3 * 48000, std::pow(10.0f, c.levelDb / 20.0f));
        const auto r = runGate(p, in);
        EXPECT_NEAR(test::toDb(r.out.back() / in.back()), c.expectedDb, 0.01) << c.levelDb << " dB, range " << c.rangeDb;
    }
}

TEST(Gate, SoftExpanderStaysOpenBetweenThresholdsOnceOpen)
{
    GateParams p = hardGate();
    p.mode = 0;
    p.holdMs = 0.0f;
    const auto level = [](float db) { return std::vector<float>(96000, std::pow(10.0f, db / 20.0f)); };
    // Each stretch lasts 2 s. The expected values match the previous test's closing threshold of
    // -49 dB at 1.5 dB per dB: -47 dB keeps the opened gate at unity, and -59 dB gives -15.
    const auto r = runGate(p, concat({level(-30), level(-47), level(-59)}));
    // Index 2 * 96000 - 1 is the last sample of the -47 dB stretch.
    EXPECT_NEAR(test::toDb(r.out[2 * 96000 - 1] / std::pow(10.0f, -47.0f / 20.0f)), 0.0, 0.01);
    EXPECT_NEAR(test::toDb(r.out.back() / std::pow(10.0f, -59.0f / 20.0f)), -15.0, 0.01);
}

TEST(Gate, DisabledPassesAndAddsNoDelay)
{
    GateParams p = hardGate();
    p.enabled = false;
    Gate gate;
    gate.prepare(rate);
    gate.setParams(p);
    EXPECT_EQ(gate.latencySamples(), 0);
    for (float v : tone(0.01, 0.001))
        ASSERT_EQ(gate.process(v), v);
    p.enabled = true;
    gate.setParams(p);
    // 480 samples is 10 ms at 48 kHz, with hardGate's lookahead left unchanged.
    EXPECT_EQ(gate.latencySamples(), 480);
}

}  // namespace
}  // namespace vrn
