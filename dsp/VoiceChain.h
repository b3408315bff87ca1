#pragma once

// The voice chain: turns a block of mono float microphone samples into the processed voice,
// in place. Input gain, high-pass, hum filter, noise suppression, voice detector, gate,
// leveller, equaliser, de-esser, compressor, enhancer, output gain, limiter.
//
// prepare allocates and runs on any non-audio thread; setParams, process, reset and
// setNoiseProfile run on one thread (the audio thread for the live chain) and never allocate,
// lock or throw. The meters are the only part read from other threads.

#include "dsp/ChainMeters.h"
#include "dsp/ChainParams.h"
#include "dsp/Compressor.h"
#include "dsp/DeEsser.h"
#include "dsp/Enhancer.h"
#include "dsp/GainRamp.h"
#include "dsp/Gate.h"
#include "dsp/HighPassFilter.h"
#include "dsp/HumFilter.h"
#include "dsp/Leveler.h"
#include "dsp/Limiter.h"
#include "dsp/NoiseFloorTracker.h"
#include "dsp/NoiseSuppressor.h"
#include "dsp/ParametricEq.h"
#include "dsp/VoiceDetector.h"

#include <array>
#include <memory>
#include <vector>

namespace vrn
{

class VoiceChain
{
public:
    static constexpr double rampSeconds = 0.03;
    static constexpr double limiterMaxLookaheadMs = 5.0;
    static constexpr int chunkSize = 256;  // the piece each stage processes at a time, unless whole frames
    // Blocks of whole noise-suppression frames (at 48 kHz): the stages take a frame at a time,
    // and the AI engine skips its frame of buffering.
    static constexpr int frameSize = NoiseSuppressor::aiFrameSize;
    // The block the offline renderers feed: whole frames.
    static constexpr int offlineBlock = 2 * frameSize;

    // A block size that is a multiple of frameSize at 48 kHz promises whole frames: every
    // process call then brings whole frames (a call that does not costs one frame of delay).
    void prepare(double sampleRate, int blockSize);
    void setParams(const ChainParams& p);
    void process(float* samples, int count);
    void reset();
    void setNoiseProfile(const float* powerSpectrum, int bins);

    // Total delay the chain adds, in samples, for the current state.
    int latencySamples() const;

    double getSampleRate() const { return sampleRate; }
    const ChainParams& getParams() const { return params; }
    ChainMeters& meters() { return chainMeters; }
    const ChainMeters& meters() const { return chainMeters; }

    // Processes a whole recording with a fresh chain; the result has the input's length and
    // is aligned with it (the chain's delay is taken out).
    static std::vector<float> renderOffline(const ChainParams& params, const std::vector<float>& input,
                                            double sampleRate, const std::vector<float>& noiseProfile = {});
    // The same with another voice probability for the keyed gate to open at (measurements).
    static std::vector<float> renderOffline(const ChainParams& params, const std::vector<float>& input, double sampleRate,
                                            float voiceKeyThreshold);

private:
    void publishMeters(float inPeak, double inSquares, float outPeak, double outSquares, int count, int inClips);
    static std::vector<float> render(const ChainParams& params, const std::vector<float>& input, double sampleRate,
                                     const std::vector<float>& noiseProfile, float voiceKeyThreshold);
    // The gate is keyed by the network's voice probability when asked and the network runs.
    bool gateKeyedByVoice(const ChainParams& p) const;

    double sampleRate = 0.0;
    ChainParams params;
    bool firstParams = true;
    float voiceKeyThreshold = Gate::voiceKeyThreshold;
    GainRamp inputGain, outputGain;

    HighPassFilter highPass;
    HumFilter hum;
    NoiseSuppressor noise;
    VoiceDetector voice;
    NoiseFloorTracker inputFloor;  // the microphone's floor after the input gain, before any filter
    Gate gate;
    Leveler leveler;
    ParametricEq eq;
    DeEsser deEsser;
    Compressor compressor;
    Enhancer enhancer;
    Limiter limiter;

    int piece = chunkSize;  // samples each stage processes at a time: chunkSize, or frameSize
    std::array<bool, std::max(chunkSize, frameSize)> voiceFlags{};  // the voice detector's verdict per sample of a piece
    std::array<float, std::max(chunkSize, frameSize)> gainedInput{};  // a piece after the input gain, for inputFloor
    std::array<float, std::max(chunkSize, frameSize)> voiceProbabilities{};  // the network's, per sample of a piece
    ChainMeters chainMeters;
};

}  // namespace vrn
