#pragma once

// Backups: one JSON file ("format" "VaranelPro-Backup") with every setting and every user
// preset, to move the whole configuration to another computer. Message thread.

#include <juce_data_structures/juce_data_structures.h>

namespace vrn
{

inline constexpr const char* backupFormat = "VaranelPro-Backup";

juce::String createBackup(juce::PropertiesFile& settings, const juce::File& presetsFolder,
                          const juce::File& target);

// Writes the backup's settings and presets. The settings are saved at once and the presets
// only after that; when saving fails, the settings in memory are put back as they were, no
// preset is written and "Wiederherstellung fehlgeschlagen." is returned. A "serverUrl" other
// than the current one is taken over only when the user agreed (it moves the sign-in to another
// server); otherwise it is skipped and logged.
juce::String restoreBackup(juce::PropertiesFile& settings, const juce::File& presetsFolder, const juce::File& source,
                           bool takeServerUrl = false);

// The backup's "serverUrl" when it names another server than the settings do (the restore asks
// the user first); empty otherwise, also for a file that is no backup.
juce::String differingServerUrl(const juce::PropertiesFile& settings, const juce::File& source);

}  // namespace vrn
