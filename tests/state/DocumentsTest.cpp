/*
 * Unit tests for the text form of the sound state and of microphone profiles. They cover the
 * device-name hash behind profile keys, the one-line state document with sorted parameter keys,
 * tolerant and strict reading of state documents, and exact round trips of noise spectra. Each
 * test either builds a value, turns it into text and reads it back, or feeds hand-written JSON to
 * a reader. Parameters are compared through toParamMap, so every key is checked at once. Readers
 * must fill missing keys from standardParams and leave the checked fields alone when they return
 * false.
 */
#include "state/Documents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vrn
{
namespace
{

TEST(Documents, ProfileKeysHashTheNamesCodePoints)
{
    // A single code point hashes to itself: 'A' is 65, which is 41 in the lowercase hexadecimal
    // key.
    EXPECT_EQ(profileKey("A"), "profile_41");
    EXPECT_EQ(profileKey("AB"), "profile_19e7");  // 65 * 101 + 66 = 6631
    // An empty name gives hash zero rather than an error or an empty key.
    EXPECT_EQ(profileKey(""), "profile_0");
    // A code point counts once, whatever its UTF-8 length: "ö" is 246.
    EXPECT_EQ(deviceNameHash(juce::String::fromUTF8("ö")), 246u);
    // Code points combine as h * 101 + c, starting from 0, so "Aö" gives 65 * 101 + 246 = 6811.
    EXPECT_EQ(deviceNameHash(juce::String::fromUTF8("Aö")), 65u * 101u + 246u);
    // Long names wrap around 64 bits instead of failing.
    const juce::String longName = juce::String::repeatedString("Mikrofon ", 40);
    // The reference hash runs over UTF-8 bytes, which equals the code-point hash here only because
    // the repeated name is pure ASCII. Unsigned 64-bit arithmetic wraps modulo 2^64.
    std::uint64_t h = 0;
    for (char c : longName.toStdString())
        h = h * 101u + static_cast<unsigned char>(c);
    EXPECT_EQ(deviceNameHash(longName), h);
    EXPECT_TRUE(profileKey(longName).startsWith("profile_"));
    // Whatever the hash, the hex digits in the key must be lowercase.
    EXPECT_EQ(profileKey(longName), profileKey(longName).toLowerCase());
}

TEST(Documents, StateDocumentRoundTripsOnOneLineWithSortedKeys)
{
    SoundState state{standardParams(), juce::String::fromUTF8("Mein Präset"), true};
    state.params.comp.thresholdDb = -31.25f;
    state.params.eq.band[9].gainDb = 0.1f;
    state.params.macros.bass = 70.0f;
    const auto text = stateDocumentText(state);
    EXPECT_FALSE(text.containsAnyOf("\r\n"));

    SoundState back;
    ASSERT_TRUE(readStateDocument(text, back));
    EXPECT_EQ(toParamMap(back.params), toParamMap(state.params));
    EXPECT_EQ(back.presetName, state.presetName);
    // The modified flag was true in the source, so it has to survive the round trip.
    EXPECT_TRUE(back.modified);

    juce::var parsed;
    ASSERT_TRUE(juce::JSON::parse(text, parsed).wasOk());
    const auto& properties = parsed["params"].getDynamicObject()->getProperties();
    // The count of 112 is the full parameter set, so every key is written, not only the changed
    // ones. The loop then requires strictly ascending key order.
    ASSERT_EQ(properties.size(), 112);
    for (int i = 1; i < properties.size(); ++i)
        EXPECT_LT(properties.getName(i - 1).toString().compare(properties.getName(i).toString()), 0);
}

TEST(Documents, PartialOldAndForeignStateDocumentsLoadWithDefaults)
{
    SoundState out;
    // Unknown keys inside params and at the top level are ignored, and a missing modified flag
    // reads as false.
    ASSERT_TRUE(readStateDocument(R"({"params": {"gate.thresholdDb": -44, "future.key": 3}, "preset": "X", "extra": []})", out));
    ChainParams expected = standardParams();
    expected.gate.thresholdDb = -44.0f;
    EXPECT_EQ(toParamMap(out.params), toParamMap(expected));
    EXPECT_EQ(out.presetName, "X");
    EXPECT_FALSE(out.modified);

    // "params" that is not an object gives the defaults.
    ASSERT_TRUE(readStateDocument(R"({"params": 5, "preset": "Y", "modified": true})", out));
    EXPECT_EQ(toParamMap(out.params), toParamMap(standardParams()));
    EXPECT_TRUE(out.modified);
}

TEST(Documents, BadStateDocumentsChangeNothing)
{
    // The non-default starting values show whether a failed read wrote anything into out.
    SoundState out{standardParams(), "Unchanged", true};
    out.params.output.gainDb = 4.0f;
    // Besides malformed JSON and non-object roots, a wrong value type for a known key (a string or
    // an array) rejects the whole document.
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "42", R"({"params": {"gate.thresholdDb": "loud"}})",
                             R"({"params": {"comp.ratio": [2]}})", "{\"params\": {"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readStateDocument(text, out));
        EXPECT_EQ(out.presetName, "Unchanged");
        EXPECT_EQ(out.params.output.gainDb, 4.0f);
    }
}

TEST(Documents, ProfilesKeepQuietNoiseSpectraExactly)
{
    MicProfile profile;
    profile.mic = juce::String::fromUTF8("USB-Mikrofon (Røde)");
    profile.sound = {standardParams(), "Kalibriert", false};
    profile.sound.params.input.gainDb = 7.5f;
    profile.noiseFloor = -71.3f;
    profile.noiseRate = 44100.0;
    // Raw power values of a quiet room sit far below 1e-6; six decimal places would make them 0.
    for (int i = 0; i < 513; ++i)
        profile.noiseProfile.push_back(std::pow(10.0f, -3.0f - 0.02f * static_cast<float>(i)) * (1.0f + 1e-3f * static_cast<float>(i % 7)));
    // Zero, a value near the float maximum and the smallest subnormal must all come back exactly,
    // which a fixed decimal format could not do.
    profile.noiseProfile.push_back(0.0f);
    profile.noiseProfile.push_back(3.4e38f);
    profile.noiseProfile.push_back(1.4e-45f);  // the smallest subnormal

    MicProfile back;
    ASSERT_TRUE(readProfile(profileText(profile), back));
    EXPECT_EQ(back.mic, profile.mic);
    EXPECT_EQ(back.sound.presetName, "Kalibriert");
    EXPECT_EQ(back.sound.params.input.gainDb, 7.5f);
    EXPECT_EQ(back.noiseFloor, -71.3f);
    EXPECT_EQ(back.noiseRate, 44100.0);
    EXPECT_EQ(back.noiseProfile, profile.noiseProfile);  // bit for bit
}

TEST(Documents, NoiseProfilesWrittenWithSixDecimalPlacesStillLoad)
{
    // The comma list skips empty fields and accepts a leading space and exponent notation.
    EXPECT_EQ(parseNoiseProfile("0.000123,1.500000,,2,-0.000001, 7e-9"),
              (std::vector<float>{0.000123f, 1.5f, 2.0f, -0.000001f, 7e-9f}));
    EXPECT_TRUE(parseNoiseProfile("").empty());
    MicProfile back;
    // The profile has empty params and no noiseFloor, yet it still loads, with noiseFloor at 0.
    ASSERT_TRUE(readProfile(R"({"mic": "M", "params": {}, "preset": "P", "noiseProfile": "0.5,0.25"})", back));
    EXPECT_EQ(back.noiseProfile, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(back.noiseFloor, 0.0f);
}

}  // namespace
}  // namespace vrn
