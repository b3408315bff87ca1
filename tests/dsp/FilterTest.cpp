/*
 * Measures filter stages by running tones through them and comparing the level against closed-form
 * responses, mostly at 44.1, 48 and 96 kHz through a parameterised fixture. The tests cover the
 * high-pass slopes, the hum filter's harmonic notches and their coefficients, and every EQ type
 * against eqResponseDb. They also cover the limits designBiquad puts on frequency, Q, type and
 * rate, and that processCascade gives exactly what running each Biquad in turn gives. Stages are
 * reset between probes so each measurement starts from rest, and the last test tells when a
 * parameter change keeps or clears a band's state.
 */
#include "dsp/Biquad.h"
#include "dsp/HighPassFilter.h"
#include "dsp/HumFilter.h"
#include "dsp/ParametricEq.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

using test::measuredGainDb;

constexpr double rates[] = {44100.0, 48000.0, 96000.0};

class AtEveryRate : public testing::TestWithParam<double>
{
protected:
    // The sample rate of the current instantiation.
    double rate() const { return GetParam(); }
};

TEST_P(AtEveryRate, HighPassCornerAndADecadeBelowForBothSlopes)
{
    struct Case
    {
        int slope;
        double decadeBelowDb;  // Butterworth: -40 dB per decade per order 2
    };
    for (const Case c : {Case{1, -40.0}, Case{2, -80.0}})
    {
        HighPassFilter hp;
        hp.prepare(rate());
        // The braces give enabled, corner and slope; by the decade figures, slope 1 is second
        // order and slope 2 is fourth order.
        hp.setParams({true, 200.0f, c.slope});
        auto process = [&](float x) { return hp.process(x); };
        // A Butterworth corner sits at -3.01 dB for either order.
        EXPECT_NEAR(measuredGainDb(process, 200.0, rate()), -3.01, 0.1) << "slope " << c.slope;
        // reset() before each probe keeps the previous tone's ringing out of the next measurement.
        hp.reset();
        EXPECT_NEAR(measuredGainDb(process, 20.0, rate(), 4.0), c.decadeBelowDb, 0.5) << "slope " << c.slope;
        hp.reset();
        EXPECT_NEAR(measuredGainDb(process, 4000.0, rate()), 0.0, 0.05) << "slope " << c.slope;
    }
}

TEST_P(AtEveryRate, HighPassTwentyFourDbPerOctave)
{
    HighPassFilter hp;
    hp.prepare(rate());
    hp.setParams({true, 160.0f, 2});
    auto process = [&](float x) { return hp.process(x); };
    // An octave below the corner: -24 dB against the asymptote, -24.1 dB measured for Butterworth.
    EXPECT_NEAR(measuredGainDb(process, 80.0, rate(), 2.0), -24.1, 0.3);
}

TEST_P(AtEveryRate, HumNotchesAreDeepAtEveryHarmonicAndLeaveTheVoiceAlone)
{
    for (const float base : {50.0f, 60.0f})
    {
        HumFilter hum;
        hum.prepare(rate());
        hum.setParams({true, base, 6});
        ASSERT_EQ(hum.sectionCount(), 6);
        auto process = [&](float x) { return hum.process(x); };
        for (int k = 1; k <= 6; ++k)
        {
            hum.reset();
            // Each harmonic k * base must lose more than 40 dB.
            EXPECT_LT(measuredGainDb(process, k * base, rate(), 3.0), -40.0) << base << " Hz harmonic " << k;
        }
        hum.reset();
        EXPECT_NEAR(measuredGainDb(process, 1000.0, rate()), 0.0, 0.05);
        hum.reset();
        // Halfway between two notches the loss stays small.
        EXPECT_GT(measuredGainDb(process, 3.5 * base, rate(), 3.0), -1.0);
    }
}

TEST(HumFilter, SixtyHertzPlacesSixNotchesWithRisingQ)
{
    HumFilter hum;
    hum.prepare(48000.0);
    hum.setParams({true, 60.0f, 6});
    ASSERT_EQ(hum.sectionCount(), 6);
    for (int k = 1; k <= 6; ++k)
    {
        // Notch k sits at 60k Hz with Q 12k, so every notch is 60k / 12k = 5 Hz wide.
        const auto expected = designBiquad(static_cast<int>(EqFilterType::Notch), 48000.0, 60.0 * k, 12.0 * k, 0.0);
        EXPECT_DOUBLE_EQ(hum.section(k - 1).a2, expected.a2) << k;
        EXPECT_DOUBLE_EQ(hum.section(k - 1).b1, expected.b1) << k;
    }
}

