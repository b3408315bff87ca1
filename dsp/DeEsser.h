#pragma once

// De-esser after the equaliser: a band-pass detector around the sibilance frequency drives a
// reduction of up to maxReductionDb, applied either to the sibilance band only (frequency-
// selective) or to the whole signal (broadband). Audio thread, except prepare.

#include "dsp/Biquad.h"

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
    // The gain computer and the reduction, given the two band-pass outputs for x; env and
    // gainDb are the envelope and the gain to work on.
    inline float apply(float& env, float& gainDb, float x, float detectedBand, float sibilanceBand) const;

    double sampleRate = 0.0;
    DeEsserParams params;
    Biquad detection, band;
    float envelope = 0.0f, currentGainDb = 0.0f;
    float thresholdAmplitude = 1.0f;
    static constexpr int filterPiece = 256;  // samples between flushes of the band-passes' states
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
};

}  // namespace vrn
