/*
 * Gates or expands a stream of samples. prepare fixes the rate-dependent coefficients, the
 * side-chain filters and the delay's capacity. setParams and setVoiceKeyed turn the settings into
 * powers, gains and sample counts, and applyTiming picks the click filter, the lookahead and the
 * voice-probability bar for the hard mode. For each sample, followEnvelope tracks the peak
 * envelope, then processSoft or processHard updates a Running state and returns the gained sample.
 * processBlock runs the same steps on a local copy of that state and stores the copy back at the
 * end.
 */
#include "dsp/Gate.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

void Gate::prepare(double rate)
{
    sampleRate = rate;
    envAttack = timeCoefficient(0.0005, rate);
    envRelease = timeCoefficient(0.040, rate);
    powerCoeff = timeCoefficient(0.008, rate);
    sideHighPass.setCoefficients(designBiquad(static_cast<int>(EqFilterType::HighPass), rate, std::min(180.0, 0.49 * rate), 0.7071, 0.0));
    sideLowPass.setCoefficients(designBiquad(static_cast<int>(EqFilterType::LowPass), rate, std::min(3800.0, 0.49 * rate), 0.7071, 0.0));
    // The line holds 50 ms plus two slots, and applyTiming clamps the lookahead to at most its
    // size minus one, so ringBack's step always stays below the ring's size.
    delay.assign(static_cast<size_t>(std::floor(0.05 * rate)) + 2, 0.0f);
    // Zeroed so that applyTiming, called through setParams, treats any nonzero lookahead as a
    // change and restarts the newly sized line at slot 0.
    lookaheadSamples = 0;
    setParams(params);
    reset();
}

void Gate::setParams(const GateParams& p)
{
    params = p;
    gainAttack = timeCoefficient(std::max(p.attackMs, 0.1f) * 0.001, sampleRate);
    gainRelease = timeCoefficient(std::max(p.releaseMs, 5.0f) * 0.001, sampleRate);
    holdSamples = static_cast<int>(std::floor(std::max(p.holdMs, 0.0f) * 0.001 * sampleRate));
    // Level L = 10 log10(power) + 3 dB: comparing powers spares a logarithm per sample.
    openPower = dbToPower(p.thresholdDb - 3.0f);
    closePower = dbToPower(p.thresholdDb - std::max(p.hysteresisDb, 0.0f) - 3.0f);
    // A range of 60 dB or more mutes completely; otherwise a range of 20 dB, of either sign, gives
    // a closed gain of 0.1.
    closedGain = std::fabs(p.rangeDb) >= 60.0f ? 0.0f : dbToAmplitude(-std::fabs(p.rangeDb));
    applyTiming();
}

void Gate::setVoiceKeyed(bool keyed, float threshold)
{
    if (keyed == voiceKeyed && threshold == keyThreshold)
        return;
    voiceKeyed = keyed;
    keyThreshold = threshold;
    applyTiming();
}

void Gate::applyTiming()
{
    int newLookahead = 0;
    minOpenSamples = 0;
    const bool hard = params.enabled && params.mode == 1;
    // At -1, every probability passes processHard's strict comparison, including the 1.0 used when
    // none is given.
    probabilityToOpen = hard && voiceKeyed ? keyThreshold : -1.0f;
    if (hard && !voiceKeyed)
    {
        minOpenSamples = static_cast<int>(std::floor(std::max(params.minOpenMs, 0.0f) * 0.001 * sampleRate));
        const int longest = static_cast<int>(delay.size()) - 1;
        newLookahead = std::clamp(static_cast<int>(std::floor(std::max(params.lookaheadMs, 0.0f) * 0.001 * sampleRate)), 0,
                                  std::max(longest, 0));
    }
    if (newLookahead != lookaheadSamples)
    {
        // Samples stored at the old offset would come out at the wrong time, so the line restarts
        // silent.
        std::fill(delay.begin(), delay.end(), 0.0f);
        now.writeIndex = 0;
        lookaheadSamples = newLookahead;
    }
}

void Gate::reset()
{
    now.envelope = now.power = 0.0f;
    now.holdCounter = now.aboveCount = 0;
    sideHighPass.reset();
    sideLowPass.reset();
    std::fill(delay.begin(), delay.end(), 0.0f);
    now.writeIndex = 0;
    // The hard mode starts closed and silent until the detector opens it; the soft mode starts at
    // unity gain.
    const bool hard = params.mode == 1;
    now.gain = hard ? 0.0f : 1.0f;
    now.open = !hard;
}

float Gate::levelDb() const
{
    if (params.enabled && params.mode == 1)
        return now.power > 1e-14f ? powerToDb(now.power) + 3.0f : -120.0f;
    return amplitudeToDb(now.envelope);
}

float Gate::process(float x)
{
    // The envelope runs even while the gate is disabled, so the meter and a later switch to the
    // soft mode start from a current level.
    followEnvelope(now, x);
    if (!params.enabled)
    {
        now.gain = 1.0f;
        return x;
    }
    return params.mode == 1 ? processHard(now, x, sideLowPass.process(sideHighPass.process(x)), 1.0f) : processSoft(now, x);
}

