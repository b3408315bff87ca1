/*
 * Checks applyMacros, which takes a base parameter record and eight smart-control positions and
 * returns a record with the controls' effects applied and the positions stored in it. Each control
 * is driven on its own while the others sit at the neutral 50. Positions beyond 100 count as 100
 * and NaN as the bottom. Neutral positions must reproduce the base except for the high-pass
 * corner, and the smartControls table must line up with the parameter keys from index 53 on.
 */
#include "dsp/SmartControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vrn
{
namespace
{

MacroPositions neutral()
{
    MacroPositions m;
    m.fill(50.0f);
    return m;
}

// Starts from all-neutral so only the chosen control moves; control is used directly as the array
// index, in the order of the Control enum.
MacroPositions with(int control, float position)
{
    MacroPositions m = neutral();
    m[static_cast<size_t>(control)] = position;
    return m;
}

enum Control
{
    Warmth,
    Bass,
    Clarity,
    Presence,
    Compression,
    Noise,
    Naturalness,
    Output
};

// what labels failures; prepareBase, which may be empty, edits the standard base before
// applyMacros; check asserts on the result.
struct Case
{
    const char* what;
    MacroPositions positions;
    std::function<void(ChainParams&)> prepareBase;
    std::function<void(const ChainParams&)> check;
};

TEST(SmartControls, EffectOfEachControl)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"warmth up", with(Warmth, 100), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.enhancer.warmthDb, 5.0f);
             EXPECT_FLOAT_EQ(p.enhancer.saturation, 0.25f);
         }},
        {"warmth down adds no saturation", with(Warmth, 0), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.enhancer.warmthDb, -3.0f);
             EXPECT_FLOAT_EQ(p.enhancer.saturation, 0.0f);
         }},
        {"bass up lowers the high-pass", with(Bass, 100), {}, [](const ChainParams& p) {
             // Bass moves the high-pass corner against its own direction: 52.78 Hz at 100 and
             // 121.26 Hz at 0.
             EXPECT_NEAR(p.highPass.freq, 52.78f, 0.01f);
             EXPECT_FLOAT_EQ(p.enhancer.bassDb, 5.0f);
         }},
        {"bass down raises it", with(Bass, 0), {}, [](const ChainParams& p) {
             EXPECT_NEAR(p.highPass.freq, 121.26f, 0.01f);
             EXPECT_FLOAT_EQ(p.enhancer.bassDb, -5.0f);
         }},
        {"clarity up", with(Clarity, 100), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.enhancer.warmthDb, -1.0f);
             EXPECT_FLOAT_EQ(p.enhancer.airDb, 4.0f);
             EXPECT_FLOAT_EQ(p.enhancer.exciter, 0.3f);
         }},
        {"presence up works the de-esser harder", with(Presence, 100), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.enhancer.presenceDb, 5.5f);
             EXPECT_FLOAT_EQ(p.deEsser.thresholdDb, -33.0f);
         }},
        {"presence far beyond the range is clamped", with(Presence, 1000), [](ChainParams& p) { p.enhancer.presenceDb = 11.0f; },
         [](const ChainParams& p) { EXPECT_FLOAT_EQ(p.enhancer.presenceDb, 12.0f); }},
        {"compression off", with(Compression, 0), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.comp.thresholdDb, -12.0f);
             // Turning compression off divides the ratio by 1.6, so 3 becomes 1.875 here; the next
             // case's base of 1.2 would give 0.75 and is raised to 1 instead.
             EXPECT_FLOAT_EQ(p.comp.ratio, 3.0f / 1.6f);
             EXPECT_FLOAT_EQ(p.comp.makeupDb, 0.0f);
         }},
        {"compression off keeps a ratio of at least 1", with(Compression, 0), [](ChainParams& p) { p.comp.ratio = 1.2f; },
         [](const ChainParams& p) { EXPECT_FLOAT_EQ(p.comp.ratio, 1.0f); }},
        {"noise at 80 on level 2", with(Noise, 80), {}, [](const ChainParams& p) {
             EXPECT_EQ(p.noise.level, 3);
             // At 80 the gate range is multiplied by 1.36: the next case's 40 dB becomes 54.4,
             // while the standard range overflows and is clamped.
             EXPECT_NEAR(p.gate.thresholdDb, -41.4f, 1e-4f);
             EXPECT_FLOAT_EQ(p.gate.rangeDb, 90.0f);  // 90 x 1.36, clamped
         }},
        {"noise at 80 scales a smaller range", with(Noise, 80), [](ChainParams& p) { p.gate.rangeDb = 40.0f; },
         [](const ChainParams& p) { EXPECT_NEAR(p.gate.rangeDb, 54.4f, 1e-4f); }},
        {"noise at 30 lowers one level", with(Noise, 30), {}, [](const ChainParams& p) { EXPECT_EQ(p.noise.level, 1); }},
        {"noise at 0 lowers two levels", with(Noise, 0), {}, [](const ChainParams& p) {
             EXPECT_EQ(p.noise.level, 0);
             // Noise at 0 takes the level two steps down, from the standard 2 to 0, with the gate
             // threshold at -51 dB and the range at 36 dB.
             EXPECT_FLOAT_EQ(p.gate.thresholdDb, -51.0f);
             EXPECT_FLOAT_EQ(p.gate.rangeDb, 36.0f);
         }},
        {"naturalness at 100", with(Naturalness, 100),
         [](ChainParams& p) {
             p.enhancer.exciter = 0.5f;
             p.enhancer.saturation = 0.5f;
         },
         [](const ChainParams& p) {
             // At 100 naturalness eases both ratios, zeroes exciter and saturation even from 0.5,
             // and lowers the noise level by one; a base level of 1 stays 1, as the next case
             // checks.
             EXPECT_FLOAT_EQ(p.comp.ratio, 2.2f);
             EXPECT_FLOAT_EQ(p.gate.ratio, 1.75f);
             EXPECT_FLOAT_EQ(p.enhancer.exciter, 0.0f);
             EXPECT_FLOAT_EQ(p.enhancer.saturation, 0.0f);
             EXPECT_EQ(p.noise.level, 1);
         }},
        {"naturalness at 100 leaves level 1 alone", with(Naturalness, 100), [](ChainParams& p) { p.noise.level = 1; },
         [](const ChainParams& p) { EXPECT_EQ(p.noise.level, 1); }},
        {"naturalness at 0", with(Naturalness, 0), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.enhancer.exciter, 0.2f);
             EXPECT_FLOAT_EQ(p.comp.ratio, 3.9f);
         }},
        {"output at 100", with(Output, 100), {}, [](const ChainParams& p) { EXPECT_FLOAT_EQ(p.output.gainDb, 10.0f); }},
        {"NaN counts as the bottom", with(Output, nan), {}, [](const ChainParams& p) { EXPECT_FLOAT_EQ(p.output.gainDb, -10.0f); }},
        {"a position beyond 100 counts as 100", with(Output, 170), {}, [](const ChainParams& p) {
             EXPECT_FLOAT_EQ(p.output.gainDb, 10.0f);
             EXPECT_FLOAT_EQ(p.macros.output, 100.0f);  // the stored position is sanitised too
         }},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh standard base, so edits from prepareBase never leak into later
        // cases; an empty prepareBase tests false and is skipped.
        ChainParams base = standardParams();
        if (c.prepareBase)
            c.prepareBase(base);
        SCOPED_TRACE(c.what);
        c.check(applyMacros(base, c.positions));
    }
}

