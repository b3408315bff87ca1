#pragma once

// A fixed-length recording of the unprocessed microphone in memory: the devices page's test
// recording and the calibration's takes. The input callback appends to it while it runs; the
// message thread starts it, watches its progress and takes the samples.
//
// Threads: start, progress, take and generation on the message thread; write on the input's
// audio thread, which only tries the lock once and never waits or allocates.

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace vrn
{

class RawCapture
{
public:
    // Starts a capture of that many samples (a running one is dropped). Returns its generation:
    // a number that tells one capture from the next, so that a page takes only its own.
    int start(int samples);
    bool isCapturing() const { return capturing.load(); }
    // Fill count ÷ length; 0 for an empty buffer.
    float progress() const;
    int generation() const { return generationCount.load(); }
    // Ends the capture and returns what it holds so far.
    std::vector<float> take();

    // Audio thread: appends as much as fits; a full buffer ends the capture. When the lock is
    // busy, the block is not captured.
    void write(const float* samples, int n) noexcept;

private:
    juce::SpinLock lock;
    std::vector<float> buffer;
    std::atomic<int> fill{0};
    std::atomic<int> length{0};
    std::atomic<bool> capturing{false};
    std::atomic<int> generationCount{0};
};

}  // namespace vrn
