#pragma once

// What AppState does to the data folder before it reads the settings: a damaged settings file
// is moved aside instead of being replaced by defaults, and temporary files that a crash in
// the middle of a save left behind are removed. Message thread, at start.

#include "state/AppPaths.h"

namespace vrn
{

// A settings file that exists, is not empty and does not load as a property file is renamed
// to "Varanel Pro.settings.damaged-" + date and time in the same folder and logged. Returns
// the German notice for the window that names the new file; empty when there was nothing to
// move aside (or moving failed, which is logged).
juce::String setAsideDamagedSettings(const juce::File& settingsFile);

// Removes the temporaries of our own saves: the settings file's in the data folder (the
// framework writes those without a leading dot) and the hidden ones of preset files in the
// Presets folder. Nothing else is touched. Returns how many were removed.
int removeLeftoverTemporaries(const AppPaths& paths);

}  // namespace vrn
