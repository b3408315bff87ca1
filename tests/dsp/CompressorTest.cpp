/*
 * Checks the compressor's static curve and automatic makeup as plain functions, then runs
 * Compressor instances sample by sample to confirm that, for each style, the settled output and
 * gainDb() land on that curve once the style's detector offset, knee and drive are applied. Time
 * constants are measured as the number of samples needed to cover 1 - 1/e of a level step. Drive
 * is measured as the ratio of a sine's third harmonic to its fundamental. Each Compressor is
 * prepared with the rate and given its params before it processes anything, and each case builds
 * fresh instances, so no state carries between cases.
 */
#include "dsp/Compressor.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;

// Builds params for one style with the given curve and no makeup of either kind; fields not set
// here, such as enabled, attack and release, keep their defaults.
CompParams comp(int style, float thresholdDb, float ratio, float kneeDb)
{
    CompParams p;
    p.style = style;
    p.thresholdDb = thresholdDb;
    p.ratio = ratio;
    p.kneeDb = kneeDb;
    p.makeupDb = 0.0f;
    p.autoMakeup = false;
    return p;
}

TEST(CompressorCurve, BelowInsideAndAboveTheKnee)
{
    struct Case
    {
        double x, T, R, W, expected;
    };
    // The knee rows agree with x + (1/R - 1)(x - T + W/2)^2 / (2W): at the centre this is -20 -
    // 0.75 * 25 / 20 = -20.9375, and at the upper edge it is -15 - 0.75 * 100 / 20 = -18.75, which
    // equals -20 + 5/4 on the straight line.
    const Case cases[] = {
        {-40, -20, 4, 0, -40},          // below the threshold
        {-10, -20, 4, 0, -17.5},        // above: T + d / R
        {-20, -20, 4, 10, -20.9375},    // centre of the knee
        {-25, -20, 4, 10, -25},         // lower edge of the knee
        {-15, -20, 4, 10, -18.75},      // upper edge meets the straight line
        {-10, -20, 0.5, 0, -10},        // a ratio below 1 counts as 1
        {-10, -20, 4, -6, -17.5},       // a negative knee counts as 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(compressorCurve(c.x, c.T, c.R, c.W), c.expected, 1e-12) << c.x << " " << c.T << " " << c.R << " " << c.W;
}

TEST(CompressorCurve, AutoMakeup)
{
    // The expected makeup is 0.7 times the reduction at -14 dB: there the curve reads -22 + 8/3 =
    // -19.33, so the makeup is 0.7 * 5.33 = 3.7333.
    EXPECT_NEAR(autoMakeupDb(-22, 3, 6), 0.7 * (-14 - (-22 + 8.0 / 3.0)), 1e-12);
    EXPECT_NEAR(autoMakeupDb(-22, 3, 6), 3.7333, 1e-4);
    // With threshold 0, -14 dB is not compressed, so there is no makeup; for T -60 and R 20 the
    // same expression would give 0.7 * 43.7 = 30.6, so 18 dB here acts as a limit.
    EXPECT_EQ(autoMakeupDb(0, 4, 0), 0.0);
    EXPECT_EQ(autoMakeupDb(-60, 20, 0), 18.0);
}

// Style's detector offset (RMS reads a constant 3 dB above its peak) and drive.
struct Style
{
    int style;
    double detectorOffsetDb;
    float drive;
};
// Drive rises from style 4 (0.03) through 1 (0.04) and 5 (0.1) to 3 (0.12), the same order the
// harmonic test checks; styles 0 and 2 have no drive.
constexpr Style styles[] = {{0, 3, 0.0f}, {1, 3, 0.04f}, {2, 0, 0.0f}, {3, 0, 0.12f}, {4, 3, 0.03f}, {5, 3, 0.1f}};

// Reproduces the drive curve for the expected value: h = 2 * drive blends y towards tanh((1 + h)
// y) / (1 + h), which has unit slope at zero, so small signals keep their level; a drive of 0 or
// less returns y unchanged.
float driven(float y, float drive)
{
    if (drive <= 0.0f)
        return y;
    const float h = 2.0f * drive;
    return y + h * (std::tanh((1.0f + h) * y) / (1.0f + h) - y);
}

TEST(Compressor, StaticCurveAtSteadyStateForEveryStyle)
{
    struct Setting
    {
        float T, R, W, inputDb;
    };
    const Setting settings[] = {{-20, 4, 0, -6},  {-20, 4, 0, -30}, {-30, 2, 6, -31}, {-30, 2, 6, -10},
                                {-10, 10, 12, -8}, {-40, 20, 0, -12}, {-22, 3, 6, -18}};
    for (const auto& s : styles)
        for (const auto& c : settings)
        {
            Compressor compressor;
            compressor.prepare(rate);
            compressor.setParams(comp(s.style, c.T, c.R, c.W));
            // A constant input makes peak and RMS detectors read without ripple.
            const float x = std::pow(10.0f, c.inputDb / 20.0f);
            float y = 0.0f;
            // Three seconds at 48 kHz let every style's detector settle before the last output is
            // kept.
            for (int i = 0; i < 3 * 48000; ++i)
                y = compressor.process(x);

            const double level = c.inputDb + s.detectorOffsetDb;
            // Style 5 never uses a knee narrower than 10 dB.
            const double knee = s.style == 5 ? std::max(c.W, 10.0f) : c.W;
            const double gainDb = compressorCurve(level, c.T, c.R, knee) - level;
            const float expected = driven(static_cast<float>(x * std::pow(10.0, gainDb / 20.0)), s.drive);
            // The output is compared in dB against the dry sample times the curve's gain, then
            // driven, within 0.01 dB.
            EXPECT_NEAR(test::toDb(y / expected), 0.0, 0.01) << "style " << s.style << ", T " << c.T << ", R " << c.R
                                                             << ", W " << c.W << ", input " << c.inputDb;
            EXPECT_NEAR(compressor.gainDb(), gainDb, 0.01);
        }
}

// Samples until the gain change has covered 1 - 1/e of a step from one constant level to another.
int timeConstantSamples(const CompParams& p, float fromDb, float toDb)
{
    Compressor compressor;
    compressor.prepare(rate);
    compressor.setParams(p);
    for (int i = 0; i < 3 * 48000; ++i)
        compressor.process(std::pow(10.0f, fromDb / 20.0f));
    // The first pass only finds the settled gains at both levels; the step end - start sets the 1
    // - 1/e target.
    const float start = compressor.gainDb();
    const float x = std::pow(10.0f, toDb / 20.0f);
    for (int i = 0; i < 3 * 48000; ++i)
        compressor.process(x);
    const float end = compressor.gainDb();

    // reset() clears the detector, so the source level is settled again before the step is timed
    // from its first sample.
    compressor.reset();
    for (int i = 0; i < 3 * 48000; ++i)
        compressor.process(std::pow(10.0f, fromDb / 20.0f));
    for (int n = 1; n < 3 * 48000; ++n)
    {
        compressor.process(x);
        if (std::fabs(compressor.gainDb() - start) >= (1.0 - std::exp(-1.0)) * std::fabs(end - start))
            return n;
    }
    // -1 means the gain never reached the target within three seconds, which the callers'
    // EXPECT_NEAR then reports as far off.
    return -1;
}

TEST(Compressor, PeakStylesAttackAndReleaseWithTheirTimeConstants)
{
    struct Case
    {
        int style;
        double attackMs, releaseMs;
    };
    // At 48 samples per millisecond, 8 ms is 384 samples and 120 ms is 5760; style 3 expects 2 ms
    // (96 samples) and 72 ms (3456), each within two samples.
    for (const Case c : {Case{2, 8.0, 120.0}, Case{3, 2.0, 72.0}})  // FET style: a quarter and 0.6 times
    {
        const CompParams p = comp(c.style, -20, 4, 0);
        EXPECT_NEAR(timeConstantSamples(p, -40, -6), c.attackMs * 48, 2) << "style " << c.style;
        EXPECT_NEAR(timeConstantSamples(p, -6, -40), c.releaseMs * 48, 2) << "style " << c.style;
    }
}

TEST(Compressor, OptoStyleIsSlowerToAttackAndReleasesSlowlyFromDeepReduction)
{
    // The opto attack is checked as a ratio to the transparent style's attack, not as an absolute
    // time.
    const int transparentAttack = timeConstantSamples(comp(0, -20, 4, 0), -40, -6);
    const int optoAttack = timeConstantSamples(comp(4, -20, 4, 0), -40, -6);
    EXPECT_GT(static_cast<double>(optoAttack) / transparentAttack, 1.5);
    EXPECT_LT(static_cast<double>(optoAttack) / transparentAttack, 2.5);

    const int transparentRelease = timeConstantSamples(comp(0, -20, 4, 0), 0, -40);   // from 15 dB of reduction
    const int optoRelease = timeConstantSamples(comp(4, -20, 4, 0), 0, -40);
    EXPECT_GT(static_cast<double>(optoRelease) / transparentRelease, 2.5);
}

TEST(Compressor, DriveAddsOddHarmonicsByStyle)
{
    auto thirdHarmonic = [](int style) {
        Compressor compressor;
        compressor.prepare(rate);
        // Threshold 0 and ratio 1 keep the gain at unity.
        compressor.setParams(comp(style, 0, 1, 0));  // no compression: only the drive shapes
        const auto in = test::sine(200.0, rate, 1.0, 0.5);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = compressor.process(in[i]);
        // Both amplitudes are read from the second half of the output; the ratio is the 600 Hz
        // third harmonic over the 200 Hz fundamental.
        return test::amplitudeAt(out, 600.0, rate, in.size() / 2) / test::amplitudeAt(out, 200.0, rate, in.size() / 2);
    };
    EXPECT_LT(thirdHarmonic(0), 1e-5);
    EXPECT_LT(thirdHarmonic(2), 1e-5);
    const double broadcast = thirdHarmonic(1), fet = thirdHarmonic(3), opto = thirdHarmonic(4), vintage = thirdHarmonic(5);
    EXPECT_GT(opto, 1e-4);
    EXPECT_GT(broadcast, opto);
    EXPECT_GT(vintage, broadcast);
    EXPECT_GT(fet, vintage);
}

TEST(Compressor, OwnTanhChangesTheDrivenOutputByLessThanAHundredDb)
{
    // A style with drive against the style without it that has the same detector and timing,
    // whose output is the driven style's signal before the drive; the drive is then applied
    // with the C library's tanh, in the stage's own single-precision arithmetic.
    // Measured: at most -151 dB (RMS) and -143 dB (peak) relative to the library's tanh.
    struct Case
    {
        const char* what;
        int driven, plain;
        float drive;
        void (*match)(CompParams& plain);
    };
    // Each plain style has the same detector as its driven partner; the match hooks give it the
    // driven style's timing or knee, so its output is the driven style's signal before the drive.
    const Case cases[] = {
        {"broadcast", 1, 0, 0.04f, [](CompParams&) {}},
        {"fast", 3, 2, 0.12f, [](CompParams& p) { p.attackMs *= 0.25f; p.releaseMs *= 0.6f; }},
        {"vintage", 5, 0, 0.1f, [](CompParams& p) { p.kneeDb = std::max(p.kneeDb, 10.0f); }},
    };
    const auto in = test::risingTones(rate, 2.0);
    for (const auto& c : cases)
    {
        CompParams drivenParams = comp(c.driven, -30, 4, 0), plainParams = comp(c.plain, -30, 4, 0);
        drivenParams.makeupDb = plainParams.makeupDb = 6.0f;
        c.match(plainParams);
        Compressor driven, plain;
        driven.prepare(rate);
        plain.prepare(rate);
        driven.setParams(drivenParams);
        plain.setParams(plainParams);
        std::vector<float> out = in, reference = in;
        // Blocks of 480 samples, with a shorter last block, run the processBlock path rather than
        // process().
        for (size_t start = 0; start < in.size(); start += 480)
        {
            const int n = static_cast<int>(std::min<size_t>(480, in.size() - start));
            driven.processBlock(out.data() + start, n);
            plain.processBlock(reference.data() + start, n);
        }
        // Applies the same curve as driven() to the plain output, using std::tanh.
        const float h = 2.0f * c.drive;
        for (float& y : reference)
            y += h * (std::tanh((1.0f + h) * y) / (1.0f + h) - y);
        const auto difference = test::differenceDb(out, reference);
        EXPECT_LT(difference.rmsDb, -100.0) << c.what;
        EXPECT_LT(difference.peakDb, -100.0) << c.what;
    }
}

TEST(Compressor, VintageStyleWithoutKneeBehavesAsWithATenDbKnee)
{
    Compressor noKnee, tenDb;
    noKnee.prepare(rate);
    tenDb.prepare(rate);
    noKnee.setParams(comp(5, -20, 4, 0));
    tenDb.setParams(comp(5, -20, 4, 10));
    // Equality is exact: with no knee set, style 5 must produce the very same samples as with a 10
    // dB knee.
    for (float x : test::sine(150.0, rate, 0.5, 0.2))
        ASSERT_EQ(noKnee.process(x), tenDb.process(x));
}

TEST(Compressor, AutomaticMakeupGainBelowTheThreshold)
{
    CompParams p = comp(2, -22, 3, 6);
    p.autoMakeup = true;
    p.makeupDb = -12.0f;  // ignored
    Compressor compressor;
    compressor.prepare(rate);
    compressor.setParams(p);
    float y = 0.0f;
    // 1000 samples at -60 dB stay far below the knee at T - W/2 = -25 dB, so the output level is
    // just the automatic makeup; the explicit -12 dB would show up as a cut if it were used.
    for (int i = 0; i < 1000; ++i)
        y = compressor.process(0.001f);  // -60 dB: far below the knee
    EXPECT_NEAR(test::toDb(y / 0.001f), autoMakeupDb(-22, 3, 6), 1e-4);
}

TEST(Compressor, DisabledPassesUnchanged)
{
    CompParams p = comp(3, -40, 10, 0);
    p.enabled = false;
    p.makeupDb = 6.0f;
    Compressor compressor;
    compressor.prepare(rate);
    compressor.setParams(p);
    // The output must be bit-identical to the input even with 6 dB makeup and a deep setting.
    for (float x : test::sine(150.0, rate, 0.05, 0.9))
        ASSERT_EQ(compressor.process(x), x);
    EXPECT_EQ(compressor.gainDb(), 0.0f);
}

}  // namespace
}  // namespace vrn
