#pragma once

// Automatic level control. Not built yet: it passes the signal through at 0 dB.

#include "dsp/ChainParams.h"

namespace vrn
{

class Leveler
{
public:
    void prepare(double) {}
    void setParams(const LevelerParams&) {}
    void reset() {}
    float process(float x, bool) { return x; }
    float gainDb() const { return 0.0f; }
};

}  // namespace vrn
