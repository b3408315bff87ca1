#pragma once

// De-esser. Not built yet: it passes the signal through at 0 dB.

#include "dsp/ChainParams.h"

namespace vrn
{

class DeEsser
{
public:
    void prepare(double) {}
    void setParams(const DeEsserParams&) {}
    void reset() {}
    float process(float x) { return x; }
    float gainDb() const { return 0.0f; }
};

}  // namespace vrn
