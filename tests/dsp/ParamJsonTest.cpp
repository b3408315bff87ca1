/*
 * Round-trips chain parameters through JSON text with paramsToJson and paramsFromJsonText, which
 * returns an empty string on success and a message on failure. The read takes a base record that
 * fills any key missing from the text, clamps out-of-range numbers to each parameter's bounds and
 * ignores unknown keys. When the document fails to parse, or a known key holds a non-number, the
 * output record is left untouched.
 */
#include "dsp/ParamJson.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

TEST(ParamJson, WritesEveryKeyAndReadsItBack)
{
    // Values are moved off the standard ones so the round trip shows that changed floats and
    // booleans survive, not only defaults.
    ChainParams p = standardParams();
    p.gate.thresholdDb = -51.5f;
    p.eq.band[7].gainDb = -4.25f;
    p.input.mute = true;

    const juce::String text = juce::JSON::toString(paramsToJson(p));
    ChainParams back;
    ASSERT_EQ(paramsFromJsonText(text, ChainParams{}, back), "");
    EXPECT_EQ(toParamMap(back), toParamMap(p));
    // The written object holds one property per parameter key; 112 is the count this test pins.
    EXPECT_EQ(paramsToJson(p).getDynamicObject()->getProperties().size(), 112);
}

TEST(ParamJson, MissingKeysKeepTheBaseUnknownKeysAreIgnoredValuesAreClamped)
{
    ChainParams base = standardParams();
    base.comp.ratio = 5.0f;
    ChainParams out;
    ASSERT_EQ(paramsFromJsonText(R"({"gate.thresholdDb": -200, "whatever": "text", "input.mute": true})", base, out), "");
    // -200 lies below the gate threshold's range and lands on its lower bound, -90.
    EXPECT_EQ(out.gate.thresholdDb, -90.0f);
    EXPECT_TRUE(out.input.mute);
    EXPECT_EQ(out.comp.ratio, 5.0f);
}

TEST(ParamJson, BadDocumentsGiveAMessageAndLeaveTheResultAlone)
{
    const char* documents[] = {
        "",                                  // empty
        "{\"gate.thresholdDb\": ",           // truncated
        "[1, 2, 3]",                         // not an object
        "42",                                // not an object
        R"({"gate.thresholdDb": "loud"})",   // a known key with a string
        R"({"comp.ratio": [3]})",            // a known key with an array
        R"({"comp.ratio": null})",           // a known key with null
    };
    for (const char* document : documents)
    {
        ChainParams out;
        // A sentinel: if a bad document wrote into out before failing, this value would change.
        out.gate.thresholdDb = -33.0f;
        const juce::String error = paramsFromJsonText(document, standardParams(), out);
        EXPECT_TRUE(error.isNotEmpty()) << document;
        EXPECT_EQ(out.gate.thresholdDb, -33.0f) << document;
    }
}

TEST(ParamJson, HugeNumbersLandOnTheNearerBound)
{
    ChainParams out;
    ASSERT_EQ(paramsFromJsonText(R"({"comp.ratio": 1e300, "noise.level": -1e300, "eq.band2.type": 1e300})",
                                 standardParams(), out),
              "");
    // 1e300 overflows float, yet it still lands on the top bound, 20 for the ratio and 6 for the
    // band type; -1e300 lands on the noise level's bottom, 0.
    EXPECT_EQ(out.comp.ratio, 20.0f);
    EXPECT_EQ(out.noise.level, 0);
    EXPECT_EQ(out.eq.band[2].type, 6);
}

}  // namespace
}  // namespace vrn
