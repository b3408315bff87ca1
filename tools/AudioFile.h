#pragma once

// WAV reading and writing for the command-line tools.

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vrn
{

struct MonoAudio
{
    std::vector<float> samples;
    double sampleRate = 0.0;
    // Set by readMonoWav when the file holds less audio than its header announces, e.g.
    // "file is cut short: 5.59 of 11.17 s"; samples then hold what is there.
    juce::String warning;
};

// Reads a WAV file of any rate and channel count; several channels are averaged. A file cut
// short is read as far as it goes (with a warning); a file without a single sample is an error.
// Returns an empty text on success, else a message.
juce::String readMonoWav(const juce::File& file, MonoAudio& out);

// Writes a mono 24-bit WAV through a hidden temporary file beside the target that replaces it
// at the end, so that a failed write never leaves a partial file or harms an existing one.
// Returns an empty text on success, else a message.
juce::String writeMonoWav24(const juce::File& file, const MonoAudio& audio);

// True when both names lead to one file: the same path written differently, a symbolic link
// or a hard link. False when either does not exist.
bool isSameFile(const juce::File& a, const juce::File& b);

}  // namespace vrn
