/*
 * Checks the parameter table that fields() returns and the conversions built on it. The table must
 * hold 112 unique keys in a fixed order. Defaults and standardParams must hold known values.
 * fromParamMap must convert, round and clamp one key at a time over a base record, skip non-finite
 * map values, and round-trip exactly with toParamMap. row finds a Field by key and valueOf reads
 * through that field's getter, so every check reads values through the same table the code under
 * test uses.
 */
#include "dsp/ChainParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace vrn
{
namespace
{

// Linear search over the table; an unknown key throws, so a renamed key fails the test instead of
// reading a wrong row.
const Field& row(const std::string& key)
{
    for (const auto& f : fields())
        if (f.key == key)
            return f;
    throw std::runtime_error("no row " + key);
}

double valueOf(const ChainParams& p, const std::string& key)
{
    return row(key).get(p);
}

TEST(ChainParams, TableHasEveryKeyOnceInTheStoredOrder)
{
    const auto& table = fields();
    // The equaliser takes rows 61 to 110: ten bands of five rows each, band0.enabled to band0.q
    // being 61 to 65, so band9.q lands at 61 + 49 = 110.
    ASSERT_EQ(table.size(), 112u);
    std::set<std::string> keys;
    for (const auto& f : table)
        keys.insert(f.key);
    EXPECT_EQ(keys.size(), 112u);

    EXPECT_EQ(table[0].key, "input.gainDb");
    EXPECT_EQ(table[19].key, "gate.mode");
    EXPECT_EQ(table[22].key, "eq.enabled");
    EXPECT_EQ(table[52].key, "output.gainDb");
    EXPECT_EQ(table[60].key, "macros.output");
    EXPECT_EQ(table[61].key, "eq.band0.enabled");
    EXPECT_EQ(table[65].key, "eq.band0.q");
    EXPECT_EQ(table[110].key, "eq.band9.q");
    EXPECT_EQ(table[111].key, "gate.voiceKey");
    // Both calls return the same address, so fields() hands out one shared table rather than
    // building a new one each call.
    EXPECT_EQ(&fields(), &table);
}

TEST(ChainParams, DefaultsAndStandardLayout)
{
    const ChainParams d;
    EXPECT_EQ(valueOf(d, "gate.thresholdDb"), -45.0);
    EXPECT_EQ(valueOf(d, "highPass.slope"), 2.0);
    EXPECT_EQ(valueOf(d, "noise.engine"), 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(valueOf(d, "enhancer.presenceDb")), 1.5f);
    EXPECT_EQ(valueOf(d, "eq.band3.enabled"), 0.0);
    EXPECT_EQ(valueOf(d, "macros.noise"), 50.0);

    // The standard layout enables every band at 0 dB gain, leaving the equaliser flat until a gain
    // changes; the plain default leaves band 3 disabled.
    const ChainParams s = standardParams();
    EXPECT_EQ(valueOf(s, "eq.band0.type"), 1.0);
    EXPECT_EQ(valueOf(s, "eq.band0.freq"), 100.0);
    EXPECT_FLOAT_EQ(static_cast<float>(valueOf(s, "eq.band0.q")), 0.7f);
    EXPECT_EQ(valueOf(s, "eq.band4.freq"), 800.0);
    EXPECT_EQ(valueOf(s, "eq.band9.type"), 2.0);
    EXPECT_EQ(valueOf(s, "eq.band9.freq"), 12000.0);
    for (int b = 0; b < numEqBands; ++b)
    {
        EXPECT_TRUE(s.eq.band[b].enabled);
        EXPECT_EQ(s.eq.band[b].gainDb, 0.0f);
    }
}

struct MapCase
{
    const char* key;
    double given;
    double expected;
};

class FromParamMap : public testing::TestWithParam<MapCase>
{
};

TEST_P(FromParamMap, ConvertsAndClampsOneKey)
{
    const auto& c = GetParam();
    // Each case sets one key over standardParams and reads it back through the table's getter.
    const ChainParams result = fromParamMap({{c.key, c.given}}, standardParams());
    EXPECT_DOUBLE_EQ(valueOf(result, c.key), c.expected) << c.key << " = " << c.given;
}

// Finite as a double but far beyond float and int range. The cases expect it, and 3e9 (beyond a
// 32-bit int), to land on the bound of their own side rather than wrap or overflow.
constexpr double huge = 1e300;

INSTANTIATE_TEST_SUITE_P(
    Cases, FromParamMap,
    testing::Values(MapCase{"gate.thresholdDb", -200, -90}, MapCase{"highPass.slope", 1.9, 1},
                    MapCase{"noise.level", 1.5, 2}, MapCase{"noise.level", -0.5, 0},
                    MapCase{"hum.baseFreq", 57, 60}, MapCase{"hum.baseFreq", 54.9, 50},
                    MapCase{"input.mute", 0.49, 0}, MapCase{"input.mute", 0.5, 1},
                    MapCase{"eq.band3.type", 6.4, 6}, MapCase{"eq.band3.type", 9, 6},
                    MapCase{"hum.harmonics", 6.99, 6}, MapCase{"comp.style", 2.5, 3},
                    // Finite but huge values land on the bound of their own side.
                    MapCase{"comp.ratio", huge, 20}, MapCase{"comp.ratio", -huge, 1},
                    MapCase{"input.gainDb", huge, 36}, MapCase{"eq.band9.freq", -huge, 20},
                    MapCase{"noise.level", huge, 3}, MapCase{"noise.level", -huge, 0},
                    MapCase{"highPass.slope", huge, 2}, MapCase{"gate.mode", -huge, 0},
                    MapCase{"hum.baseFreq", huge, 60}, MapCase{"hum.baseFreq", -huge, 50},
                    MapCase{"eq.band0.type", 3e9, 6}, MapCase{"eq.band0.type", -3e9, 0}));

TEST(ChainParams, NonFiniteValuesAreNotSetInAMapButRepairedBySanitize)
{
    ChainParams base = standardParams();
    base.comp.ratio = 4.0f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ChainParams fromMap = fromParamMap({{"comp.ratio", nan}, {"gate.ratio", inf}, {"noise.level", nan}}, base);
    // NaN and infinity in a map are skipped, so each key keeps its value from the base.
    EXPECT_EQ(fromMap.comp.ratio, 4.0f);
    EXPECT_EQ(fromMap.gate.ratio, base.gate.ratio);
    EXPECT_EQ(fromMap.noise.level, base.noise.level);

    ChainParams direct = standardParams();
    direct.comp.ratio = std::numeric_limits<float>::quiet_NaN();
    direct.limiter.ceilingDb = std::numeric_limits<float>::infinity();
    direct.hum.baseFreq = std::numeric_limits<float>::quiet_NaN();
    // sanitize replaces the non-finite fields: comp.ratio and hum.baseFreq get the lower bounds
    // the map cases show, 1 and 50.
    direct.sanitize();
    EXPECT_EQ(direct.comp.ratio, 1.0f);
    EXPECT_EQ(direct.limiter.ceilingDb, -12.0f);
    EXPECT_EQ(direct.hum.baseFreq, 50.0f);
}

TEST(ChainParams, IntSettersGivenNaNTakeTheLowerBound)
{
    ChainParams p;
    // A NaN given to an integer setter stores that field's lower bound.
    row("comp.style").set(p, std::numeric_limits<double>::quiet_NaN());
    row("highPass.slope").set(p, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.comp.style, 0);
    EXPECT_EQ(p.highPass.slope, 1);
}

TEST(ChainParams, UnknownKeysAreIgnored)
{
    const ChainParams base = standardParams();
    const ChainParams result =
        fromParamMap({{"eq.band10.gainDb", 5}, {"eq.band12.q", 3}, {"nonsense", 1}, {"gate.thresholdDb", -50}}, base);
    ChainParams expected = base;
    expected.gate.thresholdDb = -50;
    EXPECT_EQ(toParamMap(result), toParamMap(expected));
}

TEST(ChainParams, BoolGetterGivesExactlyZeroOrOne)
{
    ChainParams p;
    // Values from 0.5 upward store true, as the map cases show, and the getter then returns
    // exactly 1.0 or 0.0.
    row("input.mute").set(p, 0.7);
    EXPECT_EQ(valueOf(p, "input.mute"), 1.0);
    row("input.mute").set(p, 0.2);
    EXPECT_EQ(valueOf(p, "input.mute"), 0.0);
}

TEST(ChainParams, MapRoundTripReproducesAnySanitisedRecord)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round)
    {
        ChainParams p;
        for (const auto& f : fields())
        {
            // Each draw ranges half a span plus one beyond both bounds, so many values start out
            // of range before sanitize.
            std::uniform_real_distribution<double> spread(f.lower - 0.5 * (f.upper - f.lower) - 1,
                                                          f.upper + 0.5 * (f.upper - f.lower) + 1);
            f.set(p, spread(random));
        }
        p.sanitize();

        // A base that differs from the default makes any key missing from toParamMap show up as a
        // changed value in back.
        ChainParams otherBase;
        otherBase.gate.thresholdDb = -10;
        otherBase.eq.band[5].enabled = true;
        const ChainParams back = fromParamMap(toParamMap(p), otherBase);
        ASSERT_EQ(toParamMap(back), toParamMap(p)) << "round " << round;
    }
}

TEST(ChainParams, SanitizedValuesStayInsideTheirRanges)
{
    ChainParams p;
    for (const auto& f : fields())
        f.set(p, f.kind == Field::Kind::Bool ? 1.0 : f.upper * 10 + 1000);
    p.sanitize();
    for (const auto& f : fields())
    {
        const double v = f.get(p);
        EXPECT_GE(v, f.lower) << f.key;
        EXPECT_LE(v, f.upper) << f.key;
    }
}

}  // namespace
}  // namespace vrn
