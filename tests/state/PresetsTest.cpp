/*
 * Tests for preset storage: the fixed catalogue of twelve factory presets, the preset file format,
 * listing a folder, and importing, exporting, deleting and finding presets. Tests create files in
 * temporary folders through writePresetFile, exportPreset or plain text, then inspect the folder
 * with listPresets. In every listing shown here the factory presets come first, so user entries
 * start at index 12. Parameters are compared through toParamMap, either whole or as differences
 * from standardParams within 1e-6. Import must write well-formed files only, under unique names
 * directly inside the presets folder, and write nothing when it refuses a source.
 */
#include "state/Presets.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vrn
{
namespace
{

// Keys whose value differs from standardParams(), with the value.
ParamMap differences(const ChainParams& params)
{
    // Only keys that move more than 1e-6 from the default are kept, so rounding from storing a
    // float does not count as a change.
    ParamMap out;
    // defaults.at relies on toParamMap giving the same key set for any ChainParams; an unknown key
    // would throw.
    const auto defaults = toParamMap(standardParams());
    for (const auto& [key, value] : toParamMap(params))
        if (std::abs(value - defaults.at(key)) > 1e-6)
            out[key] = value;
    return out;
}

// Sizes are compared first, so an extra or missing key fails before the per-key tolerance check.
// An ASSERT inside this void helper returns only from the helper, not from the calling test.
void expectSameMap(const ParamMap& actual, const ParamMap& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [key, value] : expected)
    {
        ASSERT_TRUE(actual.count(key)) << key;
        EXPECT_NEAR(actual.at(key), value, 1e-6) << key;
    }
}

TEST(FactoryPresets, CatalogueHoldsTheTwelvePresetsWithTheirExactChanges)
{
    // One row per catalogue entry, in catalogue order: identifier, display name, and the parameter
    // values the preset sets.
    struct Expected
    {
        const char* identifier;
        const char* name;
        ParamMap changes;  // only the keys whose value differs from the defaults
    };
    // Changes that equal a default (for example comp.style 0) do not show as differences.
    const std::vector<Expected> expected = {
        {"natural-studio", "Natural Studio",
         {{"noise.level", 2}, {"gate.thresholdDb", -48}, {"comp.thresholdDb", -20}, {"comp.ratio", 2.5},
          {"comp.makeupDb", 2.5}, {"enhancer.presenceDb", 1.0}, {"enhancer.warmthDb", 0.5}, {"enhancer.airDb", 1.0}}},
        {"deep-broadcast", "Deep Broadcast",
         {{"highPass.freq", 70}, {"eq.band2.gainDb", -2.0}, {"eq.band2.q", 1.2}, {"deEsser.thresholdDb", -32},
          {"comp.style", 1}, {"comp.thresholdDb", -24}, {"comp.ratio", 4.0}, {"comp.attackMs", 5.0},
          {"comp.releaseMs", 150}, {"comp.makeupDb", 5.0}, {"enhancer.presenceDb", 2.0}, {"enhancer.warmthDb", 2.5},
          {"enhancer.bassDb", 3.0}, {"enhancer.saturation", 0.2}, {"enhancer.satType", 0}}},
        {"podcast-pro", "Podcast Professional",
         {{"eq.band2.gainDb", -1.5}, {"deEsser.maxReductionDb", 8.0}, {"comp.thresholdDb", -24}, {"comp.ratio", 3.5},
          {"comp.makeupDb", 4.0}, {"enhancer.presenceDb", 2.0}, {"leveler.enabled", 1}, {"leveler.targetDb", -20}}},
        {"gaming-pro", "Gaming Pro",
         {{"highPass.freq", 120}, {"noise.level", 3}, {"gate.minOpenMs", 18}, {"gate.thresholdDb", -40},
          {"comp.style", 3}, {"comp.thresholdDb", -20}, {"comp.ratio", 4.0}, {"comp.makeupDb", 4.0},
          {"enhancer.presenceDb", 3.0}, {"enhancer.warmthDb", 0.0}, {"enhancer.bassDb", -2.0}, {"enhancer.airDb", 0.5}}},
        {"streaming-studio", "Streaming Studio",
         {{"comp.style", 1}, {"comp.thresholdDb", -22}, {"comp.ratio", 3.5}, {"comp.makeupDb", 4.0},
          {"enhancer.presenceDb", 2.5}, {"enhancer.airDb", 2.0}, {"enhancer.exciter", 0.3}, {"leveler.enabled", 1}}},
        {"warm-voice", "Warm Voice",
         {{"deEsser.thresholdDb", -34}, {"comp.style", 4}, {"comp.thresholdDb", -22}, {"comp.ratio", 3.0},
          {"enhancer.presenceDb", 0.5}, {"enhancer.warmthDb", 3.5}, {"enhancer.bassDb", 2.0}, {"enhancer.airDb", 0.0},
          {"enhancer.saturation", 0.3}, {"enhancer.satType", 1}}},
        {"crystal-clear", "Crystal Clear",
         {{"highPass.freq", 100}, {"eq.band2.gainDb", -2.5}, {"eq.band2.q", 1.0}, {"deEsser.thresholdDb", -32},
          {"deEsser.maxReductionDb", 9.0}, {"comp.thresholdDb", -20}, {"comp.ratio", 3.0}, {"enhancer.presenceDb", 3.5},
          {"enhancer.warmthDb", 0.0}, {"enhancer.airDb", 3.0}, {"enhancer.exciter", 0.4}}},
        {"radio-host", "Radio Host",
         {{"comp.style", 1}, {"comp.thresholdDb", -28}, {"comp.ratio", 6.0}, {"comp.attackMs", 3.0},
          {"comp.releaseMs", 100}, {"comp.kneeDb", 4.0}, {"comp.makeupDb", 7.0}, {"enhancer.presenceDb", 2.5},
          {"enhancer.warmthDb", 1.5}, {"enhancer.bassDb", 2.5}, {"enhancer.airDb", 1.5}, {"enhancer.saturation", 0.15},
          {"leveler.enabled", 1}}},
        {"voiceover", "Voiceover",
         {{"highPass.freq", 75}, {"noise.level", 2}, {"gate.thresholdDb", -50}, {"eq.band2.gainDb", -1.0},
          {"comp.style", 0}, {"comp.thresholdDb", -22}, {"comp.ratio", 2.5}, {"enhancer.presenceDb", 1.5},
          {"enhancer.airDb", 1.5}}},
        {"quiet-room", "Quiet Room",
         {{"highPass.freq", 110}, {"hum.enabled", 1}, {"noise.level", 3}, {"gate.minOpenMs", 20},
          {"gate.thresholdDb", -38}, {"gate.holdMs", 220}}},
        {"soft-vocal", "Soft Vocal",
         {{"gate.thresholdDb", -50}, {"gate.holdMs", 320}, {"deEsser.maxReductionDb", 5.0}, {"comp.style", 4},
          {"comp.thresholdDb", -18}, {"comp.ratio", 2.0}, {"comp.attackMs", 15}, {"comp.releaseMs", 250},
          {"comp.kneeDb", 10}, {"comp.makeupDb", 2.0}, {"enhancer.presenceDb", 0.5}, {"enhancer.warmthDb", 1.5},
          {"enhancer.airDb", 0.5}}},
        {"custom-studio", "Custom Studio", {}},
    };

    const auto& catalogue = getFactoryPresets();
    // The catalogue is compared index by index, so reordering the presets fails the test.
    ASSERT_EQ(catalogue.size(), expected.size());
    const auto defaults = toParamMap(standardParams());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].identifier);
        EXPECT_EQ(catalogue[i].identifier, expected[i].identifier);
        EXPECT_EQ(catalogue[i].name, expected[i].name);
        EXPECT_TRUE(catalogue[i].description.isNotEmpty());
        // changed is the table row reduced to real differences, the same shape differences()
        // produces for the catalogue preset.
        ParamMap changed;
        for (const auto& [key, value] : expected[i].changes)
        {
            // Without this check, a misspelt key in the table would be silently dropped by the
            // filter below.
            ASSERT_TRUE(defaults.count(key)) << "not a parameter key: " << key;
            if (std::abs(value - defaults.at(key)) > 1e-6)
                changed[key] = value;
        }
        // Both sides are difference maps, so a preset fails if it changes an unlisted parameter or
        // misses a listed one. For custom-studio the expected map is empty, so its parameters must
        // equal the defaults.
        expectSameMap(differences(catalogue[i].params), changed);
    }
    // Only the first preset's description text is pinned; the others need only be non-empty.
    EXPECT_EQ(catalogue[0].description, juce::String::fromUTF8("Klar, ausgewogen und natürlich."));
}

