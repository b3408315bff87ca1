/*
 * Tests for share codes: text holding the prefix "VRN1-" followed by Base64 of a zlib stream,
 * which holds a JSON object ending in a zero byte. Two helpers work below the API. payload decodes
 * a code back to its JSON, so tests can check exactly what travels. codeFor wraps arbitrary JSON,
 * so the importer can be fed documents makeShareCode would never produce. Imports write into the
 * fixture folder and are read back with findPreset. An empty message means success; otherwise the
 * message is one of two fixed texts and no file is written.
 */
#include "state/ShareCode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

namespace vrn
{
namespace
{

// These are the two failure messages from importShareCode. damaged is for text with the right
// prefix whose content cannot be used; notACode is for text without the prefix.
const juce::String damaged = juce::String::fromUTF8("Der Code ist unvollständig oder beschädigt. Bitte komplett kopieren.");
const juce::String notACode = juce::String::fromUTF8("Das ist kein Varanel-Pro-Code. Er beginnt immer mit \"VRN1-\".");

// The JSON text a code carries (without its zero byte).
juce::String payload(const juce::String& code)
{
    juce::MemoryOutputStream decoded;
    // fromFirstOccurrenceOf drops the prefix and anything before it.
    EXPECT_TRUE(juce::Base64::convertFromBase64(decoded, code.fromFirstOccurrenceOf("VRN1-", false, false)));
    // 64 KiB holds any payload made in these tests; if it did not, uncompress would return
    // Z_BUF_ERROR and the EXPECT would fail.
    std::vector<unsigned char> out(1 << 16);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, static_cast<const Bytef*>(decoded.getData()), static_cast<uLong>(decoded.getDataSize())), Z_OK);
    EXPECT_GT(size, 0u);
    // The last byte must be the terminating zero, which is left out of the returned text.
    EXPECT_EQ(out[size - 1], 0);
    return juce::String::fromUTF8(reinterpret_cast<const char*>(out.data()), static_cast<int>(size - 1));
}

// A code around any JSON text, compressed as the program does.
juce::String codeFor(const juce::String& json, bool withZero = true)
{
    // getNumBytesAsUTF8 excludes the terminator, so the zero byte is appended separately when
    // withZero is set.
    juce::MemoryBlock bytes(json.toRawUTF8(), json.getNumBytesAsUTF8());
    if (withZero)
        bytes.append("", 1);
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(bytes.getSize())));
    uLongf size = static_cast<uLongf>(out.size());
    // Level 9 is zlib's highest. The buffer comes from compressBound, which is sized for the worst
    // case of this input.
    compress2(out.data(), &size, static_cast<const Bytef*>(bytes.getData()), static_cast<uLong>(bytes.getSize()), 9);
    return "VRN1-" + juce::Base64::toBase64(out.data(), size);
}

class ShareCodes : public testing::Test
{
protected:
    // Builds a non-factory preset with no file, in the field order name, description, isFactory,
    // file, params.
    Preset preset(const juce::String& name, const ChainParams& params, const juce::String& description = {})
    {
        return {name, description, false, {}, params};
    }
    Preset readBack(const juce::String& name)
    {
        Preset found;
        // A failed lookup is reported, but an empty Preset is still returned, so later checks fail
        // too instead of crashing.
        EXPECT_TRUE(findPreset(folder.file(), name, found)) << name;
        return found;
    }
    test::TempFolder folder;
};

