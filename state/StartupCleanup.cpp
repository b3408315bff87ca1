/*
 * Runs two startup checks on stored files. One moves a settings file that the framework's XML
 * reader rejects to a time-stamped name beside it and returns a notice for the user. The other
 * deletes leftover temporary files from interrupted atomic writes in the data folder and the
 * presets folder, and counts how many it deleted.
 */
#include "state/StartupCleanup.h"

#include "state/Presets.h"
#include "state/TextFile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vrn
{

juce::String setAsideDamagedSettings(const juce::File& settingsFile)
{
    // A missing or empty file is not treated as damaged; an empty text means nothing was moved.
    if (!settingsFile.existsAsFile() || settingsFile.getSize() == 0)
        return {};
    {
        // The framework's own reader decides, so that exactly the files it would drop are kept.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        if (juce::PropertiesFile(settingsFile, options).isValidFile())
            return {};
    }

    const auto stamp = juce::Time::getCurrentTime().formatted("%Y%m%d-%H%M%S");
    // The time stamp plus getNonexistentChildFile keep an earlier set-aside copy from being
    // overwritten.
    const auto aside = settingsFile.getParentDirectory().getNonexistentChildFile(
        settingsFile.getFileName() + ".damaged-" + stamp, {}, false);
    // If the move fails, the failure is only logged and an empty text is returned, so no notice is
    // shown.
    if (!settingsFile.moveFileTo(aside))
    {
        juce::Logger::writeToLog(juce::String::fromUTF8("Einstellungen beschädigt und nicht verschiebbar: ")
                                 + settingsFile.getFullPathName());
        return {};
    }
    syncFolder(aside.getParentDirectory());
    const auto notice = juce::String::fromUTF8("Die Einstellungen waren beschädigt und wurden unter ")
                        + aside.getFullPathName() + " gesichert.";
    juce::Logger::writeToLog(notice);
    return notice;
}

int removeLeftoverTemporaries(const AppPaths& paths)
{
    const auto settings = paths.settingsFile();
    struct Kind
    {
        juce::File folder;
        juce::String stem, extension;
        bool hidden;
    };
    // Settings temporaries are visible and built from the settings file's stem. Preset temporaries
    // are hidden and may have any stem.
    const Kind kinds[] = {
        {paths.dataFolder, settings.getFileNameWithoutExtension(), settings.getFileExtension(), false},
        {paths.presetsFolder(), {}, presetExtension, true},
    };
    int removed = 0;
    for (const auto& kind : kinds)
        for (const auto& file : kind.folder.findChildFiles(juce::File::findFiles, false, "*" + kind.extension))
            if (isTemporaryName(file.getFileName(), kind.stem, kind.extension, kind.hidden) && file.deleteFile())
            {
                juce::Logger::writeToLog(juce::String::fromUTF8("Übrig gebliebene temporäre Datei entfernt: ")
                                         + file.getFullPathName());
                ++removed;
            }
    return removed;
}

}  // namespace vrn