TEST(Presets, FilesAreCrLfJsonWithTheFieldsInOrderAndSortedParameters)
{
    test::TempFolder folder;
    ChainParams params = standardParams();
    params.output.gainDb = 2.5f;
    const auto file = folder / "P.vrnpreset";
    ASSERT_TRUE(writePresetFile(file, presetObject(juce::String::fromUTF8("Stimme ä"), "Beschreibung", params)));

    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // The length is passed explicitly because the loaded block carries no terminating zero.
    // Reading raw bytes keeps a byte-order mark or stray line endings visible.
    const juce::String text = juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
    EXPECT_TRUE(text.startsWithChar('{'));  // no byte-order mark
    EXPECT_TRUE(text.contains("\r\n"));
    // Once every CRLF pair is removed, no bare line feed may remain, so all line breaks are CRLF.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    EXPECT_LT(text.indexOf("\"format\""), text.indexOf("\"version\""));
    EXPECT_LT(text.indexOf("\"version\""), text.indexOf("\"name\""));
    EXPECT_LT(text.indexOf("\"name\""), text.indexOf("\"description\""));
    EXPECT_LT(text.indexOf("\"description\""), text.indexOf("\"params\""));
    // Spot checks of sorted parameter keys: "comp.at" precedes "comp.au", and "deEsser" precedes
    // "eq".
    EXPECT_LT(text.indexOf("\"comp.attackMs\""), text.indexOf("\"comp.autoMakeup\""));
    EXPECT_LT(text.indexOf("\"deEsser.enabled\""), text.indexOf("\"eq.band0.enabled\""));

    const auto list = listPresets(folder.file());
    // Twelve factory entries plus the one file written, which appears last with its file and
    // isFactory false.
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[12].name, juce::String::fromUTF8("Stimme ä"));
    EXPECT_EQ(list[12].description, "Beschreibung");
    EXPECT_EQ(list[12].params.output.gainDb, 2.5f);
    EXPECT_FALSE(list[12].isFactory);
    EXPECT_EQ(list[12].file, file);
}

