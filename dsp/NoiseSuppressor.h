#pragma once

// Noise suppression, third stage of the chain, with two engines and four levels:
// - the AI engine runs the RNNoise recurrent network on 10 ms frames (48 kHz only) and adds a
//   speech gate that lowers or mutes pauses; 1440 samples of delay (one frame of buffering and
//   RNNoise 0.2's own two frames), or 960 when it is fed whole frames (see setWholeFrames);
// - the classic engine is a short-time Wiener filter with a tracked noise estimate, which a
//   learnt noise spectrum can seed; N samples of delay (its FFT size).
// At level 3 with the AI engine both run in series. Away from 48 kHz the classic engine stands
// in for the AI engine. prepare and learnNoiseProfile allocate; everything else runs on the
// chain's thread without allocating.

#include "dsp/Fft.h"

#include <cmath>
#include <complex>
#include <vector>

struct DenoiseState;

namespace vrn
{

class NoiseSuppressor
{
public:
    static constexpr int aiFrameSize = 480;
    // RNNoise 0.2 applies each frame's gains to the frame before it: its output lags its input
    // by two frames (version 0.1 lagged by one).
    static constexpr int networkDelayFrames = 2;

    // The network runs at 48 kHz only.
    static bool aiRate(double sampleRate) { return std::fabs(sampleRate - 48000.0) < 1.0; }

    NoiseSuppressor() = default;
    ~NoiseSuppressor();
    NoiseSuppressor(const NoiseSuppressor&) = delete;
    NoiseSuppressor& operator=(const NoiseSuppressor&) = delete;

    // With wholeFrameBlocks the promise of setWholeFrames is made at once.
    void prepare(double sampleRate, bool wholeFrameBlocks = false);
    // Promises blocks of whole 480-sample frames from the stream's start: each frame is then
    // processed as soon as it is complete, without the frame of buffering. A block that breaks
    // the promise ends it for good (until the next prepare): the delay grows back by a frame,
    // which that block starts with in silence.
    void setWholeFrames(bool on);
    bool takesWholeFrames() const { return wholeFrames; }
    void setLevel(int newLevel);
    void setEngine(int newEngine);  // resets on a change
    void reset();
    float process(float x);
    void processBlock(float* samples, int count);
    // The same, and for each sample given out the network's voice probability of the frame that
    // sample belongs to (from the same call of the network, which has already heard the newer
    // frames: the probability leads the audio it goes with). Written only while the AI engine
    // runs; at level 3 delayed with the audio through the classic stage.
    void processBlock(float* samples, int count, float* probabilities);

    // A power spectrum of binCount() values seeds the classic noise estimate; others are ignored.
    void setNoiseProfile(const float* powerSpectrum, int count);
    // Learns the noise spectrum from a recording of noise alone (at least fftSize() samples).
    void learnNoiseProfile(const float* samples, int count);

    int latencySamples() const;
    float measuredReductionDb() const { return reductionDb; }

    int getLevel() const { return level; }
    int getEngine() const { return engine; }
    bool isAiUsable() const { return aiUsable; }
    bool aiRuns() const { return engine == 1 && aiUsable; }
    int fftSize() const { return fft.size(); }
    int binCount() const { return bins; }
    float voiceProbability() const { return vadProbability; }
    float speechGateGain() const { return speechGain; }  // the AI engine's gain at the last frame's end
    const std::vector<float>& noiseEstimate() const { return noisePower; }

private:
    void applyLevelSettings();
    float processAi(float x);
    float processClassic(float x);
    void processAiBlock(float* samples, int count, float* probabilities);
    void processClassicBlock(float* samples, int count);
    void processAiFrame();
    void processAiFrames(float* samples, int count, float* probabilities);
    void delayProbabilities(float* probabilities, int count);
    void processClassicFrame();
    // |FFT(window * frame)|^2 of N samples into spectrumPower (the analysis half of a frame).
    void analyse(const float* frame);

    int level = 0;
    int engine = 0;
    double sampleRate = 0.0;
    bool aiUsable = false;
    bool wholeFrames = false;
    DenoiseState* rnnoise = nullptr;
    float reductionDb = 0.0f;

    // AI engine: frames of 480 samples, the network's input in the 16-bit range.
    // aiDry is the input frame that lines up with the network's output, aiPrevious the one after it.
    std::vector<float> aiInput, aiPrevious, aiDry, aiNetworkIn, aiNetworkOut, aiOutput;
    int framePos = 0;
    float dryMix = 0.0f, pauseGain = 1.0f, speechGain = 1.0f, vadProbability = 0.0f;
    float outputProbability = 0.0f;           // the probability of the frame aiOutput holds
    std::vector<float> probabilityDelay;      // the classic stage's delay, for level 3
    size_t probabilityDelayPosition = 0;
    int hangover = 0;

    // Classic engine.
    RealFft fft;
    int hop = 1, bins = 1;
    std::vector<float> window, inputFrame, accumulator, outputHop;
    int hopPosition = 0;  // samples of the current hop taken in, and as many given out
    std::vector<float> timeScratch;                // a windowed frame, N samples
    std::vector<std::complex<float>> spectrum;     // bins 0 .. N/2
    std::vector<float> spectrumPower, smoothedPower, noisePower, cleanPower, gain, unsmoothedGain;
    bool noiseInitialised = false;
    float noiseRise = 1.0f, gainFloor = 1.0f, overSubtraction = 1.0f;
};

}  // namespace vrn
