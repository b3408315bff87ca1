#pragma once

// Gate after the noise suppressor, in one of two modes:
// - hard voice activation: a band-limited power detector with a click filter (the level must
//   stay above the threshold for minOpenMs), hold, hysteresis and a lookahead delay so that
//   word onsets survive the click filter;
// - soft expander: below the closing threshold the level is lowered by (ratio - 1) dB per dB.
// Audio thread, except prepare.

#include "dsp/Biquad.h"

#include <array>
#include <vector>

namespace vrn
{

class Gate
{
public:
    void prepare(double sampleRate);
    void setParams(const GateParams& p);
    void reset();
    float process(float x);
    void processBlock(float* samples, int count);

    float gain() const { return currentGain; }
    float levelDb() const;  // the detector's level, for the meters
    bool isOpen() const { return open; }
    int latencySamples() const { return lookaheadSamples; }

private:
    void followEnvelope(float x);
    float processSoft(float x);
    float processHard(float x, float sideChainSample);

    double sampleRate = 0.0;
    GateParams params;
    float envelope = 0.0f, currentGain = 1.0f;
    float openPower = 1.0f, closePower = 1.0f;  // the hard mode's thresholds as detector powers
    float closedGain = 0.0f;                    // the hard mode's gain when closed
    float envAttack = 0.0f, envRelease = 0.0f, gainAttack = 0.0f, gainRelease = 0.0f, powerCoeff = 0.0f;
    float power = 0.0f;
    int holdSamples = 0, holdCounter = 0, minOpenSamples = 0, aboveCount = 0;
    bool open = true;
    Biquad sideHighPass, sideLowPass;
    std::array<float, 256> sideChain{};  // the band-limited detector input, a block at a time
    std::vector<float> delay;
    size_t writeIndex = 0;
    int lookaheadSamples = 0;
};

}  // namespace vrn
