/*
 * Tests the translation layer: German is the default and passes texts through unchanged, while
 * English translates whole rows, numbers, prefixes, separators and lines. The tests also cover the
 * depth limit on nested texts, the cache, the pair table's consistency, independence from the
 * process locale and long texts. The selected language is shared state, so every test that
 * switches to English switches back to German before it ends.
 */
#include "ui/Translation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>

namespace vrn
{
namespace
{

// Builds the string with fromUTF8, so the multi-byte sequences in the test texts become single
// characters rather than separate bytes.
juce::String u8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Selects English before each test and restores German after it, so a test without the fixture
// still starts in German whatever ran before.
class English : public testing::Test
{
protected:
    void SetUp() override { setLanguage("en"); }
    void TearDown() override { setLanguage("de"); }
};

TEST(Translation, GermanIsTheDefaultAndLeavesEveryTextAlone)
{
    EXPECT_FALSE(isEnglish());
    EXPECT_EQ(tr("Hochpass 80 Hz"), "Hochpass 80 Hz");
    EXPECT_EQ(tr("Abgebrochen."), "Abgebrochen.");
    // Only the exact code "en" selects English: an upper-case code, an empty code or an unknown
    // code all leave German.
    for (const char* code : {"de", "", "EN", "fr"})
    {
        setLanguage(code);
        EXPECT_FALSE(isEnglish()) << code;
    }
    // Switches back to German at the end, because this test has no fixture to restore the
    // language.
    setLanguage("en");
    EXPECT_TRUE(isEnglish());
    setLanguage("de");
}

TEST_F(English, TranslatesRowsNumbersPrefixesStopsBlanksLinesAndSeparators)
{
    struct Case
    {
        juce::String german, english;
    };
    // The cases show several rules. A decimal comma becomes a point, and the non-ASCII sign before
    // a number comes back as '-'. Prefixes, ", " separators, spacing, a final full stop and line
    // breaks with their bullets are all kept around the translated parts. Unknown text and a date
    // stay unchanged, and a free part is copied verbatim.
    const Case cases[] = {
        {"", ""},
        {"Abgebrochen.", "Cancelled."},
        {"Band 1", "Band 1"},  // a row of its own, numbers and all
        {"Hochpass 80 Hz", "High-pass 80 Hz"},
        {"Hochpass 12,5 Hz", "High-pass 12.5 Hz"},
        {u8("Hochpass \xe2\x88\x92" "80 Hz"), "High-pass -80 Hz"},
        {u8("Kompressor 3,5:1 ab \xe2\x88\x92" "18 dB"), "Compressor 3.5:1 from -18 dB"},
        {"Grundrauschen -62,5 dBFS, Sprache -20 dBFS, Rauschabstand 42,5 dB.",
         "Background noise -62.5 dBFS, voice -20 dBFS, signal-to-noise ratio 42.5 dB."},
        {"Fehler: Stark", "Error: Strong"},
        {"Speichern fehlgeschlagen: /home/a/Mein Preset.vrnpreset", "Saving failed: /home/a/Mein Preset.vrnpreset"},
        {u8("Gate -45 dB \xc2\xb7 Hochpass 80 Hz"), u8("Gate -45 dB \xc2\xb7 High-pass 80 Hz")},
        {u8("Stark  \xc2\xb7  Hochpass 80 Hz"), u8("Strong  \xc2\xb7  High-pass 80 Hz")},
        {"Stark, Abgebrochen.", "Strong, Cancelled."},
        {"  Stark  ", "  Strong  "},
        {"Stark.", "Strong."},
        {u8("Zeile eins\n\xe2\x80\xa2  Stark\n\n\xe2\x80\xa2  Hochpass 80 Hz"),
         u8("Zeile eins\n\xe2\x80\xa2  Strong\n\n\xe2\x80\xa2  High-pass 80 Hz")},
        {"Nichts davon ist bekannt", "Nichts davon ist bekannt"},
        {"12.05.2024", "12.05.2024"},
        {u8("Wiederherstellung fehlgeschlagen."), "Restore failed."},
        // A free part (a path with digits, blanks and a full stop of its own) is kept as it is.
        {u8("Die Einstellungen waren besch\xc3\xa4" "digt und wurden unter /home/a/Varanel Pro/"
            "Varanel Pro.settings.damaged-20240501-101500 gesichert."),
         "The settings were damaged and have been saved as /home/a/Varanel Pro/"
         "Varanel Pro.settings.damaged-20240501-101500."},
        {u8("Der Parameter \"eq.band6.gainDb\" ist keine Zahl."), "The parameter \"eq.band6.gainDb\" is not a number."},
        {u8("Der Parameter \"\" ist keine Zahl."), u8("Der Parameter \"\" ist keine Zahl.")},  // no free part
        {u8("Die Parameter sind kein g\xc3\xbcltiges JSON: Line 1, Column 3 : Syntax error"),
         "The parameters are not valid JSON: Line 1, Column 3 : Syntax error"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(tr(c.german), c.english) << c.german;
        // The second call with the same key must be answered from the cache with an identical
        // result.
        EXPECT_EQ(tr(c.german), c.english) << c.german << " (from the cache)";
    }
}

TEST_F(English, NestedTextsStopBeingTakenApartAndTheCacheStaysCorrect)
{
    // Twelve nested "Fehler: " prefixes. The outer ones are translated, but the innermost "Stark"
    // stays German, so taking the text apart stops at some depth below twelve.
    const auto deep = juce::String::repeatedString("Fehler: ", 12) + "Stark";
    const auto translated = tr(deep);
    EXPECT_TRUE(translated.startsWith("Error: Error: ")) << translated;
    EXPECT_TRUE(translated.endsWith("Stark")) << translated;  // too deep to reach

    // Sends 4100 distinct keys through tr, then checks that an earlier text still translates
    // correctly, whatever the cache kept or dropped meanwhile.
    for (int i = 0; i < 4100; ++i)
        ASSERT_EQ(tr("Hochpass " + juce::String(i) + " Hz"), "High-pass " + juce::String(i) + " Hz");
    EXPECT_EQ(tr("Abgebrochen."), "Cancelled.");
}

TEST(TranslationTable, KeysAreUniqueAndPlaceholdersMatch)
{
    std::set<std::string> seen;
    for (const auto& pair : translationPairs())
    {
        EXPECT_TRUE(seen.insert(pair.german).second) << "twice: " << pair.german;
        const auto german = juce::String::fromUTF8(pair.german), english = juce::String::fromUTF8(pair.english);
        EXPECT_TRUE(german.isNotEmpty() && english.isNotEmpty());
        // Both sides must carry the same number of '#' characters.
        EXPECT_EQ(german.retainCharacters("#").length(), english.retainCharacters("#").length()) << pair.german;
        for (const auto& text : {german, english})
            EXPECT_EQ(text.indexOf("{}"), text.lastIndexOf("{}")) << "more than one free part: " << pair.german;
        EXPECT_EQ(german.contains("{}"), english.contains("{}")) << pair.german;
    }
}

TEST_F(English, TheProcessLocaleChangesNothing)
{
    // The framework switches the process locale around key presses; an em space (U+2003) is white
    // space in C.UTF-8 but not in C, and numbers parse differently in other locales.
    const auto emSpaced = u8("\xe2\x80\x83Stark\xe2\x80\x83");
    const juce::String texts[] = {emSpaced, "  Stark  ", "Hochpass 80 Hz", u8("Gate \xe2\x88\x92""48,5 dB"),
                                  "Kompressor 2,5:1 ab -20 dB"};
    std::vector<juce::String> inC;
    // Takes the results in the plain C locale as the baseline for the other locales.
    std::setlocale(LC_ALL, "C");
    for (const auto& text : texts)
        inC.push_back(tr(text + " "));  // a key of its own, so the cache does not answer
    for (const char* locale : {"C.UTF-8", "de_DE.UTF-8"})
    {
        // A locale that is not installed makes setlocale return null, and that locale is skipped.
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue;
        for (size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(tr(texts[i] + "  "), inC[i] + " ") << locale << ": " << texts[i];
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(inC[0], emSpaced + " ");   // an em space is not trimmed: the text stays as it is
    EXPECT_EQ(inC[1], "  Strong   ");
}

TEST_F(English, LongTextsComeBackWholeAndTranslated)
{
    juce::String text;
    // 2000 parts of "Stark, " plus the final word make a text of 14012 characters, which checks
    // that nothing is cut off.
    for (int i = 0; i < 2000; ++i)
        text << "Stark, ";
    text << "Abgebrochen.";
    const auto result = tr(text);
    EXPECT_TRUE(result.startsWith("Strong, Strong, "));
    EXPECT_TRUE(result.endsWith("Strong, Cancelled."));
    EXPECT_EQ(result.length(), text.length() + 2000 - 2);  // "Stark" -> "Strong", "Abgebrochen." -> "Cancelled."
}

}  // namespace
}  // namespace vrn
