#pragma once

// Starting with the desktop session: an XDG autostart entry, "varanel-pro.desktop" in the
// user's autostart folder, that runs this very executable with "--minimized".

#include <juce_core/juce_core.h>

namespace vrn::autostart
{

// $XDG_CONFIG_HOME/autostart/varanel-pro.desktop (~/.config when the variable is not set).
juce::File entryFile();

// The running executable's real path (/proc/self/exe): right also when started through PATH,
// a relative path or a symbolic link.
juce::File runningExecutable();

// The entry's Exec value: the path in double quotes (with ", `, $ and \ escaped inside them, then
// every backslash doubled as the file's own escaping asks, and % written %%), then " --minimized".
juce::String execValue(const juce::File& executable);

// Writes or removes the entry. False when the file could not be written or removed, or the path
// cannot be written in an entry (a line break in it).
bool setEnabled(bool on, const juce::File& executable = runningExecutable(), const juce::File& entry = entryFile());

// The entry exists and is not switched off by the desktop (Hidden=true,
// X-GNOME-Autostart-enabled=false).
bool isEnabled(const juce::File& entry = entryFile());

}  // namespace vrn::autostart
