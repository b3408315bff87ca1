#include "state/TextFile.h"

namespace vrn
{

bool writeTextFileAtomically(const juce::File& target, const juce::String& text)
{
    const auto crlf = text.replace("\r\n", "\n").replace("\n", "\r\n");
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk())
            return false;
        if (!out.writeText(crlf, false, false, nullptr))
            return false;
        out.flush();  // also syncs the file to disk before it replaces the target
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

juce::String multiLineJson(const juce::var& value)
{
    return juce::JSON::toString(value, juce::JSON::FormatOptions{}.withSpacing(juce::JSON::Spacing::multiLine)
                                           .withMaxDecimalPlaces(15));
}

juce::String oneLineJson(const juce::var& value)
{
    return juce::JSON::toString(value, juce::JSON::FormatOptions{}.withSpacing(juce::JSON::Spacing::singleLine)
                                           .withMaxDecimalPlaces(15));
}

}  // namespace vrn
