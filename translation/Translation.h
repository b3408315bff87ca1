#pragma once

// The interface's only translation entry point. Every text is written in German where it is
// used; tr gives its English form while English is active, built from the pair table: exact
// rows, rows with "{}" for a free part taken over as it is (a path, a name), rows with "#" for
// the numbers of a text, known prefixes ("Fehler: "), a trailing full stop, surrounding
// blanks, lines, bullet items and the separators "  ·  ", " · " and ", ".
// A text nothing matches comes back in German.
//
// Threads: tr on the message thread only; the language flag may be read from anywhere.

#include <juce_core/juce_core.h>

namespace vrn
{

juce::String tr(const juce::String& text);
// For German literals in the source, which are UTF-8.
inline juce::String tr(const char* utf8Text) { return tr(juce::String::fromUTF8(utf8Text)); }

// A German literal of the source (UTF-8) as a text, untranslated: for texts that are translated
// where they are drawn.
inline juce::String german(const char* utf8Text)
{
    return juce::String::fromUTF8(utf8Text);
}

// "en" selects English; every other code, "de" and the empty text included, German.
void setLanguage(const juce::String& code);
bool isEnglish();

struct TranslationPair
{
    const char* german;   // UTF-8
    const char* english;  // UTF-8
};

// The program's pair table (no German text occurs twice).
const std::vector<TranslationPair>& translationPairs();

}  // namespace vrn
