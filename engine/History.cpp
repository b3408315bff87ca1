#include "engine/History.h"

namespace vrn
{

void History::write(const float* original, const float* processed, int n)
{
    std::uint64_t position = written.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i, ++position)
    {
        const auto index = static_cast<size_t>(position & (ringSize - 1));
        originalRing[index].store(original[i], std::memory_order_relaxed);
        processedRing[index].store(processed[i], std::memory_order_relaxed);
    }
    written.store(position, std::memory_order_release);
}

void History::read(bool processed, float* out) const
{
    const auto& ring = processed ? processedRing : originalRing;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const std::uint64_t end = written.load(std::memory_order_acquire);
        const std::uint64_t start = end - readSize;  // wraps like the index: (index - 4096) & 8191
        for (int i = 0; i < readSize; ++i)
            out[i] = ring[static_cast<size_t>((start + static_cast<std::uint64_t>(i)) & (ringSize - 1))].load(std::memory_order_relaxed);
        // Samples from start on are intact while the writer has moved on by less than the spare room.
        if (written.load(std::memory_order_acquire) - end < static_cast<std::uint64_t>(ringSize - readSize))
            return;
    }
}

}  // namespace vrn
