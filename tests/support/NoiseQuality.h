#pragma once

// The noise-suppression quality measurement shared by bench/noise_quality and its test.

#include <vector>

namespace vrn::test
{

struct NoiseQualityRow
{
    int engine, level;
    double snrDb;
    double pauseNoiseDb;    // output against input in the pauses (negative: noise lowered)
    double speechChangeDb;  // output against the clean speech in the speech segments
};

// Every engine (AI, classic), level 1 .. 3 and SNR of 0, 10 and 20 dB, at 48 kHz, with white
// and pink noise mixed half and half. Empty when no test speech can be made.
std::vector<NoiseQualityRow> measureNoiseQuality(const std::vector<double>& snrs = {0.0, 10.0, 20.0});

}  // namespace vrn::test
