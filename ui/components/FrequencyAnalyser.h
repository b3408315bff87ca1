#pragma once

// The live levels by frequency that a page draws: the newest 4,096 samples before and after
// the chain, from the engine's history, Hann-windowed and transformed into 2,049 bins in dB.
// A bin rises at once and falls by a quarter of the way per refresh, so peaks are seen but the
// picture does not flicker. A full-scale sine reads about 0 dB. Message thread only.

#include "dsp/Fft.h"

#include <complex>
#include <vector>

namespace vrn
{
class AudioEngine;
}

namespace vrn::ui
{

class FrequencyAnalyser
{
public:
    static constexpr int fftSize = 4096;
    static constexpr int binCount = fftSize / 2 + 1;

    // One refresh from the engine's history at the input's running rate (0 when none runs);
    // the levels before the chain only withOriginal.
    void update(AudioEngine& engine, double inputRate, bool withOriginal = true);

    // How many refreshes one update stands for (a page that analyses every other refresh gives 2):
    // the fall per update grows so that a level falls as fast per second.
    void setRefreshesPerUpdate(int refreshes);

    const std::vector<float>& before() const { return beforeDb; }
    const std::vector<float>& after() const { return afterDb; }
    double binWidth() const { return rate / fftSize; }

private:
    void prepare();
    void analyse(const float* samples, std::vector<float>& levelsDb);

    std::vector<float> window, work, originalHistory, processedHistory, beforeDb, afterDb;
    std::vector<std::complex<float>> bins;
    RealFft fft{fftSize};
    double rate = 48000.0;
    float fall = 0.25f;
};

}  // namespace vrn::ui
