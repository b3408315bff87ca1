/*
 * Checks the German-to-English translation done by tr, isEnglish, setLanguage and
 * translationPairs. German is the default and passes every text through untouched. After
 * setLanguage("en"), rows of the table are matched with their numbers, free parts, prefixes,
 * separators, lines and edge blanks carried across. The English fixture switches English on before
 * each test and German back on after, so the plain TESTs always see the default. Several tests
 * call tr twice, or with a padded key, to compare a freshly computed answer against a cached one;
 * others probe nesting depth, cache size, the process locale and very long inputs.
 */
#include "translation/Translation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>

namespace vrn
{
namespace
{

// Reads the literal's bytes as UTF-8, so that multi-byte characters become single characters.
// Every literal holding non-ASCII text goes through this helper.
juce::String u8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// The language is one process-wide setting, so TearDown puts German back for the tests that expect
// the default.
class English : public testing::Test
{
protected:
    void SetUp() override { setLanguage("en"); }
    void TearDown() override { setLanguage("de"); }
};

TEST(Translation, GermanIsTheDefaultAndLeavesEveryTextAlone)
{
    // This holds only because every English test restores German in TearDown.
    EXPECT_FALSE(isEnglish());
    EXPECT_EQ(tr("Hochpass 80 Hz"), "Hochpass 80 Hz");
    EXPECT_EQ(tr("Abgebrochen."), "Abgebrochen.");
    // Only the exact lower-case code "en" turns English on. An empty code, the upper-case "EN" and
    // an unknown language all stay German.
    for (const char* code : {"de", "", "EN", "fr"})
    {
        setLanguage(code);
        EXPECT_FALSE(isEnglish()) << code;
    }
    setLanguage("en");
    EXPECT_TRUE(isEnglish());
    // This plain TEST has no fixture to restore the default, so it does so by hand.
    setLanguage("de");
}

TEST_F(English, TranslatesRowsNumbersPrefixesStopsBlanksLinesAndSeparators)
{
    struct Case
    {
        juce::String german, english;
    };
    // The cases cover these rules. Decimal commas become points (12,5 gives 12.5), and the
    // non-ASCII minus before a number comes out as an ASCII "-". A prefix such as "Fehler: " is
    // translated in front of another row. Text after a prefix that matches no row is kept
    // verbatim. Rows joined by separators or commas are translated one by one. Blanks around a row
    // and a trailing full stop are kept, bullets and lines are handled one by one, and unknown
    // texts come back unchanged.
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
        // The first call computes the answer and the second is answered from the cache; both must
        // agree.
        EXPECT_EQ(tr(c.german), c.english) << c.german;
        EXPECT_EQ(tr(c.german), c.english) << c.german << " (from the cache)";
    }
}

TEST_F(English, NestedTextsStopBeingTakenApartAndTheCacheStaysCorrect)
{
    // Twelve nested "Fehler: " prefixes around one row.
    const auto deep = juce::String::repeatedString("Fehler: ", 12) + "Stark";
    const auto translated = tr(deep);
    // Only a limited depth of prefixes is peeled off. The outer ones still turn into "Error: ",
    // while the innermost row is left in German.
    EXPECT_TRUE(translated.startsWith("Error: Error: ")) << translated;
    EXPECT_TRUE(translated.endsWith("Stark")) << translated;  // too deep to reach

    // 4100 distinct keys fill the cache well beyond a few entries.
    for (int i = 0; i < 4100; ++i)
        ASSERT_EQ(tr("Hochpass " + juce::String(i) + " Hz"), "High-pass " + juce::String(i) + " Hz");
    // The final lookup of a key seen earlier must still give the right answer, whatever the cache
    // did with its entries meanwhile.
    EXPECT_EQ(tr("Abgebrochen."), "Cancelled.");
}

TEST(TranslationTable, KeysAreUniqueAndPlaceholdersMatch)
{
    std::set<std::string> seen;
    // The table test runs without the English fixture, since it only reads the pairs.
    for (const auto& pair : translationPairs())
    {
        // std::set::insert reports false for a German key it has already seen.
        EXPECT_TRUE(seen.insert(pair.german).second) << "twice: " << pair.german;
        const auto german = juce::String::fromUTF8(pair.german), english = juce::String::fromUTF8(pair.english);
        EXPECT_TRUE(german.isNotEmpty() && english.isNotEmpty());
        // Each "#" marks a number slot, so both sides need the same count for the numbers to be
        // carried across.
        EXPECT_EQ(german.retainCharacters("#").length(), english.retainCharacters("#").length()) << pair.german;
        for (const auto& text : {german, english})
            EXPECT_EQ(text.indexOf("{}"), text.lastIndexOf("{}")) << "more than one free part: " << pair.german;
        // A free part on one side only would drop the name or leave a "{}" in the output.
        EXPECT_EQ(german.contains("{}"), english.contains("{}")) << pair.german;
    }
}

TEST_F(English, TextsOfEveryPageComeOutInEnglish)
{
    // Texts as the pages, dialogs and the log compose them: plain rows, numbers (decimal commas,
    // minus signs, versions and dates), free parts, prefixes in front of whole sentences, lines,
    // bullet items and separators.
    struct Case
    {
        const char* german;
        const char* english;
    };
    // The rows are plain UTF-8 literals that u8 converts at the comparison, so they can hold
    // non-ASCII characters directly.
    const Case cases[] = {
        {"Rauschunterdrückung", "Noise suppression"},
        {"KI · Stark (maximal)", "AI · Strong (maximum)"},
        {"Glocke (Bell)", "Bell"},
        {"Wie Windows (automatisch)", "Match Windows (automatic)"},
        {"Mikrofonverbindung verloren", "Microphone connection lost"},
        {"Keine Verbindung zum Server. Prüfe deine Internetverbindung.",
         "No connection to the server. Check your internet connection."},
        {"\"Jaaa, wir haben gewonnen! Das war richtig stark – noch eine Runde!\"",
         "\"Yesss, we won! That was really awesome – one more round!\""},
        {"2.  Hier auf \"Automatisch verbinden\" klicken. Varanel Pro sendet die bearbeitete Stimme dann an \"CABLE "
         "Input\".",
         "2.  Click \"Connect automatically\" here. Varanel Pro then sends your processed voice to \"CABLE Input\"."},
        {"Schritt 2 von 3: Normal vorlesen", "Step 2 of 3: Read aloud normally"},
        {"Aufnahme läuft ... 42 %", "Recording ... 42 %"},
        {"480 Samples (10,0 ms bei 48 kHz)", "480 samples (10.0 ms at 48 kHz)"},
        {"Ablauf:  1) 5 Sekunden still sein  ·  2) einen kurzen Text normal vorlesen  ·  3) 5 Sekunden lauter "
         "sprechen.",
         "Steps:  1) be quiet for 5 seconds  ·  2) read a short text aloud normally  ·  3) speak louder for 5 "
         "seconds."},
        {"Klassisch: zusätzliche Latenz ca. 10,7 ms.", "Classic: extra latency approx. 10.7 ms."},
        {"Die KI arbeitet nur mit 48 kHz – bei anderen Abtastraten wird automatisch der klassische Filter verwendet.",
         "The AI only works at 48 kHz – at other sample rates the classic filter is used automatically."},
        {"Hinweis: Das Mikrofon läuft nicht mit 48 kHz – die KI ist nicht verfügbar, es wird der klassische Filter "
         "verwendet (Einstellungen > Abtastrate 48000 Hz). Klassisch · Stark: bis −42 dB, kann die Stimme leicht "
         "\"wässrig\" klingen lassen.",
         "Note: the microphone is not running at 48 kHz – the AI is unavailable, the classic filter is used instead "
         "(Settings > sample rate 48000 Hz). Classic · Strong: up to -42 dB, may make the voice sound slightly "
         "\"watery\"."},
        {"Update 1.2.0 ist bereit zur Installation.", "Update 1.2.0 is ready to install."},
        {"Varanel Pro ist aktuell (1.1.2).", "Varanel Pro is up to date (1.1.2)."},
        {"Korrekturversion 1.1.1 verfügbar – wichtiges Sicherheitsupdate",
         "Correction version 1.1.1 available – important security update"},
        {"Zuletzt abgeglichen: 12.05.2024 14:33  (2 hochgeladen, 1 geladen, 1 Konflikte)",
         "Last synced: 12.05.2024 14:33  (2 uploaded, 1 downloaded, 1 conflicts)"},
        {"Abgleich fehlgeschlagen: Keine Verbindung zum Server. Prüfe deine Internetverbindung. (Verbindung "
         "fehlgeschlagen)",
         "Sync failed: No connection to the server. Check your internet connection. (connection failed)"},
        {"Fehler: Gerät konnte nicht geöffnet werden.", "Error: Device could not be opened."},
        {"Fehler 401", "Error 401"},
        {"Kalibriert - USB Mic 2", "Calibrated - USB Mic 2"},
        {"\"Mein Preset\" wirklich löschen?", "Really delete \"Mein Preset\"?"},
        {"Der Code für \"Podcast 2\" ist in der Zwischenablage.", "The code for \"Podcast 2\" is on the clipboard."},
        {"Aktiv: Gaming Pro  (geändert)", "Active: Gaming Pro  (modified)"},
        {"Gaming Pro (geändert)", "Gaming Pro (modified)"},
        {"Aktiv: \"CABLE Output\"", "Active: \"CABLE Output\""},
        {"Bitte im Browser anmelden und bestätigen.  Code: WXYZ-1234  – prüfe, dass im Browser derselbe Code steht.",
         "Please sign in and confirm in the browser.  Code: WXYZ-1234  – check that the browser shows the same code."},
        {"Programm-Profil aktiv: discord.exe -> Gaming Pro", "Program profile active: discord.exe -> Gaming Pro"},
        {"Exportiert (MP3, 192 kbit/s): /home/a/Aufnahme_1_export.mp3",
         "Exported (MP3, 192 kbit/s): /home/a/Aufnahme_1_export.mp3"},
        {"Eingestellt:  Eingangspegel 6.0 dB  ·  Hochpass 80 Hz  ·  Rauschunterdrückung Stark  ·  Gate -45.0 dB  ·  "
         "De-Esser 6.50 kHz  ·  Kompressor 3.0:1 ab -20.0 dB  ·  Ausgang 2.0 dB  ·  Limiter -1.0 dBFS",
         "Settings:  Input level 6.0 dB  ·  High-pass 80 Hz  ·  Noise suppression Strong  ·  Gate -45.0 dB  ·  "
         "De-esser 6.50 kHz  ·  Compressor 3.0:1 from -20.0 dB  ·  Output 2.0 dB  ·  Limiter -1.0 dBFS"},
        {"•  Kurze Klick- oder Tastaturgeräusche erkannt – die Sprachaktivierung ignoriert jetzt kurze Geräusche.\n• "
         " Equalizer an dein Mikrofon angepasst: obere Mitten (1800 Hz) +2,5 dB, Präsenz (3000 Hz) −2,0 dB.",
         "•  Short clicks or keyboard noise detected – voice activation now ignores short noises.\n•  Equalizer "
         "adapted to your microphone: upper mids (1800 Hz) +2.5 dB, Presence (3000 Hz) -2.0 dB."},
        {"Erkannt: Headset- oder Bluetooth-Mikrofon – überträgt die Stimme nur bis etwa 4,5 kHz.",
         "Detected: Headset or Bluetooth microphone – carries the voice only up to about 4.5 kHz."},
        {"USB Mic\n44.1 kHz · 2 Kanäle", "USB Mic\n44.1 kHz · 2 channels"},
        {"Gerät: USB Mic\nFormat: 48000 Hz · 1 Kanal (Mono) · Treiber 24 Bit · intern 32-Bit-Float · Puffer 480 "
         "Samples",
         "Device: USB Mic\nFormat: 48000 Hz · 1 channel (mono) · driver 24 bit · internal 32-bit float · buffer 480 "
         "samples"},
        {"80 Hz, 24 dB/Okt", "80 Hz, 24 dB/oct"},
        {"50 Hz + 3 Oberwellen", "50 Hz + 3 harmonics"},
        {"Ausgeglichen · Latenz 10,7 ms", "Balanced · latency 10.7 ms"},
        {"Schwelle −45,5 dB", "Threshold -45.5 dB"},
        {"Kompressor 2,5:1 ab −20,0 dB  ·  Präsenz 1,0 dB  ·  Wärme 0,5 dB  ·  Bass 0,0 dB  ·  Hochpass 80 Hz",
         "Compressor 2.5:1 from -20.0 dB  ·  Presence 1.0 dB  ·  Warmth 0.5 dB  ·  Bass 0.0 dB  ·  High-pass 80 Hz"},
        {"vorher −45,3 dB", "before -45.3 dB"},
        {"nachher stumm", "after silent"},
        {"nachher < −60 dB", "after < -60 dB"},
        {"Varanel Pro 1.1.2  ·  JUCE v8.0.4  ·  Audio wird nur lokal auf diesem PC verarbeitet",
         "Varanel Pro 1.1.2  ·  JUCE v8.0.4  ·  Audio is processed only on this PC"},
    };
    // The German text is used as the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(tr(u8(c.german)), u8(c.english)) << c.german;
}

TEST_F(English, EveryRowTranslatesATextMadeFromIt)
{
    // Each row with its "#" filled in by numbers and its "{}" by a name: no other row may catch
    // the text first, and the numbers must come back in the places the English row gives them.
    for (const auto& pair : translationPairs())
    {
        const auto germanRow = u8(pair.german), englishRow = u8(pair.english);
        // Slots are filled with 10, 11, 12 and so on, so every number is distinct. A row "Hochpass
        // # Hz" becomes "Hochpass 10 Hz", and numbers swapped into the wrong English slot would
        // show as a mismatch.
        int next = 10;
        juce::StringArray numbers;
        juce::String german, english;
        for (auto p = germanRow.getCharPointer(); !p.isEmpty(); ++p)
        {
            if (*p == '#')
                numbers.add(juce::String(next++));
            // The number just added belongs to this "#".
            german << (*p == '#' ? numbers[numbers.size() - 1] : juce::String::charToString(*p));
        }
        // The English slots take the numbers in the English row's own order. The table test makes
        // the counts equal, so used stays inside numbers.
        int used = 0;
        for (auto p = englishRow.getCharPointer(); !p.isEmpty(); ++p)
            english << (*p == '#' ? numbers[used++] : juce::String::charToString(*p));
        // The same name fills "{}" on both sides and must pass through untranslated.
        EXPECT_EQ(tr(german.replace("{}", "Mein Name")), english.replace("{}", "Mein Name")) << pair.german;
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
    // The reference answers are computed in the plain C locale.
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
    // Leaves the process in the C locale so that later tests are not affected.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(inC[0], emSpaced + " ");   // an em space is not trimmed: the text stays as it is
    // Two blanks stay in front; the two blanks behind plus the one added give three.
    EXPECT_EQ(inC[1], "  Strong   ");
}

TEST_F(English, LongTextsComeBackWholeAndTranslated)
{
    juce::String text;
    // 2000 copies of a row, each followed by ", ".
    for (int i = 0; i < 2000; ++i)
        text << "Stark, ";
    text << "Abgebrochen.";
    const auto result = tr(text);
    // The text must come back complete, neither cut short nor left untranslated at either end.
    EXPECT_TRUE(result.startsWith("Strong, Strong, "));
    EXPECT_TRUE(result.endsWith("Strong, Cancelled."));
    // "Stark" to "Strong" adds one character and "Abgebrochen." to "Cancelled." drops two. 2000
    // copies therefore add 2000 − 2 characters.
    EXPECT_EQ(result.length(), text.length() + 2000 - 2);  // "Stark" -> "Strong", "Abgebrochen." -> "Cancelled."
}

}  // namespace
}  // namespace vrn
