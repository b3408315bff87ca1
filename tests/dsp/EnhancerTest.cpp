/*
 * Verifies the Enhancer stage: each tone band must match its biquad design at a probe frequency at
 * several rates, flat or disabled settings must pass samples unchanged, and the tube, tape and
 * exciter shapers must add the harmonics and high-frequency content expected of them. A reference
 * path rebuilds the exciter and saturation with std::tanh, so the difference caused by the stage's
 * own tanh can be bounded. The block path is also checked sample for sample against process(). The
 * last test confirms that the exciter's side chain keeps running while the stage is disabled.
 */
#include "dsp/Enhancer.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace vrn
{
namespace
{

// Zeroes every band gain and both shapers, leaving the enabled flag and the saturation type at
// their defaults.
EnhancerParams flat()
{
    EnhancerParams p;
    p.presenceDb = p.warmthDb = p.bassDb = p.airDb = 0.0f;
    p.exciter = p.saturation = 0.0f;
    return p;
}

// Uniform noise in [-0.5, 0.5) from a fixed seed, so each run sees the same samples.
std::vector<float> noise(size_t n, unsigned seed = 3)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = spread(random);
    return x;
}

class EnhancerAtRate : public testing::TestWithParam<double>
{
};

TEST_P(EnhancerAtRate, EachToneBandActsAtItsFrequency)
{
    const double rate = GetParam();
    struct Band
    {
        // Pointer to the gain member this band reads, so one loop can set any of the four bands.
        float EnhancerParams::*field;
        EqFilterType type;
        double freq, q, probe;
    };
    // Bells are probed at their centre, where the measured gain should equal the set gain; shelves
    // are probed well past their corner (40 Hz under 110 Hz, 16 kHz over 11 kHz).
    const Band bands[] = {
        {&EnhancerParams::bassDb, EqFilterType::LowShelf, 110, 0.7, 40},
        {&EnhancerParams::warmthDb, EqFilterType::Bell, 220, 0.8, 220},
        {&EnhancerParams::presenceDb, EqFilterType::Bell, 4000, 0.9, 4000},
        {&EnhancerParams::airDb, EqFilterType::HighShelf, 11000, 0.7, 16000},
    };
    for (const auto& band : bands)
    {
        for (const float gain : {6.0f, -9.0f})
        {
            EnhancerParams p = flat();
            p.*band.field = gain;
            Enhancer e;
            e.prepare(rate);
            e.setParams(p);
            // The reference is the response of the same cookbook design at the probe frequency,
            // evaluated at this rate.
            const double expected =
                responseDb(designBiquad(static_cast<int>(band.type), rate, band.freq, band.q, gain), band.probe, rate);
            const double measured = test::measuredGainDb([&](float x) { return e.process(x); }, band.probe, rate);
            EXPECT_NEAR(measured, expected, 0.05) << band.freq << " Hz band at " << gain << " dB";
            if (band.type == EqFilterType::Bell)
                EXPECT_NEAR(measured, gain, 0.05);
            else
                EXPECT_GT(measured / gain, 0.75);  // well inside the shelf, most of the gain
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EnhancerAtRate, testing::Values(44100.0, 48000.0, 96000.0));

TEST(Enhancer, FlatSettingsAndDisabledStagePassBitForBit)
{
    const auto in = noise(4800);
    for (const bool enabled : {true, false})
    {
        // The disabled case uses default params rather than flat ones, plus full saturation, to
        // show that none of them reach the output.
        EnhancerParams p = enabled ? flat() : EnhancerParams{};
        p.enabled = enabled;
        if (!enabled)
            p.saturation = 1.0f;  // settings of a disabled stage do not matter
        Enhancer e;
        e.prepare(48000.0);
        e.setParams(p);
        for (float x : in)
            ASSERT_EQ(e.process(x), x);
    }
}

TEST(Enhancer, GainsBeyondTwelveDbAreLimited)
{
    EnhancerParams p = flat();
    p.presenceDb = 20.0f;
    Enhancer e;
    e.prepare(48000.0);
    e.setParams(p);
    // Presence set to 20 dB measures 12 dB at its 4 kHz centre.
    EXPECT_NEAR(test::measuredGainDb([&](float x) { return e.process(x); }, 4000, 48000.0), 12.0, 0.05);
}

TEST(Enhancer, FullTubeSaturationKeepsSmallSignalsNearUnityWithoutDc)
{
    EnhancerParams p = flat();
    p.saturation = 1.0f;
    p.satType = 0;
    Enhancer e;
    e.prepare(48000.0);
    e.setParams(p);

    // At an amplitude of 0.001 the tanh is nearly linear, so the gain is its slope: with
    // saturation 1, drive 5 and bias 0.15, the blend 0.5 y + 0.5 u / 5 has slope 0.5 + 0.5 (1 -
    // tanh^2(0.15)), about 0.989.
    const auto in = test::sine(1000.0, 48000.0, 2.0, 0.001);
    std::vector<float> out(in.size());
    double sum = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        out[i] = e.process(in[i]);
        if (i >= in.size() / 2)
            sum += out[i];
    }
    const double expected = 0.5 + 0.5 * (1.0 - std::pow(std::tanh(0.15), 2.0));
    EXPECT_NEAR(test::amplitudeAt(out, 1000.0, 48000.0, in.size() / 2) / 0.001, expected, 0.002);
    EXPECT_NEAR(sum / (in.size() / 2.0), 0.0, 1e-6);  // the 10 Hz blocker removes the bias's offset
}

TEST(Enhancer, TubeAddsEvenHarmonicsTapeDoesNot)
{
    auto secondHarmonic = [](int satType) {
        EnhancerParams p = flat();
        p.saturation = 1.0f;
        p.satType = satType;
        Enhancer e;
        e.prepare(48000.0);
        e.setParams(p);
        const auto in = test::sine(500.0, 48000.0, 1.0, 0.5);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = e.process(in[i]);
        // Ratio of the 1000 Hz second harmonic to the 500 Hz fundamental over the second half of
        // the output.
        return test::amplitudeAt(out, 1000.0, 48000.0, in.size() / 2) / test::amplitudeAt(out, 500.0, 48000.0, in.size() / 2);
    };
    // The bias makes the tube curve asymmetric, so even harmonics appear; tape's plain tanh is odd
    // and gives next to none.
    EXPECT_GT(secondHarmonic(0), 0.01);
    EXPECT_LT(secondHarmonic(1), 1e-4);
}

TEST(Enhancer, ExciterAddsOnlyHighFrequencyContent)
{
    EnhancerParams p = flat();
    p.exciter = 1.0f;
    Enhancer e;
    e.prepare(48000.0);
    e.setParams(p);
    auto process = [&](float x) { return e.process(x); };
    EXPECT_NEAR(test::measuredGainDb(process, 200.0, 48000.0, 1.0, 0.1), 0.0, 0.1);
    // reset() between the two probes keeps the first tone's state out of the second measurement.
    e.reset();
    EXPECT_GT(test::measuredGainDb(process, 8000.0, 48000.0, 1.0, 0.1), 1.0);
}

// The exciter and the saturation with the C library's tanh, otherwise in the stage's own
// single-precision arithmetic (tone bands flat).
std::vector<float> shapedWithLibraryTanh(const std::vector<float>& in, const EnhancerParams& p, double rate)
{
    Biquad sideChainFilter;
    // The side chain is a 3 kHz Butterworth high-pass, lowered to 0.49 of the rate when 3 kHz does
    // not fit, run in 256-sample blocks.
    sideChainFilter.setCoefficients(
        designBiquad(static_cast<int>(EqFilterType::HighPass), rate, std::min(3000.0, 0.49 * rate), 0.7071, 0.0));
    std::vector<float> h = in;
    for (size_t start = 0; start < h.size(); start += 256)
        sideChainFilter.processBlock(h.data() + start, static_cast<int>(std::min<size_t>(256, h.size() - start)));

    // One-pole DC blocker with its corner near 10 Hz; at 48 kHz the coefficient is 1 - 0.00131 =
    // 0.99869.
    const float dcCoeff = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 10.0 / rate);
    // Drive rises from 1 to 5 and bias from 0 to 0.15 as saturation goes from 0 to 1; tanh(bias)
    // is subtracted so that silence stays at zero through the tube curve.
    const float e = p.exciter, s = p.saturation, drive = 1.0f + 4.0f * s, bias = 0.15f * s, biasOffset = std::tanh(bias);
    float previousIn = 0.0f, previousOut = 0.0f;
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        float y = in[i];
        if (e > 0.0f)
            y += std::tanh(2.5f * h[i]) * 0.15f * e;
        if (s > 0.0f)
        {
            const float u = p.satType == 0 ? std::tanh(bias + drive * y) - biasOffset : std::tanh(drive * y);
            // Dividing by drive brings u back to about unit slope near zero, so the mix roughly
            // keeps the dry level there.
            const float mixed = (1.0f - 0.5f * s) * y + 0.5f * s * u / drive;
            const float dcFree = dcCoeff * previousOut + (mixed - previousIn);
            previousIn = mixed;
            // Blocker states below 1e-25 are flushed to zero; the blocker runs only while
            // saturation is above zero.
            previousOut = std::fabs(dcFree) < 1e-25f ? 0.0f : dcFree;
            y = previousOut;
        }
        out[i] = y;
    }
    return out;
}

