#pragma once

// Compressor after the de-esser, with six styles that set the detector (RMS or peak), the
// timing and an optional soft drive; see styleSettings. Audio thread, except prepare.

#include "dsp/ChainParams.h"

namespace vrn
{

// Static curve: output level in dB for an input level x, threshold T, ratio R and knee W.
double compressorCurve(double x, double thresholdDb, double ratio, double kneeDb);

// Automatic make-up: 70 % of the reduction a -14 dB input receives, limited to 0 .. 18 dB.
double autoMakeupDb(double thresholdDb, double ratio, double kneeDb);

class Compressor
{
public:
    void prepare(double sampleRate);
    void setParams(const CompParams& p);
    void reset();
    float process(float x);
    void processBlock(float* samples, int count);

    // Current gain change in dB (0 or negative); the meters show its negation.
    float gainDb() const { return currentGainDb; }

private:
    // A sample's way through the stage: the gain change the static curve asks for (after the
    // detector, whose state is given), the gain following it with attack and release, the gain
    // and make-up applied, the drive.
    inline float target(float& detector, float x) const;
    inline float follow(float gainDb, float target) const;
    inline float applyGain(float gainDb, float x) const;
    inline float shape(float y) const;

    double sampleRate = 0.0;
    CompParams params;
    float power = 0.0f, currentGainDb = 0.0f;
    float attackCoeff = 0.0f, releaseCoeff = 0.0f, slowReleaseCoeff = 0.0f, rmsCoeff = 0.0f;
    float makeupGain = 1.0f, drive = 0.0f, kneeDb = 0.0f;
    float kneeStartPower = 0.0f, kneeStartAmplitude = 0.0f;  // below these the curve is flat
    bool rmsDetect = true, programRelease = false;
};

}  // namespace vrn
