#include "engine/DeviceBridge.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

DeviceBridge::DeviceBridge() : buffer(capacity + 1, 0.0f) {}

void DeviceBridge::configure(double source, double target, double targetMilliseconds)
{
    sourceRate.store(source, std::memory_order_relaxed);
    targetRate.store(target, std::memory_order_relaxed);
    targetFillSamples.store(std::max(source * targetMilliseconds / 1000.0, 64.0), std::memory_order_relaxed);
    resetRequested.store(true, std::memory_order_release);
}

double DeviceBridge::fillMilliseconds() const
{
    return fillSamples() * 1000.0 / std::max(sourceSampleRate(), 1.0);
}

void DeviceBridge::write(const float* samples, int n, double now)
{
    std::uint64_t w = writePosition.load(std::memory_order_relaxed);
    // Acquire: the consumer's reads of the slots it hands back come before they are rewritten.
    // A stale value is only more careful.
    const std::uint64_t r = readPosition.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
    {
        if (w - r >= capacity)
            break;  // full: the rest of this chunk is dropped
        buffer[w & mask] = samples[i];
        ++w;
    }
    lastWriteTime.store(now, std::memory_order_relaxed);
    lastWriteSize.store(n, std::memory_order_relaxed);
    writePosition.store(w, std::memory_order_release);
}

void DeviceBridge::read(float* out, int n, double now)
{
    const std::uint64_t w = writePosition.load(std::memory_order_acquire);
    std::uint64_t r = readPosition.load(std::memory_order_relaxed);
    const double source = sourceRate.load(std::memory_order_relaxed);
    const double ratio = source / std::max(targetRate.load(std::memory_order_relaxed), 1.0);
    const int producerBlock = lastWriteSize.load(std::memory_order_relaxed);

    double fill = static_cast<double>(w - r) - readFraction;
    // One output block in source samples, one producer block and the margin.
    const double required = ratio * n + targetFillSamples.load(std::memory_order_relaxed) + producerBlock;
    if (required > static_cast<double>(capacity))
    {
        // Such a block could never be buffered: silence instead of waiting for ever.
        std::fill(out, out + n, 0.0f);
        return;
    }

    if (resetRequested.exchange(false, std::memory_order_acq_rel) || fill > 4.0 * required + 4096.0)
    {
        const auto keep = static_cast<std::uint64_t>(required);
        if (w - r > keep)
            r = w - keep;  // skip the oldest samples
        readFraction = 0.0;
        rateError = 0.0;
        fill = static_cast<double>(w - r);
    }

    if (waitingForFill)
    {
        if (fill < required)
        {
            std::fill(out, out + n, 0.0f);
            readPosition.store(r, std::memory_order_release);
            return;
        }
        waitingForFill = false;
    }

    // The producer has already captured what arrived since its last write.
    const double elapsed = std::clamp(source * (now - lastWriteTime.load(std::memory_order_relaxed)), 0.0,
                                      2.0 * producerBlock);
    const double trueFill = fill + elapsed;
    // A fuller ring is read slightly faster, an emptier one slightly slower (at most 1 %).
    // Proportional steering holds a clock difference d with a fill error of d / steeringGain:
    // 1 % of fill per 0.1 % of clock difference, well inside the margin.
    rateError += errorSmoothing * ((trueFill - required) / required - rateError);
    const double step = ratio * (1.0 + std::clamp(steeringGain * rateError, -0.01, 0.01));

    for (int i = 0; i < n; ++i)
    {
        // r never passes w (see the advance below), so the difference is a true count.
        if (static_cast<double>(w - r) - readFraction < 3.0)
        {
            std::fill(out + i, out + n, 0.0f);
            underrunCount.fetch_add(1, std::memory_order_relaxed);
            waitingForFill = true;
            break;
        }
        const float xm1 = buffer[(r - 1) & mask];
        const float x0 = buffer[r & mask];
        const float x1 = buffer[(r + 1) & mask];
        const float x2 = buffer[(r + 2) & mask];
        const auto f = static_cast<float>(readFraction);
        // Catmull-Rom cubic through the four neighbours.
        const float c1 = 0.5f * (x1 - xm1);
        const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
        out[i] = ((c3 * f + c2) * f + c1) * f + x0;

        const double p = readFraction + step;
        const double whole = std::floor(p);
        readFraction = p - whole;
        r += static_cast<std::uint64_t>(whole);
        if (r > w)
        {
            // A step of several source samples (say 192 kHz into 44.1 kHz) may jump past what
            // has been written: stop at the write position, and the next sample underruns.
            r = w;
            readFraction = 0.0;
        }
    }

    readPosition.store(r, std::memory_order_release);
    smoothedFill += 0.01 * (trueFill - smoothedFill);
    displayFill.store(static_cast<float>(smoothedFill), std::memory_order_relaxed);
}

}  // namespace vrn
