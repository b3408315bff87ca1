/*
 * Implements a compressor whose detector reads the incoming sample. setParams turns CompParams and
 * the chosen style into smoothing coefficients, knee bounds and a make-up factor. Each sample then
 * runs through target, follow, applyGain and shape, in that order. Detector power and the current
 * gain in dB are the only state carried between samples; processBlock copies them into locals and
 * writes them back at the end. prepare must run before processing, because every coefficient
 * depends on the sample rate.
 */
#include "dsp/Compressor.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vrn
{
namespace
{

// Per-style overrides: RMS or peak detection, factors on the attack and release times,
// program-dependent release, the drive amount, and a lower limit on the knee width.
struct StyleSettings
{
    bool rms;
    float attackScale, releaseScale;
    bool programRelease;
    float drive;
    float minimumKneeDb;
};

// 0 Transparent, 1 Broadcast, 2 Vocal, 3 fast FET style, 4 soft opto style, 5 vintage character.
StyleSettings styleSettings(int style)
{
    // Any style outside 1 .. 5, including 0, gets RMS detection with the user's times, no drive
    // and no knee minimum. Style 3, for example, quarters the attack, so 8 ms becomes 2 ms.
    switch (style)
    {
        case 1: return {true, 1.0f, 1.0f, false, 0.04f, 0.0f};
        case 2: return {false, 1.0f, 1.0f, false, 0.0f, 0.0f};
        case 3: return {false, 0.25f, 0.6f, false, 0.12f, 0.0f};
        case 4: return {true, 2.0f, 1.0f, true, 0.03f, 0.0f};
        case 5: return {true, 1.0f, 1.0f, false, 0.1f, 10.0f};
        default: return {true, 1.0f, 1.0f, false, 0.0f, 0.0f};
    }
}

}  // namespace

double compressorCurve(double x, double T, double R, double W)
{
    // A negative knee counts as 0 and a ratio below 1 counts as 1, so the curve never raises a
    // level. Below the knee start the input passes unchanged.
    W = std::max(W, 0.0);
    const double d = x - T;
    if (2.0 * d < -W)
        return x;
    R = std::max(R, 1.0);
    // Inside the knee a quadratic joins the two straight parts. With T -22, R 3 and W 6, x -22
    // gives -22 - (2/3)(9/12) = -22.5 dB, while x -10 lies above the knee and gives -22 + 12/3 =
    // -18 dB.
    if (W > 0.0 && 2.0 * std::fabs(d) <= W)
        return x + (1.0 / R - 1.0) * (d + W / 2.0) * (d + W / 2.0) / (2.0 * W);
    return T + d / R;
}

double autoMakeupDb(double T, double R, double W)
{
    // With the defaults T -22, R 3 and W 6, the curve maps -14 to about -19.33 dB, so the make-up
    // is 0.7 × 5.33 ≈ 3.7 dB.
    return std::clamp(0.7 * (-14.0 - compressorCurve(-14.0, T, R, W)), 0.0, 18.0);
}

void Compressor::prepare(double rate)
{
    sampleRate = rate;
    // setParams reruns with the stored params because every coefficient depends on sampleRate,
    // which must therefore be set first.
    setParams(params);
    reset();
}

void Compressor::setParams(const CompParams& p)
{
    params = p;
    const StyleSettings style = styleSettings(p.style);
    rmsDetect = style.rms;
    programRelease = style.programRelease;
    drive = style.drive;
    // The style's minimum wins over a narrower knee; e.g. style 5 widens a 6 dB knee to 10 dB.
    kneeDb = std::max(p.kneeDb, style.minimumKneeDb);

    const double attackMs = p.attackMs * style.attackScale;
    const double releaseMs = p.releaseMs * style.releaseScale;
    attackCoeff = timeCoefficient(std::max(attackMs, 0.05) * 0.001, sampleRate);
    releaseCoeff = timeCoefficient(std::max(releaseMs, 5.0) * 0.001, sampleRate);
    slowReleaseCoeff = timeCoefficient(std::max(4.0 * releaseMs, 5.0) * 0.001, sampleRate);
    rmsCoeff = timeCoefficient(0.005, sampleRate);

    // Levels at or below the knee's start get no reduction: compare there before taking logs.
    const float kneeStartDb = p.thresholdDb - 0.5f * std::max(kneeDb, 0.0f);
    // The RMS path reads its level as powerToDb + 3, so the power bound sits 3 dB lower to meet
    // the same knee start. For example, T -22 with a 6 dB knee gives a knee start of -25 dB and a
    // power bound of -28 dB.
    kneeStartPower = dbToPower(kneeStartDb - 3.0f);
    kneeStartAmplitude = dbToAmplitude(kneeStartDb);

    const double makeup = p.autoMakeup ? autoMakeupDb(p.thresholdDb, p.ratio, p.kneeDb) : p.makeupDb;
    makeupGain = static_cast<float>(std::pow(10.0, std::clamp(makeup, -12.0, 24.0) / 20.0));
}

void Compressor::reset()
{
    power = 0.0f;
    currentGainDb = 0.0f;
}

float Compressor::process(float x)
{
    // Disabled: the sample passes through and no reduction is reported, while the detector power
    // keeps its last value.
    if (!params.enabled)
    {
        currentGainDb = 0.0f;
        return x;
    }
    currentGainDb = follow(currentGainDb, target(power, x));
    return shape(applyGain(currentGainDb, x));
}

VRN_ALWAYS_INLINE float Compressor::target(float& detector, float x) const
{
    if (rmsDetect)
    {
        detector = flushTiny((1.0f - rmsCoeff) * x * x + rmsCoeff * detector);
        // The 1e-12 floor keeps the logarithm away from zero power, even when the knee start is
        // very low.
        if (detector > kneeStartPower && detector > 1e-12f)
        {
            const float level = powerToDb(detector) + 3.0f;
            return static_cast<float>(compressorCurve(level, params.thresholdDb, params.ratio, kneeDb)) - level;
        }
    }
    else if (std::fabs(x) > kneeStartAmplitude)
    {
        const float level = amplitudeToDb(std::fabs(x));
        return static_cast<float>(compressorCurve(level, params.thresholdDb, params.ratio, kneeDb)) - level;
    }
    return 0.0f;
}

VRN_ALWAYS_INLINE float Compressor::follow(float gainDb, float target) const
{
    float c;
    // A target below the current gain asks for more reduction, so the attack coefficient applies.
    // With program release at -5 dB, the coefficient lies halfway between releaseCoeff and
    // slowReleaseCoeff.
    if (gainDb > target)
        c = attackCoeff;
    else if (programRelease)  // release slows down as the reduction approaches 10 dB
        c = releaseCoeff + std::clamp(-gainDb / 10.0f, 0.0f, 1.0f) * (slowReleaseCoeff - releaseCoeff);
    else
        c = releaseCoeff;
    // c weights the previous gain, so a larger coefficient means slower movement toward the
    // target.
    gainDb = (1.0f - c) * target + c * gainDb;
    return gainDb > -1e-6f ? 0.0f : gainDb;  // the end of a release: no inaudible exponentials
}

VRN_ALWAYS_INLINE float Compressor::applyGain(float gainDb, float x) const
{
    // At exactly 0 dB the exponential is skipped. Make-up is applied to every sample, whether it
    // is reduced or not.
    return (gainDb == 0.0f ? 1.0f : dbToAmplitude(gainDb)) * x * makeupGain;
}

namespace
{
// The drive's curve with h = 2 drive.
VRN_ALWAYS_INLINE float driven(float y, float h)
{
    // With h at 0 the sample passes unchanged; a larger h blends in more of the tanh-shaped term,
    // which is scaled by 1/(1+h).
    return y + h * (fastTanh((1.0f + h) * y) / (1.0f + h) - y);
}
}  // namespace

VRN_ALWAYS_INLINE float Compressor::shape(float y) const
{
    return drive > 0.0f ? driven(y, 2.0f * drive) : y;
}

void Compressor::processBlock(float* samples, int count)
{
    if (count <= 0)
        return;
    if (!params.enabled)
    {
        currentGainDb = 0.0f;  // and the detector rests, as in process
        return;
    }
    // The states in locals, which the compiler can keep in registers (the samples could alias
    // the members).
    float detector = power, gainDb = currentGainDb;
    for (int i = 0; i < count; ++i)
    {
        gainDb = follow(gainDb, target(detector, samples[i]));
        samples[i] = applyGain(gainDb, samples[i]);
    }
    // The drive has no state: a loop of its own takes several samples per instruction.
    if (drive > 0.0f)
    {
        const float h = 2.0f * drive;
        for (int i = 0; i < count; ++i)
            samples[i] = driven(samples[i], h);
    }
    power = detector;
    currentGainDb = gainDb;
}

}  // namespace vrn
