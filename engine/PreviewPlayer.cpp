/*
 * Plays one of two loaded takes (A or B) into the monitor output. The message thread calls load,
 * start and seek; the audio thread calls render, which resamples the chosen take by linear
 * interpolation. The take buffers are guarded by a spin lock, while seeks travel through an atomic
 * request that render consumes, and positionShown reports progress as a fraction.
 */
#include "engine/PreviewPlayer.h"

#include <algorithm>
#include <cmath>

namespace vrn
{

void PreviewPlayer::load(std::vector<float> a, std::vector<float> b, double sampleRate)
{
    // Stopping first makes render return false at once once load has swapped the takes.
    playing.store(false);
    {
        const juce::SpinLock::ScopedLockType held(lock);
        trackA.swap(a);
        trackB.swap(b);
        rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        playPosition = 0.0;
        seekRequest.store(-1.0);
        positionShown.store(0.0);
    }
    // The old takes are freed here, after the lock.
}

bool PreviewPlayer::start(bool loop)
{
    looping.store(loop);
    // A take that was played to its end starts again from the beginning: otherwise the A/B
    // buttons would play nothing after the first playback.
    if (!playing.load() && positionShown.load() >= 1.0)
        seek(0.0);
    // Returns whether playback was already running.
    return playing.exchange(true);
}

void PreviewPlayer::seek(double fraction)
{
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    seekRequest.store(clamped);
    positionShown.store(clamped);
}

double PreviewPlayer::position() const
{
    return positionShown.load();
}

bool PreviewPlayer::render(float* out, int n, double outputRate, float volume) noexcept
{
    if (!playing.load())
        return false;
    std::fill(out, out + n, 0.0f);
    // Try-lock only: while load holds the lock, this block stays silent but still counts as
    // playing, so the audio thread never waits.
    const juce::SpinLock::ScopedTryLockType held(lock);
    if (!held.isLocked())
        return true;

    const double length = static_cast<double>(trackA.size());
    // -1 means no pending seek, so each request is used once. With 96,000 samples, 0.5 gives
    // position 48,000.
    if (const double fraction = seekRequest.exchange(-1.0); fraction >= 0.0)
        playPosition = fraction * length;

    const bool processed = sourceValue.load() == static_cast<int>(PreviewSource::processed);
    const std::vector<float>& track = processed && !trackB.empty() ? trackB : trackA;
    const float gain = (processed ? gainB.load() : gainA.load()) * volume;
    const double end = static_cast<double>(track.size());
    // For example, a 48 kHz take on a 44.1 kHz output steps about 1.088 samples per output sample.
    const double step = outputRate > 0.0 ? rate / outputRate : 1.0;

    for (int i = 0; i < n; ++i)
    {
        if (playPosition >= end)
        {
            // An empty take stops even when looping, so the loop cannot spin without advancing.
            if (!looping.load() || end < 1.0)
            {
                playing.store(false);
                break;
            }
            playPosition = 0.0;
        }
        const auto index = static_cast<size_t>(playPosition);
        const float fraction = static_cast<float>(playPosition - static_cast<double>(index));
        // The last sample interpolates toward zero.
        const float next = index + 1 < track.size() ? track[index + 1] : 0.0f;
        out[i] = (track[index] + (next - track[index]) * fraction) * gain;
        playPosition += step;
    }
    positionShown.store(length >= 1.0 ? std::clamp(playPosition / length, 0.0, 1.0) : 0.0);
    return true;
}

}  // namespace vrn
