#pragma once

// Starting the desktop's own programs: a folder or web address opened with xdg-open, the sound
// settings. Programs are started directly with their arguments (never through a shell, so a
// name with quotes or "$(…)" in it stays a name), in a session of their own with no terminal,
// and reaped when they end (no zombie processes are left behind).
//
// Threads: message thread (starting takes a fork and returns at once).

#include <juce_core/juce_core.h>

namespace vrn
{

// Starts the program (looked up on PATH) with the arguments; false when it could not start.
bool launchDetached(const juce::StringArray& arguments);

// Opens a folder, file or web address in the desktop's program for it.
bool openWithDesktop(const juce::String& pathOrUrl);

// Whether a program of that name is on PATH.
bool isProgramInstalled(const juce::String& name);

// The desktop's sound settings on their input devices (pavucontrol); false when they are not
// installed, and then nothing happens.
bool openSoundSettings();
bool soundSettingsInstalled();

}  // namespace vrn
