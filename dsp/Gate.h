#pragma once

// Gate after the noise suppressor, in one of two modes:
// - hard voice activation: a band-limited power detector with a click filter (the level must
//   stay above the threshold for minOpenMs), hold, hysteresis and a lookahead delay so that
//   word onsets survive the click filter;
// - soft expander: below the closing threshold the level is lowered by (ratio - 1) dB per dB.
// Voice keying (hard mode, with the AI engine's voice probabilities): the gate opens only where
// the level is above the threshold and the network hears a voice; the probability already tells
// a click from a word, so the click filter's wait and the lookahead that made up for it are
// dropped.
// Audio thread, except prepare.

#include "dsp/Biquad.h"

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
    // With voice keying on, probabilities holds each sample's voice probability (null: none,
    // the gate then opens on the level alone).
    void processBlock(float* samples, int count, const float* probabilities);

    // The probability above which a frame counts as voice (another for measurements).
    static constexpr float voiceKeyThreshold = 0.9f;  // chosen on the fixture set (bench/gate_fixture)
    void setVoiceKeyed(bool keyed, float threshold = voiceKeyThreshold);
    bool isVoiceKeyed() const { return voiceKeyed; }

    float gain() const { return now.gain; }
    float levelDb() const;  // the detector's level, for the meters
    bool isOpen() const { return now.open; }
    int latencySamples() const { return lookaheadSamples; }

private:
    // Everything that changes from sample to sample, apart from the delay line. A block works
    // on a copy of it, which the compiler can keep in registers (the samples could alias the
    // members).
    struct Running
    {
        float envelope = 0.0f, gain = 1.0f, power = 0.0f;
        int holdCounter = 0, aboveCount = 0;
        bool open = true;
        size_t writeIndex = 0;
    };

    inline void followEnvelope(Running& r, float x) const;
    inline float processSoft(Running& r, float x) const;
    inline float processHard(Running& r, float x, float sideChainSample, float voiceProbability);
    void applyTiming();

    double sampleRate = 0.0;
    GateParams params;
    Running now;
    float openPower = 1.0f, closePower = 1.0f;  // the hard mode's thresholds as detector powers
    float closedGain = 0.0f;                    // the hard mode's gain when closed
    float envAttack = 0.0f, envRelease = 0.0f, gainAttack = 0.0f, gainRelease = 0.0f, powerCoeff = 0.0f;
    int holdSamples = 0, minOpenSamples = 0;
    bool voiceKeyed = false;
    float keyThreshold = voiceKeyThreshold;
    float probabilityToOpen = -1.0f;  // the voice probability a sample needs to open the gate
    Biquad sideHighPass, sideLowPass;
    static constexpr int sideChainPiece = 256;  // samples between flushes of the side chain's states
    std::vector<float> delay;
    int lookaheadSamples = 0;
};

}  // namespace vrn
