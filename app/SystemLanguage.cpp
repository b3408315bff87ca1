/*
 * Works out the interface language from the environment alone, through a lookup passed in so that
 * any environment can be fed in; the form without arguments reads the process's own variables.
 */
#include "app/SystemLanguage.h"

#include <cstdlib>

namespace vrn
{

juce::String systemLanguage(const std::function<juce::String(const char*)>& environment)
{
    juce::String locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (locale = environment(name); locale.isNotEmpty())
            break;
    const auto list = environment("LANGUAGE");
    const bool plainLocale = locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C.");
    // Only the first LANGUAGE entry counts: "fr:de" gives "fr", hence "en". With no locale at all
    // or a C locale such as "C.UTF-8", LANGUAGE is ignored.
    if (list.isNotEmpty() && !plainLocale)
        locale = list.upToFirstOccurrenceOf(":", false, false);
    const auto language = locale.upToFirstOccurrenceOf("_", false, false)
                              .upToFirstOccurrenceOf(".", false, false)
                              .upToFirstOccurrenceOf("@", false, false)
                              .toLowerCase();
    return language.startsWith("de") ? "de" : "en";
}

juce::String systemLanguage()
{
    return systemLanguage([](const char* name) { return juce::String::fromUTF8(std::getenv(name)); });
}

}  // namespace vrn
