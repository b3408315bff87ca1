#pragma once

// Renders a WAV file through the voice chain piece by piece: read, convert the rate, process,
// write, with memory that stays the same whatever the file's length. The output is the chain's
// result aligned with the input (its delay taken out) and as long as the input, identical to
// rendering the whole recording at once; it is written to a hidden file beside the target that
// replaces the target at the end, so a failed render leaves nothing behind.

#include "dsp/ChainParams.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace vrn
{

struct Levels
{
    double peakDb = -200.0, rmsDb = -200.0;
};

struct RenderReport
{
    double inputRate = 0.0, outputRate = 0.0;
    double seconds = 0.0;  // duration of the recording
    int latencySamples = 0;
    Levels input, output;  // the input after the rate conversion
    juce::String warning;  // e.g. a file cut short
};

struct RenderError
{
    enum class Kind
    {
        None,
        BadInput,     // the input cannot be read
        WriteFailed,  // the output cannot be written
    };
    Kind kind = Kind::None;
    juce::String message;
};

// progress receives the share done, 0 … 1, now and then.
RenderError renderFile(const juce::File& input, const juce::File& output, const ChainParams& params,
                       std::optional<double> rate, RenderReport& report,
                       const std::function<void(double)>& progress = {});

}  // namespace vrn
