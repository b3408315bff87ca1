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
    delay.assign(static_cast<size_t>(std::floor(0.05 * rate)) + 2, 0.0f);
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
    closedGain = std::fabs(p.rangeDb) >= 60.0f ? 0.0f : dbToAmplitude(-std::fabs(p.rangeDb));

    int newLookahead = 0;
    minOpenSamples = 0;
    if (p.enabled && p.mode == 1)
    {
        minOpenSamples = static_cast<int>(std::floor(std::max(p.minOpenMs, 0.0f) * 0.001 * sampleRate));
        const int longest = static_cast<int>(delay.size()) - 1;
        newLookahead = std::clamp(static_cast<int>(std::floor(std::max(p.lookaheadMs, 0.0f) * 0.001 * sampleRate)), 0,
                                  std::max(longest, 0));
    }
    if (newLookahead != lookaheadSamples)
    {
        std::fill(delay.begin(), delay.end(), 0.0f);
        writeIndex = 0;
        lookaheadSamples = newLookahead;
    }
}

void Gate::reset()
{
    envelope = power = 0.0f;
    holdCounter = aboveCount = 0;
    sideHighPass.reset();
    sideLowPass.reset();
    std::fill(delay.begin(), delay.end(), 0.0f);
    writeIndex = 0;
    const bool hard = params.mode == 1;
    currentGain = hard ? 0.0f : 1.0f;
    open = !hard;
}

float Gate::levelDb() const
{
    if (params.enabled && params.mode == 1)
        return power > 1e-14f ? powerToDb(power) + 3.0f : -120.0f;
    return amplitudeToDb(envelope);
}

float Gate::process(float x)
{
    followEnvelope(x);
    if (!params.enabled)
    {
        currentGain = 1.0f;
        return x;
    }
    return params.mode == 1 ? processHard(x, sideLowPass.process(sideHighPass.process(x))) : processSoft(x);
}

void Gate::followEnvelope(float x)
{
    const float magnitude = std::fabs(x);
    const float c = magnitude > envelope ? envAttack : envRelease;
    envelope = flushTiny((1.0f - c) * magnitude + c * envelope);
}

float Gate::processSoft(float x)
{
    const float level = amplitudeToDb(envelope);
    const float threshold = params.thresholdDb;
    const float closing = threshold - std::max(params.hysteresisDb, 0.0f);

    float targetDb = 0.0f;
    if (level > threshold)
    {
        holdCounter = holdSamples;
        open = true;
    }
    else if (open && holdCounter > 0)
    {
        --holdCounter;
    }
    else if (!(open && level >= closing))
    {
        open = false;
        targetDb = std::max(std::min((std::max(params.ratio, 1.0f) - 1.0f) * (level - closing), 0.0f), -std::fabs(params.rangeDb));
    }

    const float target = dbToAmplitude(targetDb);
    const float c = target > currentGain ? gainAttack : gainRelease;
    currentGain = (1.0f - c) * target + c * currentGain;
    return currentGain * x;
}

float Gate::processHard(float x, float s)
{
    float delayed = x;
    if (lookaheadSamples > 0)
    {
        const size_t size = delay.size();
        delay[writeIndex] = x;
        delayed = delay[(writeIndex + size - static_cast<size_t>(lookaheadSamples)) % size];
        writeIndex = (writeIndex + 1) % size;
    }

    power = flushTiny((1.0f - powerCoeff) * s * s + powerCoeff * power);

    if (power > openPower)
    {
        // Click filter: the level must stay above the threshold for minOpenSamples in a row.
        bool openNow = true;
        if (aboveCount < minOpenSamples)
            openNow = ++aboveCount == minOpenSamples;
        if (openNow)
        {
            holdCounter = holdSamples;
            open = true;
        }
    }
    else
    {
        aboveCount = 0;
        if (open)
        {
            if (holdCounter > 0)
                --holdCounter;
            else if (power < closePower)
                open = false;
        }
    }

    const float target = open ? 1.0f : closedGain;
    const float c = target > currentGain ? gainAttack : gainRelease;
    currentGain = (1.0f - c) * target + c * currentGain;
    if (currentGain < 1e-5f)
        currentGain = 0.0f;
    return currentGain * delayed;
}

void Gate::processBlock(float* samples, int count)
{
    if (!(params.enabled && params.mode == 1))
    {
        for (int i = 0; i < count; ++i)
            samples[i] = process(samples[i]);
        return;
    }
    // Hard mode: the band-limited side chain for a piece of the block first.
    for (int start = 0; start < count; start += static_cast<int>(sideChain.size()))
    {
        float* x = samples + start;
        const int n = std::min(count - start, static_cast<int>(sideChain.size()));
        std::copy(x, x + n, sideChain.begin());
        sideHighPass.processBlock(sideChain.data(), n);
        sideLowPass.processBlock(sideChain.data(), n);
        for (int i = 0; i < n; ++i)
        {
            followEnvelope(x[i]);
            x[i] = processHard(x[i], sideChain[static_cast<size_t>(i)]);
        }
    }
}

}  // namespace vrn
