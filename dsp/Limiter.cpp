#include "dsp/Limiter.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

void Limiter::prepare(double rate, double maxLookaheadMs)
{
    sampleRate = rate;
    capacity = std::max(static_cast<int>(std::ceil(maxLookaheadMs * 0.001 * rate)) + 1, 2);
    ringSize = static_cast<size_t>(capacity) + 1;
    delay.assign(ringSize, 0.0f);
    minima.assign(ringSize, 1.0f);
    queue.assign(ringSize, {});
    releaseCoeff = timeCoefficient(0.060, rate);
    lookaheadSamples = std::clamp(lookaheadSamples, 1, capacity);
    reset();
}

void Limiter::setParams(const LimiterParams& p)
{
    const bool switchedOn = p.enabled && !enabled;
    enabled = p.enabled;
    ceiling = static_cast<float>(std::pow(10.0, std::clamp(p.ceilingDb, -24.0f, 0.0f) / 20.0));
    releaseCoeff = timeCoefficient(std::max(p.releaseMs, 5.0f) * 0.001, sampleRate);

    const int wanted = static_cast<int>(std::round(p.lookaheadMs * 0.001 * sampleRate));
    const int newLookahead = std::clamp(wanted, 1, std::max(capacity, 1));
    // A lookahead change, or switching on after a pause (the ring still holds old audio),
    // starts from a clean state.
    if (newLookahead != lookaheadSamples || switchedOn)
    {
        lookaheadSamples = newLookahead;
        reset();
    }
}

void Limiter::reset()
{
    std::fill(delay.begin(), delay.end(), 0.0f);
    std::fill(minima.begin(), minima.end(), 1.0f);
    now.index = 0;
    now.gain = 1.0f;
    now.sum = lookaheadSamples;
    now.queueFront = now.queueCount = 0;
    now.position = 0;
}

VRN_ALWAYS_INLINE float Limiter::windowMinimum(Running& r, float need)
{
    // The queue occupies queueCount entries from queueFront on, wrapping at ringSize.
    auto slot = [this, &r](size_t offset) {
        const size_t i = r.queueFront + offset;
        return i >= ringSize ? i - ringSize : i;
    };
    // Drop entries that can never be the minimum again, then the one leaving the window.
    while (r.queueCount > 0 && queue[slot(r.queueCount - 1)].need >= need)
        --r.queueCount;
    queue[slot(r.queueCount)] = {r.position, need};
    ++r.queueCount;
    while (queue[r.queueFront].position <= r.position - lookaheadSamples)
    {
        r.queueFront = ringNext(r.queueFront, ringSize);
        --r.queueCount;
    }
    ++r.position;
    return queue[r.queueFront].need;
}

float Limiter::process(float x)
{
    return enabled ? step(now, x) : x;
}

VRN_ALWAYS_INLINE float Limiter::step(Running& r, float x)
{
    const auto L = static_cast<size_t>(lookaheadSamples);
    r.index = ringNext(r.index, ringSize);
    delay[r.index] = x;
    const float magnitude = std::fabs(x);
    const float need = magnitude > ceiling ? ceiling / magnitude : 1.0f;

    // Before the window has filled, the missing entries count as 1 (a clean ring).
    const float m = std::min(1.0f, windowMinimum(r, need));
    r.sum += static_cast<double>(m) - minima[ringBack(r.index, L, ringSize)];
    minima[r.index] = m;
    if (r.index == 0)
    {
        double exact = 0.0;  // recomputed now and then so that rounding cannot drift
        for (size_t k = 0; k < L; ++k)
            exact += minima[ringBack(0, k, ringSize)];
        r.sum = exact;
    }

    const float average = static_cast<float>(r.sum / static_cast<double>(L));
    if (r.gain > average)
        r.gain = average;
    else
        r.gain = (1.0f - releaseCoeff) * average + releaseCoeff * r.gain;

    float y = r.gain * delay[ringBack(r.index, L - 1, ringSize)];
    if (std::fabs(y) > ceiling)
    {
        ++r.clips;
        y = std::copysign(ceiling, y);
    }
    return y;
}

void Limiter::processBlock(float* samples, int count)
{
    if (!enabled)
        return;
    Running r = now;
    for (int i = 0; i < count; ++i)
        samples[i] = step(r, samples[i]);
    now = r;
}

}  // namespace vrn
