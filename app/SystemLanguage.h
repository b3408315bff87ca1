#pragma once

// The language of the interface at the first start: the user's locale as the environment gives
// it. Read from the variables themselves, never through setlocale, which would switch the whole
// process (and its number formatting) to the user's locale while audio threads run.

#include <juce_core/juce_core.h>

#include <functional>

namespace vrn
{

// "de" when the user's language is German, otherwise "en". The locale is the first non-empty of
// LC_ALL, LC_MESSAGES and LANG; a non-empty LANGUAGE list wins unless that locale is C or POSIX.
juce::String systemLanguage(const std::function<juce::String(const char*)>& environment);
juce::String systemLanguage();

}  // namespace vrn
