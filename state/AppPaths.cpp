/*
 * Resolves where the program keeps its files: the configuration folder from $XDG_CONFIG_HOME on
 * Linux and BSD, else the platform's application data folder, and the two AppPaths layouts built
 * on it.
 */
#include "state/AppPaths.h"

#include <cstdlib>

namespace vrn
{

juce::File userConfigFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const auto configured = juce::String::fromUTF8(std::getenv("XDG_CONFIG_HOME"));
    if (juce::File::isAbsolutePath(configured))
        return juce::File(configured);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
#else
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
#endif
}

AppPaths AppPaths::standard()
{
    return {userConfigFolder().getChildFile("Varanel Pro"),
            juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)};
}

AppPaths AppPaths::under(const juce::File& root)
{
    // Example: root /tmp/x gives /tmp/x/Varanel Pro and /tmp/x/Documents.
    return {root.getChildFile("Varanel Pro"), root.getChildFile("Documents")};
}

}  // namespace vrn
