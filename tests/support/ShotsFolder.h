#pragma once

// The folder beside the test program where pictures for people to look at are left (the build
// folder's tests/NAME), wherever the program is started from.

#include <juce_core/juce_core.h>

namespace vrn::test
{

inline juce::File shotsFolder(const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(name);
    folder.createDirectory();
    return folder;
}

}  // namespace vrn::test
