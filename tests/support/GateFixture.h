#pragma once

// The voice gate's fixture set: single words spoken by espeak-ng in German and English, each
// after at least 250 ms of silence, in noise (pink, or a fan's rumble) at a chosen SNR, with
// keyboard and mouth clicks alone in longer pauses. What a gate does to it is measured as the
// loss of each word's first 10 ms against the same chain without the gate, and as the number of
// clicks that open it. Shared by the gate's test and bench/gate_fixture.

#include "dsp/ChainParams.h"

#include <vector>

namespace vrn::test
{

enum class FixtureNoise
{
    pink,
    fan,
};

struct GateFixture
{
    double sampleRate = 48000.0;
    std::vector<float> audio;         // words, clicks and noise, at 48 kHz
    std::vector<size_t> wordOnsets;   // where each word's first sound is
    std::vector<size_t> clickStarts;  // where each click is
};

// wordsPerLanguage words of each language (up to 47), clicksEach keyboard and mouth clicks
// each. Empty audio when espeak-ng is not installed.
GateFixture makeGateFixture(FixtureNoise noise, double snrDb, int wordsPerLanguage = 47, int clicksEach = 60);

struct GateMeasurement
{
    double medianOnsetLossDb = 0.0;  // over the words, first 10 ms against the chain without the gate
    int wordsLosingMoreThan3Db = 0;
    int clickOpenings = 0;           // clicks after which anything came through
};

// Renders the fixture through the chain with these settings, and with its gate switched off
// for the reference.
GateMeasurement measureGate(const GateFixture& fixture, const ChainParams& params);
// The same with the keyed gate opening above another voice probability.
GateMeasurement measureGateKeyedAt(const GateFixture& fixture, const ChainParams& params, float voiceKeyThreshold);

}  // namespace vrn::test
