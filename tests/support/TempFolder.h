#pragma once

// A fresh folder on the real disk for one test, removed with everything in it afterwards.

#include <juce_core/juce_core.h>

namespace vrn::test
{

class TempFolder
{
public:
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("varanel-test-", "", false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const juce::File& file() const { return folder; }
    juce::File operator/(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};

// Names of the files directly in a folder, hidden ones included, sorted.
inline juce::StringArray fileNames(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

}  // namespace vrn::test

namespace vrn
{
// folder / "name" for the tests' file paths.
inline juce::File operator/(const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile(name);
}
}  // namespace vrn
