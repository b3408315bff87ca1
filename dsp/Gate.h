#pragma once

// Gate and expander stage. Not built yet: it passes the signal through, always open.

#include "dsp/ChainParams.h"

namespace vrn
{

class Gate
{
public:
    void prepare(double) {}
    void setParams(const GateParams&) {}
    void reset() {}
    float process(float x) { return x; }
    float gain() const { return 1.0f; }
    float levelDb() const { return -120.0f; }
    bool isOpen() const { return true; }
    int latencySamples() const { return 0; }
};

}  // namespace vrn
