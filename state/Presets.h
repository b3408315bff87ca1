#pragma once

// Presets: the twelve factory presets built into the program and the user's own preset files
// (*.vrnpreset in the Presets folder). The preset file format is shared with backups, share
// codes and the cloud. Message thread.

#include "dsp/ChainParams.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vrn
{

struct Preset
{
    juce::String name;
    juce::String description;  // German; translated when shown
    bool isFactory = false;
    juce::File file;
    ChainParams params;
};

struct FactoryPreset
{
    juce::String identifier;
    juce::String name;
    juce::String description;
    ChainParams params;
};

inline constexpr const char* presetFormat = "VaranelPro-Preset";
inline constexpr const char* presetExtension = ".vrnpreset";

// The catalogue, built once on first use, in catalogue order.
const std::vector<FactoryPreset>& getFactoryPresets();
// True when the name equals a factory preset's display name, ignoring case.
bool isFactoryName(const juce::String& name);

// The preset file's object: "format", "version", "name", "description", "params".
juce::var presetObject(const juce::String& name, const juce::String& description, const ChainParams& params);
bool writePresetFile(const juce::File& target, const juce::var& object);

// The file a display name is saved under: its legal file name + ".vrnpreset" directly in the
// folder. Leading dots and blanks are dropped (the file would be hidden) and a name that leaves
// nothing becomes "Preset", so every name lands visibly inside the folder. The file name is cut
// to 200 bytes of UTF-8 (between characters), leaving room for the temporary file's longer
// name; the display name inside the file stays complete.
juce::File presetFileFor(const juce::File& folder, const juce::String& name);

// Factory presets first, then every preset file directly in the folder that parses (a file
// without a name is listed under its file name).
std::vector<Preset> listPresets(const juce::File& folder);

// A factory identifier or display name, or a user preset's name (all ignoring case).
bool findPreset(const juce::File& folder, const juce::String& nameOrIdentifier, Preset& out);

juce::String exportPreset(const Preset& preset, const juce::File& target);
juce::String importPreset(const juce::File& folder, const juce::File& source);
bool deletePreset(const Preset& preset);

// Reads a parsed preset object's parameters ("params" missing: defaults). Empty text on success.
juce::String readPresetParams(const juce::var& object, ChainParams& out);

}  // namespace vrn
