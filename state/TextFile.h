#pragma once

// Text files the program writes for the user or for itself: UTF-8 without byte-order mark,
// CR LF line ends, written to a hidden temporary file beside the target that then replaces
// it, so that a crash or a full disk never leaves a half-written file in place.

#include <juce_core/juce_core.h>

namespace vrn
{

// Returns false when the text could not be written completely; the target is then unchanged.
bool writeTextFileAtomically(const juce::File& target, const juce::String& text);

// Multi-line JSON in the framework's layout, numbers with up to 15 decimal places.
juce::String multiLineJson(const juce::var& value);

// One-line JSON, numbers with up to 15 decimal places.
juce::String oneLineJson(const juce::var& value);

}  // namespace vrn
