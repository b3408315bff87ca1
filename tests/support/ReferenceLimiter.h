/*
 * A lookahead limiter. For each sample it stores the gain that the input needs to stay under the
 * ceiling and takes the minimum of the last L needs. It keeps a running sum of the last L minima
 * and averages it into a smoothed gain. That gain falls at once and recovers exponentially, and it
 * is applied to the input delayed by L - 1 samples. Any overshoot past the ceiling is counted,
 * measured and clipped.
 */
#pragma once

// The lookahead limiter written the plain way: the window minimum is found by scanning all L
// entries for every sample. The real Limiter must give exactly the same output; benchmarks
// compare their speed.

#include <algorithm>
#include <cmath>
#include <vector>

namespace vrn::test
{

class ReferenceLimiter
{
public:
    ReferenceLimiter(double sampleRate, double maxLookaheadMs, float ceilingDb, float releaseMs, float lookaheadMs)
    {
        // One more than the largest lookahead and at least 2; for example, 10 ms at 48 kHz gives
        // 481. The ring has n = capacity + 1 slots, so the slot L samples back is still unwritten
        // when it is read.
        capacity = std::max(static_cast<int>(std::ceil(maxLookaheadMs * 0.001 * sampleRate)) + 1, 2);
        n = capacity + 1;
        delay.assign(static_cast<size_t>(n), 0.0f);
        need.assign(static_cast<size_t>(n), 1.0f);
        minima.assign(static_cast<size_t>(n), 1.0f);
        ceiling = static_cast<float>(std::pow(10.0, std::clamp(ceilingDb, -24.0f, 0.0f) / 20.0));
        // A release under 5 ms is raised to 5 ms.
        releaseCoeff = static_cast<float>(std::exp(-1.0 / (std::max(releaseMs, 5.0f) * 0.001 * sampleRate)));
        // The lookahead in samples, at least 1 and at most capacity; 5 ms at 48 kHz gives 240.
        L = std::clamp(static_cast<int>(std::round(lookaheadMs * 0.001 * sampleRate)), 1, capacity);
        // All minima start at 1, so their window sum starts at L.
        sum = L;
    }

    float process(float x)
    {
        index = wrap(index + 1);
        delay[at(index)] = x;
        // For example, with a ceiling of 1.0 an input of 2.0 needs a gain of 0.5.
        need[at(index)] = std::fabs(x) > ceiling ? ceiling / std::fabs(x) : 1.0f;
        float m = 1.0f;
        for (int k = 0; k < L; ++k)
            m = std::min(m, need[at(wrap(index - k))]);
        // Adds the new minimum and drops the one leaving the window; the old value must be read
        // before minima[index] is overwritten.
        sum += static_cast<double>(m) - minima[at(wrap(index - L))];
        minima[at(index)] = m;
        // Once per turn of the ring, the running sum is rebuilt from the window so that
        // floating-point drift cannot build up.
        if (index == 0)
        {
            double exact = 0.0;
            for (int k = 0; k < L; ++k)
                exact += minima[at(wrap(index - k))];
            sum = exact;
        }
        const float average = static_cast<float>(sum / L);
        // Drops at once to a lower target, and climbs back toward a higher one by the release
        // coefficient.
        gain = gain > average ? average : (1.0f - releaseCoeff) * average + releaseCoeff * gain;
        float y = gain * delay[at(wrap(index - L + 1))];
        if (std::fabs(y) > ceiling)
        {
            ++clipCount;
            worstOvershoot = std::max(worstOvershoot, std::fabs(y) / ceiling - 1.0f);
            y = std::copysign(ceiling, y);
        }
        return y;
    }

    int clipCount = 0;
    float worstOvershoot = 0.0f;  // relative, before the safety clip

private:
    // Brings negative offsets such as index - L back into [0, n).
    int wrap(int i) const { return ((i % n) + n) % n; }
    static size_t at(int i) { return static_cast<size_t>(i); }

    int capacity, n, L, index = 0;
    float ceiling, releaseCoeff, gain = 1.0f;
    double sum;
    std::vector<float> delay, need, minima;
};

}  // namespace vrn::test
