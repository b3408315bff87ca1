#pragma once

// Lookahead limiter, the last stage. Every sample's required gain (ceiling / |x| above the
// ceiling) is known L samples before the sample leaves the delay line; the gain applied is
// the average of the last L window minima, which can never exceed any of them, so the output
// stays at or below the ceiling. A hard clip catches only rounding residue (clipCount).
//
// The window minimum comes from a monotonic queue (constant amortised time per sample) and
// equals the minimum of a plain scan over the same L entries. Audio thread, except prepare.

#include "dsp/ChainParams.h"

#include <vector>

namespace vrn
{

class Limiter
{
public:
    void prepare(double sampleRate, double maxLookaheadMs);
    void setParams(const LimiterParams& p);
    void reset();
    float process(float x);
    void processBlock(float* samples, int count);

    float gain() const { return currentGain; }
    int clipCount() const { return clips; }
    int lookahead() const { return lookaheadSamples; }
    int latencySamples() const { return enabled ? lookaheadSamples - 1 : 0; }

private:
    // Ring position `steps` behind the newest sample (steps < ringSize).
    size_t back(size_t steps) const { return index >= steps ? index - steps : index + ringSize - steps; }
    size_t next(size_t i) const { return i + 1 == ringSize ? 0 : i + 1; }
    float windowMinimum(float need);

    double sampleRate = 0.0;
    bool enabled = true;
    float ceiling = 1.0f, releaseCoeff = 0.0f, currentGain = 1.0f;
    int capacity = 1, lookaheadSamples = 1, clips = 0;
    size_t ringSize = 2, index = 0;
    std::vector<float> delay, minima;
    double sum = 1.0;

    // Monotonic queue of (sample number, required gain) with rising gains; the front is the
    // window's minimum. Stored in a ring of ringSize entries (the window never holds more).
    struct Entry
    {
        long long position;
        float need;
    };
    std::vector<Entry> queue;
    size_t queueFront = 0, queueCount = 0;
    long long position = 0;
};

}  // namespace vrn