TEST(HumFilter, HarmonicsAboveTheUsableBandAreLeftOut)
{
    HumFilter hum;
    hum.prepare(48000.0);
    hum.setParams({true, 60.0f, 6});
    EXPECT_EQ(hum.sectionCount(), 6);
    // prepare() with a new rate rebuilds the sections from the params already set.
    hum.prepare(600.0);  // 0.45 * 600 = 270 Hz: 60, 120, 180 and 240 Hz fit
    EXPECT_EQ(hum.sectionCount(), 4);
}

struct EqCase
{
    EqFilterType type;
    double freq, q, gainDb;
};

TEST_P(AtEveryRate, EveryEqTypeMatchesItsResponseCurve)
{
    const EqCase cases[] = {
        {EqFilterType::Bell, 1000, 1.2, 9},       {EqFilterType::Bell, 250, 3, -12},
        {EqFilterType::LowShelf, 150, 0.7, 6},    {EqFilterType::HighShelf, 6000, 0.7, -8},
        {EqFilterType::HighPass, 300, 0.7071, 0}, {EqFilterType::LowPass, 5000, 2, 0},
        {EqFilterType::BandPass, 2000, 4, 0},     {EqFilterType::Notch, 1200, 2, 0},
    };
    for (const auto& c : cases)
    {
        EqParams eq;
        // Only band 4 is set here; the braces give enabled, type, frequency, gain and Q.
        eq.band[4] = {true, static_cast<int>(c.type), static_cast<float>(c.freq), static_cast<float>(c.gainDb),
                      static_cast<float>(c.q)};
        ParametricEq stage;
        stage.prepare(rate());
        stage.setParams(eq);
        auto process = [&](float x) { return stage.process(x); };
        // Probes at the centre, an octave below it and 1.7 times above it.
        for (const double f : {c.freq, c.freq * 0.5, c.freq * 1.7})
        {
            const double expected = eqResponseDb(eq, f, rate());
            stage.reset();
            const double measured = measuredGainDb(process, f, rate());
            // Very deep responses, as at a notch centre, are only required to measure under -60
            // dB.
            if (expected < -60.0)
                EXPECT_LT(measured, -60.0) << "type " << static_cast<int>(c.type) << " at " << f;
            else
                EXPECT_NEAR(measured, expected, 0.05) << "type " << static_cast<int>(c.type) << " at " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AtEveryRate, testing::ValuesIn(rates));

TEST(Biquad, CentreGainsOfTheCookbookShapes)
{
    const double rate = 48000.0;
    auto at = [&](EqFilterType t, double f, double q, double g, double probe) {
        return responseDb(designBiquad(static_cast<int>(t), rate, f, q, g), probe, rate);
    };
    EXPECT_NEAR(at(EqFilterType::Bell, 1000, 1, 6, 1000), 6.0, 1e-9);
    // A shelf reads half its gain in dB at the corner (3 of 6 dB) and about its full 6 dB far
    // below it (5 Hz).
    EXPECT_NEAR(at(EqFilterType::LowShelf, 100, 0.7071, 6, 100), 3.0, 1e-9);
    EXPECT_NEAR(at(EqFilterType::LowShelf, 100, 0.7071, 6, 5), 6.0, 0.05);
    EXPECT_NEAR(at(EqFilterType::HighShelf, 5000, 0.7071, -6, 5000), -3.0, 1e-9);
    EXPECT_NEAR(at(EqFilterType::HighPass, 1000, 0.7071, 0, 1000), -3.01, 0.01);
    EXPECT_NEAR(at(EqFilterType::BandPass, 1000, 2, 0, 1000), 0.0, 1e-9);
    EXPECT_LT(at(EqFilterType::Notch, 1000, 2, 0, 1000), -100.0);
}

TEST(Biquad, FrequencyAndQAreLimited)
{
    const double rate = 48000.0;
    const int bell = static_cast<int>(EqFilterType::Bell);
    auto same = [](const BiquadCoefficients& a, const BiquadCoefficients& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    // Frequency is limited to 0.49 of the rate (23520 Hz at 48 kHz) and to at least 5 Hz; Q is
    // limited to at least 0.05.
    EXPECT_TRUE(same(designBiquad(bell, rate, 30000, 1, 6), designBiquad(bell, rate, 23520, 1, 6)));
    EXPECT_TRUE(same(designBiquad(bell, rate, 1, 1, 6), designBiquad(bell, rate, 5, 1, 6)));
    EXPECT_TRUE(same(designBiquad(bell, rate, 1000, 0.01, 6), designBiquad(bell, rate, 1000, 0.05, 6)));
    // Type 7, type -1 and a zero rate all give default-constructed coefficients.
    EXPECT_TRUE(same(designBiquad(7, rate, 1000, 1, 6), BiquadCoefficients{}));
    EXPECT_TRUE(same(designBiquad(-1, rate, 1000, 1, 6), BiquadCoefficients{}));
    EXPECT_TRUE(same(designBiquad(bell, 0.0, 1000, 1, 6), BiquadCoefficients{}));  // no rate yet
}

TEST(Biquad, CascadeEqualsEverySectionInTurnBitForBit)
{
    // Sections of every kind, so that each position of the cascade's groups holds a different
    // filter; block lengths below, at and above the group sizes, and a few blocks in a row
    // (the states carry over).
    constexpr int maxSections = 10;
    BiquadCoefficients designs[maxSections];
    // k % 7 steps through type indices 0 to 6, with frequency 90(k + 1) Hz, Q 0.7 + 0.3k and gains
    // alternating between +4 and -6 dB.
    for (int k = 0; k < maxSections; ++k)
        designs[k] = designBiquad(k % 7, 48000.0, 90.0 * (k + 1), 0.7 + 0.3 * k, k % 2 == 0 ? 4.0 : -6.0);
    const auto input = test::sine(310.0, 48000.0, 0.1, 0.4);
    for (int sections = 1; sections <= maxSections; ++sections)
    {
        for (const int length : {0, 1, 2, 3, 4, 5, 7, 256, 300})
        {
            Biquad one[maxSections], all[maxSections];
            Biquad* pointers[maxSections];
            for (int k = 0; k < sections; ++k)
            {
                one[k].setCoefficients(designs[k]);
                all[k].setCoefficients(designs[k]);
                pointers[k] = &all[k];
            }
            std::vector<float> expected = input, actual = input;
            // Four consecutive blocks of the same length from the start; samples past 4 * length
            // stay untouched in both vectors, and length 0 processes nothing.
            for (int block = 0; block < 4; ++block)
            {
                const size_t start = static_cast<size_t>(block * length);
                for (int k = 0; k < sections; ++k)
                    one[k].processBlock(expected.data() + start, length);
                // processCascade takes the sections through pointers and must match the
                // per-section loop bit for bit.
                processCascade(pointers, sections, actual.data() + start, length);
            }
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ(actual[i], expected[i]) << sections << " sections, blocks of " << length << ", sample " << i;
        }
    }
}

TEST(EqResponse, StandardLayoutIsFlatAndDisabledEqIsZero)
{
    EqParams eq = standardParams().eq;
    // Steps by 10% from 20 Hz up to 20 kHz.
    for (double f = 20; f < 20000; f *= 1.1)
        EXPECT_NEAR(eqResponseDb(eq, f, 48000.0), 0.0, 1e-9) << f;

    // Raising band 3 to 12 dB shows its full gain at 500 Hz; a disabled EQ reports exactly 0
    // whatever its bands hold.
    eq.band[3].gainDb = 12;
    EXPECT_NEAR(eqResponseDb(eq, 500, 48000.0), 12.0, 1e-6);
    eq.enabled = false;
    EXPECT_EQ(eqResponseDb(eq, 500, 48000.0), 0.0);
}

// Settles a band on a constant input, changes it, and returns the first output after the change.
float firstOutputAfterChange(const EqBand& before, const EqBand& after)
{
    ParametricEq stage;
    EqParams eq;
    eq.band[0] = before;
    stage.prepare(48000.0);
    stage.setParams(eq);
    // 5000 samples of the constant 0.5 settle the band's state before the change.
    for (int i = 0; i < 5000; ++i)
        stage.process(0.5f);
    eq.band[0] = after;
    stage.setParams(eq);
    return stage.process(0.5f);
}

TEST(ParametricEq, ChangingTheShapeClearsTheStateMovingABandDoesNot)
{
    const EqBand bell{true, static_cast<int>(EqFilterType::Bell), 1000.0f, 6.0f, 1.0f};
    EqBand moved = bell;
    moved.freq = 1100.0f;
    EqBand notch = bell;
    notch.type = static_cast<int>(EqFilterType::Notch);

    // A kept state carries on from the settled output (a bell passes DC at unity); a cleared
    // state starts from zero, so the first output is just b0 times the input.
    const auto movedCoeffs = designBiquad(static_cast<int>(EqFilterType::Bell), 48000.0, 1100.0, 1.0, 6.0);
    const float moving = firstOutputAfterChange(bell, moved);
    // Moving the bell's frequency must keep the state.
    EXPECT_NEAR(moving, 0.5f, 0.003f);
    EXPECT_GT(std::fabs(moving - static_cast<float>(movedCoeffs.b0 * 0.5)), 0.01f);

    const auto notchCoeffs = designBiquad(static_cast<int>(EqFilterType::Notch), 48000.0, 1000.0, 1.0, 0.0);
    // Changing the type to a notch must clear it.
    EXPECT_FLOAT_EQ(firstOutputAfterChange(bell, notch), static_cast<float>(notchCoeffs.b0 * 0.5));
}

}  // namespace
}  // namespace vrn
