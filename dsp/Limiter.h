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

    float gain() const { return now.gain; }
    int clipCount() const { return now.clips; }
    int lookahead() const { return lookaheadSamples; }
    int latencySamples() const { return enabled ? lookaheadSamples - 1 : 0; }

private:
    // Everything that changes from sample to sample, apart from the rings. A block works on a
    // copy of it, which the compiler can keep in registers (the samples could alias the
    // members).
    struct Running
    {
        size_t index = 0;
        double sum = 1.0;
        float gain = 1.0f;
        int clips = 0;
        size_t queueFront = 0, queueCount = 0;
        long long position = 0;
    };

    inline float windowMinimum(Running& r, float need);
    inline float step(Running& r, float x);

    double sampleRate = 0.0;
    bool enabled = true;
    float ceiling = 1.0f, releaseCoeff = 0.0f;
    int capacity = 1, lookaheadSamples = 1;
    size_t ringSize = 2;
    Running now;
    std::vector<float> delay, minima;

    // Monotonic queue of (sample number, required gain) with rising gains; the front is the
    // window's minimum. Stored in a ring of ringSize entries (the window never holds more).
    struct Entry
    {
        long long position;
        float need;
    };
    std::vector<Entry> queue;
};

}  // namespace vrn
