/*
 * Reads the screenshot folder out of the raw command-line text by plain substring search, so only
 * the first "--screenshots=" counts.
 */
#include "app/CommandLine.h"

namespace vrn
{

std::optional<juce::File> CommandLine::screenshotFolder(const juce::File& workingFolder) const
{
    const juce::String option = "--screenshots=";
    const int start = text.indexOf(option);
    if (start < 0)
        return std::nullopt;
    auto value = text.substring(start + option.length());
    // For example, --screenshots="/tmp/my shots" --lang=en gives "/tmp/my shots" here, and then
    // /tmp/my shots once the quotes are removed.
    if (const int end = value.indexOf(" --"); end >= 0)
        value = value.substring(0, end);
    value = value.trim();
    if (value.startsWithChar('"'))
        value = value.substring(1);
    if (value.endsWithChar('"'))
        value = value.dropLastCharacters(1);
    value = value.trim();
    if (value.isEmpty())
        return std::nullopt;
    return juce::File::isAbsolutePath(value) ? juce::File(value) : workingFolder.getChildFile(value);
}

}  // namespace vrn
