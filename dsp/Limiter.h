#pragma once

// Lookahead limiter. Not built yet: it passes the signal through without delay.

#include "dsp/ChainParams.h"

namespace vrn
{

class Limiter
{
public:
    void prepare(double, double) {}
    void setParams(const LimiterParams&) {}
    void reset() {}
    float process(float x) { return x; }
    float gain() const { return 1.0f; }
    int clipCount() const { return 0; }
    int latencySamples() const { return 0; }
};

}  // namespace vrn
