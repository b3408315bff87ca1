#pragma once

// The second-order section every filter of the chain is built from, its designer (after the
// Audio EQ Cookbook) and the equaliser's magnitude response for the curve views.

#include "dsp/ChainParams.h"

#include <cmath>

namespace vrn
{

struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;  // normalised, a0 = 1
};

// Coefficients for an EqFilterType value; any other value gives a pass-through section.
// The frequency is limited to 5 Hz .. 0.49 * sampleRate and q to at least 0.05.
BiquadCoefficients designBiquad(int type, double sampleRate, double freq, double q, double gainDb);

// Magnitude response in dB of one section at a frequency, floored at -240 dB.
double responseDb(const BiquadCoefficients& c, double freq, double sampleRate);

// Transposed direct form II in double precision. Audio thread.
class Biquad
{
public:
    void setCoefficients(const BiquadCoefficients& c)
    {
        coeffs = c;
        identity = c.b0 == 1.0 && c.b1 == c.a1 && c.b2 == c.a2;
    }
    const BiquadCoefficients& coefficients() const { return coeffs; }
    void reset() { z1 = z2 = 0.0; }

    // True when processing would return the input unchanged and leave the state at zero
    // (a bell or shelf at 0 dB that has no tail left), so the section may be skipped.
    bool passesUnchanged() const { return identity && z1 == 0.0 && z2 == 0.0; }

    float process(float input)
    {
        const double x = input;
        const double y = coeffs.b0 * x + z1;
        z1 = coeffs.b1 * x - coeffs.a1 * y + z2;
        z2 = coeffs.b2 * x - coeffs.a2 * y;
        // Tiny states are flushed so that decaying tails never become denormal.
        z1 = std::fabs(z1) < 1e-25 ? 0.0 : z1;
        z2 = std::fabs(z2) < 1e-25 ? 0.0 : z2;
        return static_cast<float>(y);
    }

    // A working copy of the coefficients and the state, for loops that run several sections
    // on every sample: the sections' recursions then overlap in the processor instead of each
    // waiting for the one before to finish the block. step is processBlock's arithmetic.
    struct Working
    {
        double b0, b1, b2, a1, a2, s1, s2;

        float step(float input)
        {
            const double x = input;
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return static_cast<float>(y);
        }
    };

    Working working() const { return {coeffs.b0, coeffs.b1, coeffs.b2, coeffs.a1, coeffs.a2, z1, z2}; }

    // Takes the state back at the end of a block, flushing tiny values as processBlock does.
    void keep(const Working& w)
    {
        z1 = std::fabs(w.s1) < 1e-25 ? 0.0 : w.s1;
        z2 = std::fabs(w.s2) < 1e-25 ? 0.0 : w.s2;
    }

    // process on every sample of a block, in place, with one difference: tiny states are
    // flushed at the end of the block, not after every sample. A state below 1e-25 needs tens
    // of thousands of samples to decay into the denormal range, far longer than a block, and
    // what the per-sample flush would remove lies some 480 dB under full scale.
    void processBlock(float* samples, int count)
    {
        Working w = working();
        for (int i = 0; i < count; ++i)
            samples[i] = w.step(samples[i]);
        keep(w);
    }

private:
    BiquadCoefficients coeffs;
    double z1 = 0.0, z2 = 0.0;
    bool identity = true;
};

// Runs sections in series over a block in place: the same result as processBlock of each
// section in turn (every section's output is rounded to float before the next), in a fraction
// of the time, as several sections work on every sample.
void processCascade(Biquad* const* sections, int sectionCount, float* samples, int count);

// Summed response in dB of all enabled bands at one frequency; 0 when the equaliser is off.
double eqResponseDb(const EqParams& eq, double freq, double sampleRate);

}  // namespace vrn