TEST(Enhancer, OwnTanhChangesTheShapedOutputByLessThanAHundredDb)
{
    // Measured: at most -125 dB (RMS) and -124 dB (peak) relative to the library's tanh. The
    // block path (whose curves the compiler runs on several samples at once) gives exactly what
    // the single-sample path gives.
    struct Case
    {
        const char* what;
        float exciter, saturation;
        int satType;
    };
    const Case cases[] = {
        {"exciter", 1.0f, 0.0f, 0}, {"tube", 0.0f, 1.0f, 0},          {"tape", 0.0f, 1.0f, 1},
        {"both, light", 0.4f, 0.3f, 0}, {"both, tape", 1.0f, 0.5f, 1},
    };
    const double rate = 48000.0;
    const auto in = test::risingTones(rate, 2.0);
    for (const auto& c : cases)
    {
        EnhancerParams p = flat();
        p.exciter = c.exciter;
        p.saturation = c.saturation;
        p.satType = c.satType;
        Enhancer blocks, single;
        // Two identical stages: one is fed in 480-sample blocks and the other one sample at a
        // time, and their outputs must match exactly.
        for (Enhancer* e : {&blocks, &single})
        {
            e->prepare(rate);
            e->setParams(p);
        }
        std::vector<float> out = in;
        for (size_t start = 0; start < out.size(); start += 480)
            blocks.processBlock(out.data() + start, static_cast<int>(std::min<size_t>(480, out.size() - start)));
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], single.process(in[i])) << c.what << ", sample " << i;
        // The reference shares the filter and arithmetic but uses std::tanh, so the difference
        // isolates the effect of the stage's own tanh.
        const auto difference = test::differenceDb(out, shapedWithLibraryTanh(in, p, rate));
        EXPECT_LT(difference.rmsDb, -100.0) << c.what;
        EXPECT_LT(difference.peakDb, -100.0) << c.what;
    }
}

