#pragma once

// De-esser after the equaliser: a band-pass detector around the sibilance frequency drives a
// reduction of up to maxReductionDb, applied either to the sibilance band only (frequency-
// selective) or to the whole signal (broadband). Audio thread, except prepare.

#include "dsp/Biquad.h"

#include <array>

namespace vrn
{

class DeEsser
{
public:
    void prepare(double sampleRate);
    void setParams(const DeEsserParams& p);
    void reset();
    float process(float x);
    void processBlock(float* samples, int count);
    float gainDb() const { return currentGainDb; }

private:
    void design();
    // The gain computer and the reduction, given the two band-pass outputs for x.
    float apply(float x, float detectedBand, float sibilanceBand);

    double sampleRate = 0.0;
    DeEsserParams params;
    Biquad detection, band;
    float envelope = 0.0f, currentGainDb = 0.0f;
    float thresholdAmplitude = 1.0f;
    std::array<float, 256> detected{}, sibilance{};  // band-pass outputs, a block at a time
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
};

}  // namespace vrn
