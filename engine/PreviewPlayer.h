#pragma once

// Plays two takes held in memory, A (the original) and B (the processed voice), on the
// monitoring output for a before/after comparison: one at a time, each with its own gain (to
// match their loudness), with looping and seeking, at the takes' own rate on a device of any
// rate. While it plays it replaces the live monitoring signal; it never plays to the cable.
//
// Threads: load, start, stop, seek and the settings on the message thread; render on the
// monitoring device's audio thread, which tries the lock once, never waits and never allocates.

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace vrn
{

enum class PreviewSource
{
    original = 0,   // A
    processed = 1,  // B (A while B is empty)
};

class PreviewPlayer
{
public:
    // Replaces both takes (stops first); the source and the gains stay.
    void load(std::vector<float> a, std::vector<float> b, double sampleRate);
    // Returns whether it was playing before. A take played to its end starts from the beginning.
    bool start(bool loop);
    void stop() { playing.store(false); }
    bool isPlaying() const { return playing.load(); }
    void seek(double fraction);
    // Position ÷ length of A, in [0, 1].
    double position() const;
    void setSource(PreviewSource source) { sourceValue.store(static_cast<int>(source)); }
    PreviewSource source() const { return static_cast<PreviewSource>(sourceValue.load()); }
    void setGains(float a, float b)
    {
        gainA.store(a);
        gainB.store(b);
    }
    float getGainA() const { return gainA.load(); }
    float getGainB() const { return gainB.load(); }

    // Audio thread: fills out with n samples at the device's rate, scaled by volume, and
    // returns true while it plays; false (out untouched) when it does not, so that the live
    // monitoring runs instead. A busy lock gives a silent block.
    bool render(float* out, int n, double outputRate, float volume) noexcept;

private:
    juce::SpinLock lock;
    std::vector<float> trackA, trackB;
    double rate = 48000.0;
    double playPosition = 0.0;  // in samples of the takes, under the lock
    std::atomic<double> seekRequest{-1.0};
    std::atomic<double> positionShown{0.0};
    std::atomic<bool> playing{false};
    std::atomic<bool> looping{false};
    std::atomic<int> sourceValue{static_cast<int>(PreviewSource::processed)};
    std::atomic<float> gainA{1.0f}, gainB{1.0f};
};

}  // namespace vrn