TEST_F(ShareCodes, RoundTripThroughTextPastedWithWordsAndLineBreaks)
{
    ChainParams params = standardParams();
    params.comp.ratio = 4.5f;
    params.eq.band[3].gainDb = -2.25f;
    params.gate.enabled = false;
    const auto code = makeShareCode(preset("Mein Klang", params, juce::String::fromUTF8("Wärmer")));
    ASSERT_TRUE(code.startsWith("VRN1-"));
    // A code is one unbroken token, so the importer can pick it out of surrounding text.
    EXPECT_FALSE(code.containsAnyOf(" \r\n"));

    // The code is split at characters 20 and 40, with CRLF, spaces and a tab inserted and words
    // before it; the import must strip all of that.
    const auto pasted = "Probier mal diesen: " + code.substring(0, 20) + "\r\n  " + code.substring(20, 40) + " \t"
                        + code.substring(40) + "\n";
    const auto result = importShareCode(pasted, folder.file());
    ASSERT_EQ(result.message, "");
    EXPECT_EQ(result.name, "Mein Klang");
    const auto stored = readBack("Mein Klang");
    EXPECT_EQ(stored.description, juce::String::fromUTF8("Wärmer"));
    EXPECT_EQ(toParamMap(stored.params), toParamMap(params));
    // Stored exactly as a saved preset file.
    const auto object = juce::JSON::parse(stored.file.loadFileAsString());
    EXPECT_EQ(object["format"].toString(), "VaranelPro-Preset");
    EXPECT_EQ(static_cast<int>(object["version"]), 1);
    // The code carries only differences, yet the stored file has all 112 keys, like any saved
    // preset.
    EXPECT_EQ(object["params"].getDynamicObject()->getProperties().size(), 112);
}

TEST_F(ShareCodes, CarryOnlyDifferencesRoundedToThousandthsWithoutInputOrSmartControls)
{
    const auto defaults = standardParams();
    // With nothing changed, p is empty; the exact text also pins the key order n, d, p and the
    // spacing.
    EXPECT_EQ(payload(makeShareCode(preset("D", defaults))), R"({"n": "D", "d": "", "p": {}})");

    ChainParams moved = defaults;
    moved.input.gainDb = 9.0f;
    moved.input.mute = true;
    moved.macros.bass = 80.0f;
    // Input gain, mute and the smart-control macros are left out, so changing them leaves the code
    // byte for byte the same.
    EXPECT_EQ(makeShareCode(preset("D", moved)), makeShareCode(preset("D", defaults)));

    ChainParams changed = defaults;
    changed.enhancer.exciter = 0.12345f;                              // travels as 0.123
    changed.comp.kneeDb = defaults.comp.kneeDb + 0.0000004f;          // within 1e-6: not shared
    changed.eq.band[0].gainDb = -0.0005f;                             // rounds half away from zero
    changed.comp.ratio = 4.0f;
    const auto json = juce::JSON::parse(payload(makeShareCode(preset("D", changed))));
    const auto& p = json["p"].getDynamicObject()->getProperties();
    // Only the three real differences travel; the knee change stays under the 1e-6 threshold.
    ASSERT_EQ(p.size(), 3) << payload(makeShareCode(preset("D", changed)));
    EXPECT_EQ(static_cast<double>(p["enhancer.exciter"]), 0.123);
    EXPECT_EQ(static_cast<double>(p["eq.band0.gainDb"]), -0.001);
    EXPECT_EQ(static_cast<double>(p["comp.ratio"]), 4.0);
    // Keys in p come in ascending order.
    EXPECT_LT(p.getName(0).toString().compare(p.getName(1).toString()), 0);
    EXPECT_LT(p.getName(1).toString().compare(p.getName(2).toString()), 0);

    const auto result = importShareCode(makeShareCode(preset("Empty", defaults)), folder.file());
    ASSERT_EQ(result.message, "");
    // An empty difference set imports as the full defaults.
    EXPECT_EQ(toParamMap(readBack("Empty").params), toParamMap(defaults));
}