TEST(SmartControls, NeutralPositionsReproduceTheBaseExceptTheHighPassLimits)
{
    // Corners below 40 and above 200 are pulled into that span even at neutral positions, while 80
    // lies inside and is kept. The gate threshold and band gain are moved off their standard
    // values to show that neutral positions leave other settings alone.
    for (const float corner : {30.0f, 80.0f, 300.0f})
    {
        ChainParams base = standardParams();
        base.highPass.freq = corner;
        base.gate.thresholdDb = -52.0f;
        base.eq.band[3].gainDb = 5.0f;
        ChainParams expected = base;
        expected.highPass.freq = std::clamp(corner, 40.0f, 200.0f);
        EXPECT_EQ(toParamMap(applyMacros(base, neutral())), toParamMap(expected)) << corner;
    }
}

TEST(SmartControls, PositionsAreWrittenIntoTheResult)
{
    // 50 is avoided so every stored value differs from neutral, and macroPositions must read back
    // exactly this array.
    MacroPositions m = {10, 20, 30, 40, 60, 70, 80, 90};
    const ChainParams p = applyMacros(standardParams(), m);
    EXPECT_EQ(macroPositions(p), m);
}

TEST(SmartControls, TableMatchesTheParameterKeys)
{
    const auto& table = smartControls();
    for (int i = 0; i < numSmartControls; ++i)
    {
        // The smart-control keys sit in fields() from index 53 onward, in the table's order.
        EXPECT_EQ(fields()[static_cast<size_t>(53 + i)].key, table[static_cast<size_t>(i)].key);
        ChainParams p;
        // position is a pointer to a member of the macros struct; writing through it and reading
        // through the field's getter shows that both reach the same value.
        p.macros.*table[static_cast<size_t>(i)].position = 12.5f;
        EXPECT_EQ(fields()[static_cast<size_t>(53 + i)].get(p), 12.5);
    }
    // Entry 5 is the noise control, at the same index as Noise in the Control enum.
    EXPECT_STREQ(table[5].label, "Rauschunterdr.");
}

}  // namespace
}  // namespace vrn