TEST(Presets, ListingShowsFactoryPresetsFirstAndSkipsWhatDoesNotParse)
{
    // The folder holds one partial but usable preset among files that must all be skipped: broken,
    // empty or array JSON, a wrong value type, another extension, a hidden name starting with a
    // dot, and a file in a sub-folder, which listing does not search.
    test::TempFolder folder;
    (folder / "partial.vrnpreset").replaceWithText(R"({"params": {"output.gainDb": 3, "unknown.key": 9}})");
    (folder / "broken.vrnpreset").replaceWithText("{\"name\": ");
    (folder / "empty.vrnpreset").replaceWithText("");
    (folder / "array.vrnpreset").replaceWithText("[]");
    (folder / "badtype.vrnpreset").replaceWithText(R"({"name": "T", "params": {"comp.ratio": "hoch"}})");
    (folder / "other.json").replaceWithText(R"({"name": "not a preset file"})");
    (folder / ".Half_temp1234.vrnpreset").replaceWithText(R"({"name": "a save in progress"})");
    (folder / "sub").createDirectory();
    (folder / "sub").getChildFile("deep.vrnpreset").replaceWithText(R"({"name": "in a sub-folder"})");

    const auto list = listPresets(folder.file());
    // Only partial.vrnpreset is accepted, giving 12 + 1 entries.
    ASSERT_EQ(list.size(), 13u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_TRUE(list[i].isFactory);
        EXPECT_EQ(list[i].name, getFactoryPresets()[i].name);
        // Factory entries have no backing file, shown as a default-constructed juce::File.
        EXPECT_EQ(list[i].file, juce::File());
    }
    EXPECT_EQ(list[12].name, "partial");  // no name: its file name
    ChainParams expected = standardParams();
    expected.output.gainDb = 3.0f;
    // The unknown key is dropped, and every key the file lacks takes its default.
    EXPECT_EQ(toParamMap(list[12].params), toParamMap(expected));
}