TEST_F(ShareCodes, NamesAreCutMarkedAndMadeUnique)
{
    struct Case
    {
        juce::String codeName, expected;
    };
    // A name matching a factory preset, even in other case, gets " (geteilt)". A blank name
    // becomes "Geteiltes Preset". Longer names are cut to 60 characters, counted as characters,
    // not bytes, as the 70 x "ä" case shows.
    const Case cases[] = {
        {"Natural Studio", "Natural Studio (geteilt)"},
        {"gaming pro", "gaming pro (geteilt)"},
        {"", "Geteiltes Preset"},
        {"   ", "Geteiltes Preset"},
        {juce::String::repeatedString("x", 80), juce::String::repeatedString("x", 60)},
        {juce::String::repeatedString(juce::String::fromUTF8("ä"), 70), juce::String::repeatedString(juce::String::fromUTF8("ä"), 60)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.codeName);
        const auto result = importShareCode(makeShareCode(preset(c.codeName, standardParams())), folder.file());
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(result.name, c.expected);
        // Deleting the folder resets the uniqueness check. Later imports still succeed after this,
        // so importShareCode must create the folder when it is missing.
        folder.file().deleteRecursively();  // each case on an empty folder
    }

    const auto code = makeShareCode(preset("Podcast", standardParams()));
    EXPECT_EQ(importShareCode(code, folder.file()).name, "Podcast");
    const auto second = importShareCode(code, folder.file());
    // A duplicate display name gets " 2" with a space, while the file stem gets "2" appended
    // directly, so name and file name differ in form.
    EXPECT_EQ(second.name, "Podcast 2");
    EXPECT_TRUE((folder / "Podcast2.vrnpreset").existsAsFile());
    EXPECT_EQ(readBack("Podcast 2").file, folder / "Podcast2.vrnpreset");
    EXPECT_EQ(importShareCode(code, folder.file()).name, "Podcast 3");

    // Long descriptions are cut to 200 characters; input keys in a foreign code are ignored,
    // smart-control keys are taken.
    const auto foreign = codeFor(R"({"n": "F", "d": ")" + juce::String::repeatedString("d", 250)
                                 + R"(", "p": {"input.gainDb": 12, "macros.bass": 70, "comp.ratio": 5, "x.y": 1}})");
    // The unknown key x.y is dropped without failing the import.
    ASSERT_EQ(importShareCode(foreign, folder.file()).message, "");
    const auto f = readBack("F");
    EXPECT_EQ(f.description.length(), 200);
    // The code's input gain of 12 is ignored, leaving the default of 0.
    EXPECT_EQ(f.params.input.gainDb, 0.0f);
    EXPECT_EQ(f.params.macros.bass, 70.0f);
    EXPECT_EQ(f.params.comp.ratio, 5.0f);
}

TEST_F(ShareCodes, DamagedCodesGiveTheirMessageAndWriteNothing)
{
    const auto code = makeShareCode(preset("Podcast", standardParams()));
    struct Case
    {
        juce::String text, message;
    };
    // The prefix alone decides between the two messages. Without "VRN1-" the text is not a code.
    // With it, any Base64, zlib or JSON problem, including a p that is missing or not an object,
    // counts as damaged.
    const std::vector<Case> cases = {
        {"", notACode},
        {"hello there", notACode},
        {"vrn1-" + code.substring(5), notACode},  // the prefix is case-sensitive
        {"VRN1-", damaged},
        {"VRN1-!!!!", damaged},
        {code.dropLastCharacters(4), damaged},                     // truncated Base64
        {code.substring(0, code.length() / 2), damaged},
        {code.dropLastCharacters(8) + "AAAAAAA=", damaged},         // checksum and end overwritten
        {"VRN1-" + juce::Base64::toBase64("plain text", 10), damaged},  // not a zlib stream
        {codeFor("[1, 2, 3]"), damaged},
        {codeFor(R"({"n": "x", "p": 5})"), damaged},
        {codeFor(R"({"n": "x"})"), damaged},
        {codeFor("{\"n\": \"x\", \"p\": {"), damaged},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto result = importShareCode(c.text, folder.file());
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.name, "");
    }
    // None of the refusals left a file behind.
    EXPECT_TRUE(test::fileNames(folder.file()).isEmpty());
}

TEST_F(ShareCodes, IncompleteOrOversizedStreamsAreRefused)
{
    // A deflate stream flushed but never finished: its data is all there, the end marker and
    // checksum are not.
    const juce::String json = R"({"n": "Cut", "d": "", "p": {}})";
    std::vector<unsigned char> out(1024);
    // Z_SYNC_FLUSH emits all the input but no final block, so the zlib trailer is never written.
    // Inflating yields the whole JSON but never reaches the stream end.
    z_stream s{};
    deflateInit(&s, 9);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.toRawUTF8()));
    // The +1 includes the terminating zero byte, matching a real payload.
    s.avail_in = static_cast<uInt>(json.getNumBytesAsUTF8() + 1);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_SYNC_FLUSH);
    const auto flushed = s.total_out;
    deflateEnd(&s);
    EXPECT_EQ(importShareCode("VRN1-" + juce::Base64::toBase64(out.data(), flushed), folder.file()).message, damaged);

    // 2 MiB of blanks inside a valid object: a few kilobytes of code that would expand without end.
    const auto bomb = codeFor("{\"n\": \"B\", \"p\": {}, \"d\": \"" + juce::String::repeatedString(" ", 2 << 20) + "\"}");
    // 2 << 20 blanks compress to under 10000 characters of code, so the refusal rests on a limit
    // on the inflated size, not on the code's length.
    EXPECT_LT(bomb.length(), 10000);
    EXPECT_EQ(importShareCode(bomb, folder.file()).message, damaged);
    EXPECT_TRUE(test::fileNames(folder.file()).isEmpty());
}

