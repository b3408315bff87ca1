#pragma once

// Where the program keeps its files: the data folder (settings file, log, Presets) and the
// user's Documents folder. Tests point both at a temporary folder.

#include <juce_core/juce_core.h>

namespace vrn
{

struct AppPaths
{
    juce::File dataFolder;
    juce::File documentsFolder;

    juce::File presetsFolder() const { return dataFolder.getChildFile("Presets"); }
    juce::File settingsFile() const { return dataFolder.getChildFile("Varanel Pro.settings"); }

    // The user's configuration folder + "Varanel Pro" (on Windows the roaming application data
    // folder), and the user's Documents folder.
    static AppPaths standard();
    // Everything inside one folder (tests, portable runs).
    static AppPaths under(const juce::File& root);
};

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config (the framework's own lookup ignores the variable).
juce::File userConfigFolder();

}  // namespace vrn