// Two temporary folders: outside holds files to import or export targets, and presets is the
// folder imports write into. write() only ever creates files in outside.
class PresetFiles : public testing::Test
{
protected:
    // replaceWithText overwrites any earlier file of that name, so tests can reuse one source name
    // for several texts.
    juce::File write(const juce::String& name, const juce::String& text)
    {
        const auto f = outside / name;
        f.replaceWithText(text);
        return f;
    }
    test::TempFolder outside;
    test::TempFolder presets;
};

TEST_F(PresetFiles, ImportNeverOverwritesAndKeepsTheDisplayName)
{
    ChainParams params = standardParams();
    params.comp.ratio = 7.0f;
    const auto source = outside / "Podcast.vrnpreset";
    // exportPreset and importPreset return an empty string on success and a user message on
    // failure.
    ASSERT_EQ(exportPreset({"Podcast", "Mein Sound", false, {}, params}, source), "");

    ASSERT_EQ(importPreset(presets.file(), source), "");
    // A second import of the same source must not replace the first; it takes the next free name,
    // with 2 appended directly to the stem.
    ASSERT_EQ(importPreset(presets.file(), source), "");
    EXPECT_EQ(test::fileNames(presets.file()), juce::StringArray({"Podcast.vrnpreset", "Podcast2.vrnpreset"}));
    const auto list = listPresets(presets.file());
    ASSERT_EQ(list.size(), 14u);
    // Both copies keep the display name, description and parameters from the file contents, not
    // from their file names.
    for (size_t i = 12; i < 14; ++i)
    {
        EXPECT_EQ(list[i].name, "Podcast");
        EXPECT_EQ(list[i].description, "Mein Sound");
        EXPECT_EQ(list[i].params.comp.ratio, 7.0f);
    }

    // A base name ending in a digit gets an underscore before the number.
    const auto mix = write("x.vrnpreset", R"({"format": "VaranelPro-Preset", "name": "Mix 1"})");
    // The stem comes from the name field rather than the source file name x. Params is missing,
    // but the import still succeeds.
    ASSERT_EQ(importPreset(presets.file(), mix), "");
    ASSERT_EQ(importPreset(presets.file(), mix), "");
    // Appending the number directly would give "Mix 12", which reads as another base name.
    EXPECT_TRUE((presets / "Mix 1_2.vrnpreset").existsAsFile());
}

TEST_F(PresetFiles, ImportRebuildsCompleteParametersAndKeepsOtherFields)
{
    const auto source = write("Meine Datei.vrnpreset",
                              R"({"format": "VaranelPro-Preset", "version": 7, "name": "  ", "extra": "kept",)"
                              R"( "params": {"output.gainDb": 99, "gate.thresholdDb": -30}})");
    // The blank name falls back to the source file name. Params is rebuilt to the full set with
    // out-of-range values clamped. The version and unknown top-level fields are copied through.
    ASSERT_EQ(importPreset(presets.file(), source), "");
    const auto stored = presets / "Meine Datei.vrnpreset";  // blank name: the source file's name
    ASSERT_TRUE(stored.existsAsFile());
    const auto object = juce::JSON::parse(stored.loadFileAsString());
    EXPECT_EQ(object["extra"].toString(), "kept");
    EXPECT_EQ(static_cast<int>(object["version"]), 7);
    // All 112 keys are present: the two given values plus defaults for the rest.
    EXPECT_EQ(object["params"].getDynamicObject()->getProperties().size(), 112);
    EXPECT_EQ(static_cast<double>(object["params"]["output.gainDb"]), 24.0);  // clamped
    EXPECT_EQ(static_cast<double>(object["params"]["gate.thresholdDb"]), -30.0);
}

