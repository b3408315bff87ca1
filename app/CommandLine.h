#pragma once

// The program's command line: options are found anywhere in the whole line, in any order.

#include <juce_core/juce_core.h>

#include <optional>

namespace vrn
{

struct CommandLine
{
    juce::String text;

    bool has(const char* option) const { return text.contains(option); }
    bool minimized() const { return has("--minimized"); }
    bool updated() const { return has("--updated"); }
    bool updateFailed() const { return has("--update-failed"); }
    bool screenshots() const { return has("--screenshots="); }
    bool darkTheme() const { return has("--theme=dark"); }
    bool english() const { return has("--lang=en"); }

    // The folder after "--screenshots=", up to the next " --" or the end. The framework quotes an
    // argument with a blank in it, and a Windows-style value may carry its own quotes: both are
    // taken off. A relative folder is taken from the working folder. Empty when no folder is named.
    std::optional<juce::File> screenshotFolder(const juce::File& workingFolder) const;
};

}  // namespace vrn
