#pragma once

// Level measurements of recorded takes, shared by the test recording, the calibration and the
// recording studio.

#include <vector>

namespace vrn
{

// 10·log10 of the mean square (floored at 1e-14 inside), at least -120; -120 for no samples.
float rmsDb(const std::vector<float>& samples);

}  // namespace vrn
