#pragma once

// The most recent original and processed samples, for the equaliser editor's spectrum
// analyser. The input callback writes; the message thread reads the newest 4,096 samples of
// either ring. The writer never waits: a reader copies while writing goes on and then checks
// that the samples it copied were not overwritten meanwhile (the write position moved by less
// than the ring's spare room), retrying a few times otherwise.

#include <array>
#include <atomic>
#include <cstdint>

namespace vrn
{

class History
{
public:
    static constexpr int ringSize = 8192;
    static constexpr int readSize = 4096;

    // Audio thread: appends one chunk of original and processed samples.
    void write(const float* original, const float* processed, int n);

    // Message thread: the newest readSize samples of one ring, oldest first.
    void read(bool processed, float* out) const;

private:
    std::array<std::atomic<float>, ringSize> originalRing{};
    std::array<std::atomic<float>, ringSize> processedRing{};
    std::atomic<std::uint64_t> written{0};  // total samples ever written
};

}  // namespace vrn