TEST(Enhancer, SideChainRunsWhileDisabledSoSwitchingOnDoesNotClick)
{
    // The exciter's side chain has followed the signal all along: right after switching on,
    // the output equals that of a stage that was on the whole time, sample by sample and in
    // blocks alike.
    EnhancerParams on = flat();
    on.exciter = 1.0f;
    EnhancerParams off = on;
    // The switched stage runs disabled over the same input and is enabled only afterwards.
    off.enabled = false;

    const auto in = test::sine(5000.0, 48000.0, 0.05);
    for (const bool inBlocks : {false, true})
    {
        Enhancer always, switched;
        always.prepare(48000.0);
        switched.prepare(48000.0);
        always.setParams(on);
        switched.setParams(off);
        // Takes the samples by value and returns the processed copy, so the same input can be run
        // on both stages.
        auto run = [inBlocks](Enhancer& e, std::vector<float> x) {
            if (inBlocks)
                e.processBlock(x.data(), static_cast<int>(x.size()));
            else
                for (float& v : x)
                    v = e.process(v);
            return x;
        };
        run(always, in);
        run(switched, in);
        switched.setParams(on);
        // The first ten samples after switching on must equal the always-on stage's output.
        const std::vector<float> next(in.begin(), in.begin() + 10);
        EXPECT_EQ(run(switched, next), run(always, next)) << (inBlocks ? "blocks" : "single samples");
    }
}

}  // namespace
}  // namespace vrn
