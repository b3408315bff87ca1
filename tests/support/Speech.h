#pragma once

// Test speech: a few sentences spoken by espeak-ng (installed by scripts/setup), made on
// first use in a temporary folder and resampled to the requested rate.

#include <string>
#include <vector>

namespace vrn::test
{

// Mono speech at the given rate, peak about -6 dBFS, with half a second of silence before
// and after. Empty when espeak-ng is not available.
std::vector<float> spokenSentences(double sampleRate);

// White and pink noise with a given RMS level.
std::vector<float> whiteNoise(size_t length, double rms, unsigned seed = 1);
std::vector<float> pinkNoise(size_t length, double rms, unsigned seed = 1);

}  // namespace vrn::test