VRN_ALWAYS_INLINE void Gate::followEnvelope(Running& r, float x) const
{
    const float magnitude = std::fabs(x);
    const float c = magnitude > r.envelope ? envAttack : envRelease;
    r.envelope = flushTiny((1.0f - c) * magnitude + c * r.envelope);
}

VRN_ALWAYS_INLINE float Gate::processSoft(Running& r, float x) const
{
    const float level = amplitudeToDb(r.envelope);
    const float threshold = params.thresholdDb;
    const float closing = threshold - std::max(params.hysteresisDb, 0.0f);

    float targetDb = 0.0f;
    if (level > threshold)
    {
        r.holdCounter = holdSamples;
        r.open = true;
    }
    else if (r.open && r.holdCounter > 0)
    {
        --r.holdCounter;
    }
    else if (!(r.open && level >= closing))
    {
        r.open = false;
        targetDb = std::max(std::min((std::max(params.ratio, 1.0f) - 1.0f) * (level - closing), 0.0f), -std::fabs(params.rangeDb));
    }

    const float target = targetDb == 0.0f ? 1.0f : dbToAmplitude(targetDb);  // 2^0 is exactly 1
    const float c = target > r.gain ? gainAttack : gainRelease;
    r.gain = (1.0f - c) * target + c * r.gain;
    return r.gain * x;
}

VRN_ALWAYS_INLINE float Gate::processHard(Running& r, float x, float s, float voiceProbability)
{
    float delayed = x;
    if (lookaheadSamples > 0)
    {
        const size_t size = delay.size();
        delay[r.writeIndex] = x;
        // The output lags the detector by lookaheadSamples: with a lookahead of 3, the sample
        // written three calls earlier comes out, so the gate has already opened when an onset
        // reaches the output.
        delayed = delay[ringBack(r.writeIndex, static_cast<size_t>(lookaheadSamples), size)];
        r.writeIndex = ringNext(r.writeIndex, size);
    }

    r.power = flushTiny((1.0f - powerCoeff) * s * s + powerCoeff * r.power);

    if (r.power > openPower && voiceProbability > probabilityToOpen)
    {
        // Click filter: the level must stay above the threshold for minOpenSamples in a row.
        bool openNow = true;
        // The count stops at minOpenSamples, after which each qualifying sample opens the gate at
        // once; with 0, the first one does.
        if (r.aboveCount < minOpenSamples)
            openNow = ++r.aboveCount == minOpenSamples;
        if (openNow)
        {
            r.holdCounter = holdSamples;
            r.open = true;
        }
    }
    else
    {
        r.aboveCount = 0;
        // Once the hold has run out, an open gate closes only below closePower; between the two
        // powers it keeps its state.
        if (r.open)
        {
            if (r.holdCounter > 0)
                --r.holdCounter;
            else if (r.power < closePower)
                r.open = false;
        }
    }

    const float target = r.open ? 1.0f : closedGain;
    const float c = target > r.gain ? gainAttack : gainRelease;
    r.gain = (1.0f - c) * target + c * r.gain;
    // Lets a fully closed gate reach exact silence instead of decaying geometrically toward
    // subnormal values.
    if (r.gain < 1e-5f)
        r.gain = 0.0f;
    return r.gain * delayed;
}

void Gate::processBlock(float* samples, int count)
{
    processBlock(samples, count, nullptr);
}

void Gate::processBlock(float* samples, int count, const float* probabilities)
{
    if (count <= 0)
        return;
    Running r = now;
    if (!params.enabled)
    {
        // Only the envelope runs (the meters and a later switch to the soft mode read it).
        for (int i = 0; i < count; ++i)
            followEnvelope(r, samples[i]);
        r.gain = 1.0f;
    }
    else if (params.mode != 1)
    {
        for (int i = 0; i < count; ++i)
        {
            followEnvelope(r, samples[i]);
            samples[i] = processSoft(r, samples[i]);
        }
    }
    else
    {
        // Hard mode: the band-limited side chain runs in the same loop, so that its filters'
        // recursions overlap with the gate's own; their states are flushed after every piece.
        for (int start = 0; start < count; start += sideChainPiece)
        {
            const int end = std::min(count, start + sideChainPiece);
            Biquad::Working high = sideHighPass.working(), low = sideLowPass.working();
            for (int i = start; i < end; ++i)
            {
                const float x = samples[i];
                const float side = low.step(high.step(x));
                followEnvelope(r, x);
                // Without probabilities, each sample counts as 1.0, so the level alone decides.
                samples[i] = processHard(r, x, side, probabilities != nullptr ? probabilities[i] : 1.0f);
            }
            sideHighPass.keep(high);
            sideLowPass.keep(low);
        }
    }
    now = r;
}

}  // namespace vrn
