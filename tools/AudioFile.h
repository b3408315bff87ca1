#pragma once

// WAV reading and writing and offline resampling for the command-line tools.

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vrn
{

struct MonoAudio
{
    std::vector<float> samples;
    double sampleRate = 0.0;
};

// Reads a WAV file of any rate and channel count; several channels are averaged.
// Returns an empty text on success, else a message.
juce::String readMonoWav(const juce::File& file, MonoAudio& out);

// Writes a mono 24-bit WAV through a temporary file beside the target, so that a failed
// write never leaves a partial file. Returns an empty text on success, else a message.
juce::String writeMonoWav24(const juce::File& file, const MonoAudio& audio);

// Windowed-sinc resampling of a whole recording to a new rate, keeping its duration and timing.
std::vector<float> resample(const std::vector<float>& input, double fromRate, double toRate);

}  // namespace vrn
