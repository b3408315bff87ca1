#pragma once

// The chain parameters of the command-line tools: a preset chosen by name (--preset), a
// parameter file (--params) read over it, and the preset list (--list-presets). Messages are
// English: the tools select English for the translation table at start, and the libraries'
// German texts go through it.

#include "dsp/ParamJson.h"

#include <optional>

namespace vrn
{

// Reads a parameter JSON file over base into out. Returns an empty text on success, else a
// one-line message that names the file; out is then unchanged.
juce::String loadParamsFile(const juce::File& file, ChainParams& out, const ChainParams& base = standardParams());

// The record the live chain runs for the standard parameters, or the named preset's (a factory
// identifier or display name, or a user preset's name from the user's Presets folder), with
// the parameter file read over them: the smart-control positions they hold are applied, as
// the program does before every record it hands to the engine.
juce::String loadToolParams(const std::optional<juce::String>& preset, const std::optional<juce::File>& paramsFile,
                            ChainParams& out);

// One line per preset: factory presets with their identifiers, then the user's presets.
juce::String presetListing();

}  // namespace vrn
