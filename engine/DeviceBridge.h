#pragma once

// Carries one mono signal from the input device's callback (the producer) to one output
// device's callback (the consumer), each on its own clock and possibly at its own rate. A
// lock-free ring keeps a few milliseconds in flight; the consumer resamples with a 4-point
// cubic interpolator whose ratio is steered (by at most 1 %) toward a target fill, so clock
// drift and rate differences are absorbed. Exactly one producer and one consumer thread;
// configure may run on the thread that starts a device. write and read never allocate,
// lock or make system calls.

#include <atomic>
#include <cstdint>
#include <vector>

namespace vrn
{

class DeviceBridge
{
public:
    static constexpr std::uint64_t capacity = 65535;  // usable samples; the ring holds 65,536

    DeviceBridge();

    // Rates of the producer and the consumer, and the safety margin in milliseconds (at least
    // 64 source samples). Requests a re-centring of the ring.
    void configure(double sourceRate, double targetRate, double targetMilliseconds);

    // Producer: appends up to n samples (the rest is dropped when the ring is full). now is
    // the monotonic clock in seconds, the same for every chunk of one input callback.
    void write(const float* samples, int n, double now);

    // Consumer: fills exactly n samples with interpolated audio, or silence while waiting.
    void read(float* out, int n, double now);

    int underruns() const { return underrunCount.load(std::memory_order_relaxed); }
    float fillSamples() const { return displayFill.load(std::memory_order_relaxed); }  // smoothed, source samples
    double fillMilliseconds() const;
    double targetFill() const { return targetFillSamples.load(std::memory_order_relaxed); }
    double sourceSampleRate() const { return sourceRate.load(std::memory_order_relaxed); }

private:
    std::vector<float> buffer;
    static constexpr std::uint64_t mask = capacity;

    std::atomic<std::uint64_t> writePosition{0};
    std::atomic<std::uint64_t> readPosition{0};
    std::atomic<double> sourceRate{48000.0};
    std::atomic<double> targetRate{48000.0};
    std::atomic<double> targetFillSamples{144.0};
    std::atomic<bool> resetRequested{true};
    std::atomic<float> displayFill{0.0f};
    std::atomic<double> lastWriteTime{0.0};
    std::atomic<int> lastWriteSize{0};
    std::atomic<int> underrunCount{0};

    static constexpr double steeringGain = 0.1;     // ratio change per relative fill error
    static constexpr double errorSmoothing = 0.05;  // per read, against callback jitter

    // Consumer only.
    double readFraction = 0.0;
    double rateError = 0.0;
    double smoothedFill = 0.0;
    bool waitingForFill = true;
};

}  // namespace vrn
