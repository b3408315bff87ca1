#pragma once

// Text files the program writes for the user or for itself: UTF-8 without byte-order mark,
// CR LF line ends, written to a hidden temporary file beside the target that then replaces
// it, so that a crash or a full disk never leaves a half-written file in place.

#include <juce_core/juce_core.h>

namespace vrn
{

// Returns false when the text could not be written completely; the target is then unchanged.
// After the replacement the folder is synced too, so the new name survives a power cut.
// Formats of other programs that read only line feeds (desktop entries) pass crlf = false.
bool writeTextFileAtomically(const juce::File& target, const juce::String& text, bool crlf = true);

// Flushes a folder's entries (a rename inside it) to disk. Best effort: false when the folder
// cannot be opened or the file system refuses.
bool syncFolder(const juce::File& folder);

// True for a name that juce::TemporaryFile gives the temporary of a target "stem" + extension
// in the same folder: stem + "_temp" + a random number in lower-case hexadecimal (followed by
// a counter when that name was taken) + extension, with a dot in front for a hidden one. An
// empty stem stands for any stem.
bool isTemporaryName(const juce::String& fileName, const juce::String& stem, const juce::String& extension,
                     bool hidden);

// Multi-line JSON in the framework's layout, numbers with up to 15 decimal places.
juce::String multiLineJson(const juce::var& value);

// One-line JSON, numbers with up to 15 decimal places.
juce::String oneLineJson(const juce::var& value);

}  // namespace vrn
