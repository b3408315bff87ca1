#pragma once

// A fresh folder on the real disk for one test, removed with everything in it afterwards.
// mkdtemp makes the name and the folder in one step, so test processes running side by
// side never share (and then delete) each other's folder.

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <stdlib.h>

namespace vrn::test
{

class TempFolder
{
public:
    TempFolder()
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("varanel-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        juce::File::getSpecialLocation(juce::File::tempDirectory).createDirectory();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        folder = juce::File(pattern);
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