TEST_F(PresetFiles, BadFilesAreRefusedAndNothingIsWritten)
{
    // Every refusal returns this one message, whatever the cause.
    const juce::String invalid = juce::String::fromUTF8("Keine gültige Varanel-Pro-Presetdatei.");
    // Refused inputs: empty, non-JSON, a non-object root, a wrong or differently cased format
    // string, a missing or non-string format, a non-number parameter value (null included), and
    // truncated JSON.
    const char* texts[] = {
        "",
        "not json at all",
        "[1, 2]",
        R"({"format": "VaranelPro-Backup", "name": "B"})",
        R"({"format": "varanelpro-preset", "name": "B"})",
        R"({"name": "no format"})",
        R"({"format": 1, "name": "B"})",
        R"({"format": "VaranelPro-Preset", "name": "B", "params": {"comp.ratio": "hoch"}})",
        R"({"format": "VaranelPro-Preset", "name": "B", "params": {"comp.ratio": null}})",
        "{\"format\": \"VaranelPro-Preset\", \"name\": \"B\", ",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(importPreset(presets.file(), write("bad.vrnpreset", text)), invalid);
    }
    // A missing source file gets the same message as a malformed one.
    EXPECT_EQ(importPreset(presets.file(), outside / "missing.vrnpreset"), invalid);
    // After any refusal the presets folder must hold no file at all.
    EXPECT_TRUE(test::fileNames(presets.file()).isEmpty());
}

