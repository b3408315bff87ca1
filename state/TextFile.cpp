#include "state/TextFile.h"

#if !JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace vrn
{

bool writeTextFileAtomically(const juce::File& target, const juce::String& text, bool crlf)
{
    const auto lf = text.replace("\r\n", "\n");
    const auto content = crlf ? lf.replace("\n", "\r\n") : lf;
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk())
            return false;
        if (!out.writeText(content, false, false, nullptr))
            return false;
        out.flush();  // also syncs the file to disk before it replaces the target
        if (out.getStatus().failed())
            return false;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return false;
    syncFolder(target.getParentDirectory());  // the file is in place either way; this makes the rename durable
    return true;
}

bool syncFolder(const juce::File& folder)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(folder);
    return true;  // NTFS commits renames through its journal
#else
    const int descriptor = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
#endif
}

bool isTemporaryName(const juce::String& fileName, const juce::String& stem, const juce::String& extension,
                     bool hidden)
{
    if (fileName.startsWithChar('.') != hidden || !fileName.endsWith(extension))
        return false;
    const auto base = fileName.substring(hidden ? 1 : 0, fileName.length() - extension.length());
    const int marker = base.lastIndexOf("_temp");
    if (marker <= 0 || (stem.isNotEmpty() && base.substring(0, marker) != stem))
        return false;
    // The random part, then the counter of File::getNonexistentChildFile: appended directly, or
    // after "_" when the random part ends in a digit.
    const auto tail = base.substring(marker + 5);
    const auto random = tail.upToFirstOccurrenceOf("_", false, false);
    const auto counter = tail.fromFirstOccurrenceOf("_", false, false);
    return random.isNotEmpty() && random.containsOnly("0123456789abcdef") && counter.containsOnly("0123456789")
           && tail.containsChar('_') == counter.isNotEmpty();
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
