#pragma once

// The parameter JSON: an object with one number per parameter key. Missing keys keep the
// base record's values, unknown keys are ignored, and the result is clamped.

#include "dsp/ChainParams.h"

#include <juce_core/juce_core.h>

namespace vrn
{

// Every key of the table with its value (booleans as 0 and 1), keys in ascending byte order.
juce::var paramsToJson(const ChainParams& params);

// Reads a parsed JSON value over base into out. Returns an empty text on success, or a
// message when the value is not an object or a known key holds something other than a
// number (true and false count as 1 and 0); out is then left unchanged.
juce::String paramsFromJson(const juce::var& json, const ChainParams& base, ChainParams& out);

// As above, from JSON text; a syntax error is reported with its position.
juce::String paramsFromJsonText(const juce::String& text, const ChainParams& base, ChainParams& out);

}  // namespace vrn
