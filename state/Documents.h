#pragma once

// The two documents AppState keeps in the settings file: the state document (current
// parameters, preset name and mark) and one profile per microphone (the same plus the
// microphone's noise data), each as one-line JSON.

#include "dsp/ChainParams.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vrn
{

struct SoundState
{
    ChainParams params;
    juce::String presetName;
    bool modified = false;
};

struct MicProfile
{
    juce::String mic;
    SoundState sound;
    float noiseFloor = 0.0f;
    double noiseRate = 0.0;
    std::vector<float> noiseProfile;
};

// The "params" field of every stored document: a value that is not an object (or is missing)
// gives standardParams(); known keys must hold numbers (true and false count as 1 and 0),
// unknown keys are ignored. Returns an empty text on success, else a message; out is then
// unchanged.
juce::String readParamsValue(const juce::var& value, ChainParams& out);

juce::String stateDocumentText(const SoundState& state);
// False (and out unchanged) when the text is not a JSON object or its parameters are unusable.
bool readStateDocument(const juce::String& text, SoundState& out);

// "profile_" + the lower-case hexadecimal form of h = h * 101 + c over the name's code points.
std::uint64_t deviceNameHash(const juce::String& name);
juce::String profileKey(const juce::String& deviceName);

juce::String profileText(const MicProfile& profile);
bool readProfile(const juce::String& text, MicProfile& out);

// Noise spectra as numbers joined by ","; each value is written with the fewest digits that
// read back to the same float, so quiet spectra survive.
juce::String noiseProfileText(const std::vector<float>& values);
std::vector<float> parseNoiseProfile(const juce::String& text);

}  // namespace vrn
