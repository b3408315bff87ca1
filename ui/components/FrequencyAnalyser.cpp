/*
 * Turns the engine's sample history into decaying dB levels per bin. prepare allocates the buffers
 * and window once, on first use. update then reads the history after the chain, and optionally the
 * one before it, and runs analyse on each. analyse windows the samples, runs the FFT, converts
 * magnitudes to dB and applies the rise-at-once, fall-gradually rule into the stored levels.
 */
#include "ui/components/FrequencyAnalyser.h"

#include "engine/AudioEngine.h"

#include <cmath>
#include <numbers>

namespace vrn::ui
{

void FrequencyAnalyser::prepare()
{
    // A non-empty window marks the buffers as already prepared, so repeated calls cost nothing.
    if (!window.empty())
        return;
    window.resize(fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / fftSize));
    work.resize(fftSize);
    originalHistory.resize(fftSize);
    processedHistory.resize(fftSize);
    bins.resize(binCount);
    beforeDb.assign(binCount, -120.0f);
    afterDb.assign(binCount, -120.0f);
}

void FrequencyAnalyser::update(AudioEngine& engine, double inputRate, bool withOriginal)
{
    prepare();
    // A non-positive rate falls back to 48 kHz, so binWidth stays finite.
    rate = inputRate > 0.0 ? inputRate : 48000.0;
    if (withOriginal)
    {
        engine.getHistory(false, originalHistory.data());
        analyse(originalHistory.data(), beforeDb);
    }
    engine.getHistory(true, processedHistory.data());
    analyse(processedHistory.data(), afterDb);
}

void FrequencyAnalyser::analyse(const float* samples, std::vector<float>& levelsDb)
{
    for (int i = 0; i < fftSize; ++i)
        work[static_cast<size_t>(i)] = samples[i] * window[static_cast<size_t>(i)];
    fft.forward(work.data(), bins.data());
    for (int k = 0; k < binCount; ++k)
    {
        // 1024 is fftSize / 4: a sine's bin holds N / 2 times its amplitude and the Hann window
        // halves that, so full scale reads about 0 dB.
        const float magnitude = std::abs(bins[static_cast<size_t>(k)]) / 1024.0f;
        // The 1e-9 floor keeps log10 away from zero and bottoms out at -180 dB.
        const float db = 20.0f * std::log10(std::max(magnitude, 1e-9f));
        float& stored = levelsDb[static_cast<size_t>(k)];
        stored = db > stored ? db : stored + (db - stored) * fall;
    }
}

void FrequencyAnalyser::setRefreshesPerUpdate(int refreshes)
{
    // Gives the fall of n refreshes in one step: n = 2 yields 1 - 0.5625 = 0.4375, the same as two
    // falls of 0.25.
    fall = 1.0f - std::pow(0.75f, static_cast<float>(std::max(1, refreshes)));
}

}  // namespace vrn::ui
