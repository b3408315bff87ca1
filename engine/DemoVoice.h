#pragma once

// The synthetic voice the demo feed drives the chain with when the program renders its
// screenshots: syllables at 3.7 per second in 2.1 s phrases with 0.5 s pauses, a gliding pitch
// around 135 Hz with 28 formant-weighted harmonics, a little mains hum and noise. The voice's
// clock runs on across calls; the noise restarts at the same seed with every call of start.

#include <cstdint>

namespace vrn
{

class DemoVoice
{
public:
    static constexpr double sampleRate = 48000.0;

    // Begins a run: the noise generator restarts at its seed, the voice continues.
    void start() { noiseState = 1234; }

    // Writes the next n samples.
    void render(float* out, int n);

private:
    double clock = 0.0;  // running sample counter
    double phase = 0.0;  // the fundamental's accumulated phase; harmonic k runs at k times it
    std::uint64_t noiseState = 1234;
};

}  // namespace vrn