TEST_F(ShareCodes, ThousandsOfRandomTruncatedAndMutatedCodesNeverCrashOrLeaveStrayFiles)
{
    // A fixed seed gives the same mutations on every run, so a failure can be reproduced.
    std::mt19937 random(20261213);
    ChainParams params = standardParams();
    params.comp.ratio = 5.0f;
    params.eq.band[4].gainDb = 3.0f;
    const auto valid = makeShareCode(preset("Fuzz", params, "Beschreibung"));
    // The 64 Base64 characters come first, followed by '=', '-', space and newline; case 2 draws
    // only from those first 64.
    const juce::String alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=- \n";
    int accepted = 0, refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        juce::String text;
        switch (round % 4)
        {
            case 0:  // random Base64-ish text behind the prefix
            {
                text = "VRN1-";
                const int length = static_cast<int>(random() % 300);
                for (int i = 0; i < length; ++i)
                    text += alphabet[static_cast<int>(random() % static_cast<unsigned>(alphabet.length()))];
                break;
            }
            case 1:  // truncated
                text = valid.substring(0, static_cast<int>(random() % static_cast<unsigned>(valid.length())));
                break;
            case 2:  // characters replaced
            {
                text = valid;
                const int changes = 1 + static_cast<int>(random() % 4);
                for (int i = 0; i < changes; ++i)
                {
                    // Positions start at 5, so the prefix survives and case 2 can only end as
                    // accepted or damaged, never as notACode.
                    const int at = 5 + static_cast<int>(random() % static_cast<unsigned>(text.length() - 5));
                    text = text.replaceSection(at, 1, juce::String::charToString(alphabet[static_cast<int>(random() % 64)]));
                }
                break;
            }
            default:  // bytes of the compressed stream flipped, then encoded again
            {
                juce::MemoryOutputStream decoded;
                juce::Base64::convertFromBase64(decoded, valid.substring(5));
                juce::MemoryBlock bytes = decoded.getMemoryBlock();
                auto* data = static_cast<unsigned char*>(bytes.getData());
                // One bit of one byte in the compressed stream is flipped and the result
                // re-encoded, so the Base64 stays valid and only the zlib or JSON checks can catch
                // the change.
                data[random() % bytes.getSize()] ^= static_cast<unsigned char>(1u << (random() % 8));
                text = "VRN1-" + juce::Base64::toBase64(bytes.getData(), bytes.getSize());
                break;
            }
        }
        const auto result = importShareCode(text, folder.file());
        // Some mutations still give a usable code; each accepted one must be findable under the
        // name it reports.
        if (result.message.isEmpty())
        {
            ++accepted;
            Preset stored;
            ASSERT_TRUE(findPreset(folder.file(), result.name, stored)) << text;
        }
        else
        {
            ++refused;
            // Each refusal must carry one of the two known messages and report no name.
            ASSERT_TRUE(result.message == damaged || result.message == notACode) << result.message;
            ASSERT_EQ(result.name, "");
        }
    }
    // Every accepted code produced exactly one preset file, and nothing else was left behind.
    const auto names = test::fileNames(folder.file());
    // Each accepted code adds exactly one file, even when names repeat, since duplicates get
    // numbered siblings.
    EXPECT_EQ(names.size(), accepted);
    for (const auto& name : names)
        EXPECT_TRUE(name.endsWith(".vrnpreset") && !name.startsWithChar('.')) << name;
    EXPECT_GT(refused, 3000);
    std::printf("fuzzed codes: %d accepted, %d refused\n", accepted, refused);
}

}  // namespace
}  // namespace vrn
