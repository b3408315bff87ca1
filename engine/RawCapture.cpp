/*
 * Keeps one fixed-size recording that the message thread starts and empties while the input's
 * audio thread appends to it. The buffer is touched only under one spin lock, and the atomics let
 * progress and the audio thread's first check run without it.
 */
#include "engine/RawCapture.h"

#include <algorithm>

namespace vrn
{

int RawCapture::start(int samples)
{
    // Allocated before taking the lock, so the audio thread never waits through an allocation.
    std::vector<float> fresh(static_cast<size_t>(std::max(0, samples)), 0.0f);
    const juce::SpinLock::ScopedLockType held(lock);
    capturing.store(false);
    buffer.swap(fresh);  // the old buffer is freed after the lock, below
    fill.store(0);
    length.store(static_cast<int>(buffer.size()));
    capturing.store(!buffer.empty());
    return generationCount.fetch_add(1) + 1;
}

float RawCapture::progress() const
{
    const int size = length.load();
    return size > 0 ? static_cast<float>(fill.load()) / static_cast<float>(size) : 0.0f;
}

std::vector<float> RawCapture::take()
{
    const juce::SpinLock::ScopedLockType held(lock);
    capturing.store(false);
    return {buffer.begin(), buffer.begin() + fill.load()};
}

void RawCapture::write(const float* samples, int n) noexcept
{
    if (!capturing.load(std::memory_order_relaxed))
        return;
    const juce::SpinLock::ScopedTryLockType held(lock);
    // Checked again under the lock, because start or take may have ended the capture in between.
    if (!held.isLocked() || !capturing.load())
        return;
    const int at = fill.load();
    const int count = std::min(n, static_cast<int>(buffer.size()) - at);
    if (count > 0)
    {
        std::copy(samples, samples + count, buffer.begin() + at);
        fill.store(at + count);
    }
    // The block that fills the buffer ends the capture. With length 1000, fill 900 and n 256, it
    // copies 100 samples and stops.
    if (at + std::max(count, 0) >= static_cast<int>(buffer.size()))
        capturing.store(false);
}

}  // namespace vrn
