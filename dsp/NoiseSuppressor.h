#pragma once

// Noise suppression stage. Not built yet: it passes the signal through unchanged and adds
// no delay, so the chain's latency and alignment stay exact.

#include "dsp/ChainParams.h"

namespace vrn
{

class NoiseSuppressor
{
public:
    void prepare(double) {}
    void setLevel(int newLevel) { level = newLevel; }
    void setEngine(int newEngine) { engine = newEngine; }
    int getLevel() const { return level; }
    int getEngine() const { return engine; }
    void reset() {}
    float process(float x) { return x; }
    void setNoiseProfile(const float*, int) {}
    void learnNoiseProfile(const float*, int) {}
    int latencySamples() const { return 0; }
    float measuredReductionDb() const { return 0.0f; }

private:
    int level = 0;
    int engine = 0;
};

}  // namespace vrn
