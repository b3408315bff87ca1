#pragma once

// Slow automatic level control after the gate: while voice is present, the gain moves toward
// targetDb minus the smoothed power (rising 3 dB/s, falling 6 dB/s, never beyond +-maxGainDb);
// during pauses it holds. Audio thread, except prepare.

#include "dsp/ChainParams.h"

namespace vrn
{

class Leveler
{
public:
    void prepare(double sampleRate);
    void setParams(const LevelerParams& p) { params = p; }
    void reset();
    float process(float x, bool voice);
    void processBlock(float* samples, const bool* voice, int count);
    float gainDb() const { return currentGainDb; }

private:
    LevelerParams params;
    float power = 0.0f, powerCoeff = 0.0f;
    float currentGainDb = 0.0f;
    float riseDbPerSample = 0.0f, fallDbPerSample = 0.0f;
};

}  // namespace vrn
