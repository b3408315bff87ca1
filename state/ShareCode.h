#pragma once

// Share codes: one line of text that carries a preset, "VRN1-" followed by the Base64 form of
// a zlib stream of compact JSON ({"n", "d", "p"}: name, description and the parameters that
// differ from the defaults, without the input and smart-control keys). Message thread.

#include "state/Presets.h"

namespace vrn
{

juce::String makeShareCode(const Preset& preset);

struct ShareImport
{
    juce::String message;  // empty on success
    juce::String name;     // the new preset's display name
    juce::File file;       // and its file
};

// Decodes a pasted code and stores it as a new user preset in the folder; nothing is written
// unless the code decodes completely.
ShareImport importShareCode(const juce::String& text, const juce::File& presetsFolder);

}  // namespace vrn
