#pragma once

// Reading the --params file of the command-line tools.

#include "dsp/ParamJson.h"

namespace vrn
{

// Reads a parameter JSON file over the standard parameters into out. Returns an empty text on
// success, else a one-line message that names the file; out is then unchanged.
juce::String loadParamsFile(const juce::File& file, ChainParams& out);

}  // namespace vrn