TEST_F(PresetFiles, NamesFromOutsideNeverLeaveThePresetsFolder)
{
    // Names with path separators of either kind, parent and current directory markers, a leading
    // dot, a drive prefix, blanks only, a slash between words, and unusual characters.
    const char* names[] = {"../../escape", "/etc/passwd", "..", ".", "...", "\\..\\x", "a/../../b", ".hidden",
                           "C:\\Windows\\evil", "   ", "Über/Unter", "\xe2\x80\xae" "evil"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const auto target = presetFileFor(presets.file(), juce::String::fromUTF8(name));
        // Whatever the name holds, the target must be a direct child of the folder, must not start
        // with a dot and must end in the preset extension.
        EXPECT_EQ(target.getParentDirectory(), presets.file());
        EXPECT_FALSE(target.getFileName().startsWithChar('.'));
        EXPECT_TRUE(target.getFileName().endsWith(".vrnpreset"));

        juce::var object = presetObject(juce::String::fromUTF8(name), "", standardParams());
        const auto source = write("named.vrnpreset", juce::JSON::toString(object));
        // Several names reduce to the same stem, yet each import must add its own file; the count
        // below confirms one new entry per name.
        EXPECT_EQ(importPreset(presets.file(), source), "");
    }
    // Everything landed directly in the folder, visibly, and nothing beside it.
    EXPECT_EQ(listPresets(presets.file()).size(), 12u + std::size(names));
    // The recursive search finds everything beneath presets; each item must sit directly in it, so
    // no sub-folder was created.
    for (const auto& f : presets.file().findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        EXPECT_EQ(f.getParentDirectory(), presets.file()) << f.getFullPathName();
    // Only the source written by write() lies outside, so nothing landed in a parent directory.
    EXPECT_EQ(test::fileNames(outside.file()), juce::StringArray({"named.vrnpreset"}));
}

TEST_F(PresetFiles, LongNonAsciiNamesAreSavedUnderAFileNameCutBetweenCharacters)
{
    struct Case
    {
        juce::String name;
        int stemCharacters;  // of the file name, cut to at most 200 bytes
    };
    const auto repeated = [](const char* utf8, int times) {
        return juce::String::repeatedString(juce::String::fromUTF8(utf8), times);
    };
    const Case cases[] = {
        {repeated("\xc3\xa4", 128), 100},                         // 128 x "ä", two bytes each
        {repeated("\xd0\x96", 120), 100},                         // 120 Cyrillic letters
        {"a" + repeated("\xe2\x82\xac", 100), 67},                // "€" takes three bytes: 1 + 66 x 3
        {repeated("\xf0\x9f\x8e\x99", 60), 50},                     // four-byte characters
        {"Kurz " + repeated("\xc3\xa4", 3), 8},                     // short names stay whole
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty presets folder, so the sibling count below stays exact.
        presets.file().deleteRecursively();
        presets.file().createDirectory();
        // presetFileFor cuts the stem at a character boundary so its UTF-8 form fits in 200 bytes.
        // For example, 128 two-byte characters make 256 bytes, so 100 characters (200 bytes)
        // remain; 60 four-byte ones make 240 bytes, cut to 50.
        const auto target = presetFileFor(presets.file(), c.name);
        ASSERT_TRUE(writePresetFile(target, presetObject(c.name, "", standardParams())));
        const auto stem = target.getFileNameWithoutExtension();
        // Comparing with a character-based substring shows the cut never splits a multi-byte
        // sequence.
        EXPECT_EQ(stem, c.name.substring(0, c.stemCharacters));
        EXPECT_LE(stem.getNumBytesAsUTF8(), 200u);

        // An import of the same preset takes a numbered sibling, whose temporary is longer still.
        const auto source = outside / "source.vrnpreset";
        ASSERT_TRUE(source.replaceWithText(target.loadFileAsString()));
        ASSERT_EQ(importPreset(presets.file(), source), "");
        const auto list = listPresets(presets.file());
        // Twelve factory presets, plus the saved file and its imported sibling.
        ASSERT_EQ(list.size(), 14u);
        for (size_t i = 12; i < 14; ++i)
        {
            EXPECT_EQ(list[i].name, c.name);  // the display name stays complete
            // Even with a number added, each full file name stays within 255 bytes.
            EXPECT_LE(list[i].file.getFileName().getNumBytesAsUTF8(), 255u);
        }
    }
}

TEST_F(PresetFiles, DeleteRemovesOnlyUserPresetFiles)
{
    const auto file = presets / "Mine.vrnpreset";
    ASSERT_TRUE(writePresetFile(file, presetObject("Mine", "", standardParams())));
    const auto list = listPresets(presets.file());
    // The first list entry is a factory preset with no file, and it cannot be deleted.
    EXPECT_FALSE(deletePreset(list.front()));  // factory
    // A user preset whose file is a folder is refused, and the folder stays.
    EXPECT_FALSE(deletePreset({"Folder", "", false, presets.file(), standardParams()}));
    EXPECT_TRUE(presets.file().isDirectory());
    // The last entry is the user file written above.
    EXPECT_TRUE(deletePreset(list.back()));
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(listPresets(presets.file()).size(), 12u);
}

TEST_F(PresetFiles, ExportToAnUnwritablePlaceFailsAndLeavesTheOldFile)
{
    // A missing parent folder makes the export fail rather than creating the folder.
    EXPECT_EQ(exportPreset({"X", "", false, {}, standardParams()}, (outside / "no-such-folder").getChildFile("x.vrnpreset")),
              "Export fehlgeschlagen.");
    const auto existing = write("keep.vrnpreset", "old content");
    // A target that is a folder with files in it cannot be replaced.
    (outside / "folder.vrnpreset").createDirectory();
    (outside / "folder.vrnpreset").getChildFile("inside").replaceWithText("x");
    EXPECT_EQ(exportPreset({"X", "", false, {}, standardParams()}, outside / "folder.vrnpreset"), "Export fehlgeschlagen.");
    EXPECT_EQ(existing.loadFileAsString(), "old content");
    // No temporary or partial file remains in outside after the failed exports.
    EXPECT_EQ(test::fileNames(outside.file()), juce::StringArray({"folder.vrnpreset", "keep.vrnpreset"}));
}

TEST_F(PresetFiles, FindsPresetsByIdentifierOrName)
{
    // The file is named Mine while the name inside it is "Mein Preset", so a match can only come
    // from the stored display name.
    ASSERT_TRUE(writePresetFile(presets / "Mine.vrnpreset", presetObject("Mein Preset", "", standardParams())));
    Preset found;
    // Lookup accepts a factory identifier, or a display name compared without regard to case, for
    // factory and user presets alike.
    ASSERT_TRUE(findPreset(presets.file(), "gaming-pro", found));
    EXPECT_EQ(found.name, "Gaming Pro");
    ASSERT_TRUE(findPreset(presets.file(), "quiet room", found));
    EXPECT_EQ(found.name, "Quiet Room");
    ASSERT_TRUE(findPreset(presets.file(), "mein preset", found));
    EXPECT_EQ(found.file, presets / "Mine.vrnpreset");
    // With no match the call returns false.
    EXPECT_FALSE(findPreset(presets.file(), "nothing", found));
}

}  // namespace
}  // namespace vrn
