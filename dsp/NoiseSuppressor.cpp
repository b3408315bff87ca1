#include "dsp/NoiseSuppressor.h"

#include "dsp/DspMath.h"

#include <rnnoise.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vrn
{
namespace
{

struct LevelSettings
{
    float gainFloor, overSubtraction;  // classic engine
    float dryMix, pauseGain;           // AI engine's speech gate
};

LevelSettings levelSettings(int level)
{
    switch (level)
    {
        case 1: return {std::pow(10.0f, -0.7f), 1.5f, std::pow(10.0f, -0.7f), 1.0f};
        case 2: return {std::pow(10.0f, -1.3f), 2.2f, 0.0f, std::pow(10.0f, -1.5f)};
        case 3: return {std::pow(10.0f, -2.1f), 3.0f, 0.0f, 0.0f};
        default: return {1.0f, 1.0f, 0.0f, 1.0f};
    }
}

float cleanSample(float v)
{
    return std::isfinite(v) && std::fabs(v) >= 1e-20f ? v : 0.0f;
}

}  // namespace

NoiseSuppressor::~NoiseSuppressor()
{
    if (rnnoise != nullptr)
        rnnoise_destroy(rnnoise);
}

void NoiseSuppressor::prepare(double rate, bool wholeFrameBlocks)
{
    sampleRate = rate;
    wholeFrames = wholeFrameBlocks;
    const bool at48k = aiRate(rate);
    if (at48k && rnnoise == nullptr)
        rnnoise = rnnoise_create(nullptr);  // the library's built-in model
    aiUsable = at48k && rnnoise != nullptr;

    for (auto* frame : {&aiInput, &aiPrevious, &aiDry, &aiNetworkIn, &aiNetworkOut, &aiOutput})
        frame->assign(aiFrameSize, 0.0f);

    int n = 256;
    while (n < static_cast<int>(std::floor(rate * 0.0105)))
        n *= 2;
    fft = RealFft(n);
    hop = n / 2;
    bins = n / 2 + 1;
    window.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)  // square root of a periodic Hann window, for analysis and synthesis
        window[static_cast<size_t>(i)] = static_cast<float>(std::sqrt(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n)));
    inputFrame.assign(static_cast<size_t>(n), 0.0f);
    accumulator.assign(static_cast<size_t>(n), 0.0f);
    outputHop.assign(static_cast<size_t>(hop), 0.0f);
    probabilityDelay.assign(static_cast<size_t>(n), 0.0f);
    spectrum.assign(static_cast<size_t>(bins), {});
    timeScratch.assign(static_cast<size_t>(n), 0.0f);
    spectrumPower.assign(static_cast<size_t>(bins), 0.0f);
    cleanPower.assign(static_cast<size_t>(bins), 0.0f);
    noisePower.assign(static_cast<size_t>(bins), 1e-9f);
    smoothedPower.assign(static_cast<size_t>(bins), 0.0f);
    gain.assign(static_cast<size_t>(bins), 1.0f);
    unsmoothedGain.assign(static_cast<size_t>(bins), 1.0f);
    noiseInitialised = false;
    noiseRise = static_cast<float>(std::pow(10.0, 0.15 * hop / rate));

    applyLevelSettings();
    reset();
}

void NoiseSuppressor::setWholeFrames(bool on)
{
    wholeFrames = on;
    reset();
}

void NoiseSuppressor::setLevel(int newLevel)
{
    level = newLevel;
    applyLevelSettings();
}

void NoiseSuppressor::setEngine(int newEngine)
{
    if (newEngine == engine)
        return;
    engine = newEngine;
    applyLevelSettings();  // the classic stage's settings depend on whether the AI engine runs
    reset();
}

void NoiseSuppressor::applyLevelSettings()
{
    const LevelSettings s = levelSettings(level);
    dryMix = s.dryMix;
    pauseGain = s.pauseGain;
    // Behind the network at level 3, the classic stage works at the gentler level-2 settings.
    const LevelSettings classic = level == 3 && aiRuns() ? levelSettings(2) : s;
    gainFloor = classic.gainFloor;
    overSubtraction = classic.overSubtraction;
}

void NoiseSuppressor::reset()
{
    std::fill(inputFrame.begin(), inputFrame.end(), 0.0f);
    std::fill(accumulator.begin(), accumulator.end(), 0.0f);
    std::fill(outputHop.begin(), outputHop.end(), 0.0f);
    std::fill(cleanPower.begin(), cleanPower.end(), 0.0f);
    std::fill(gain.begin(), gain.end(), 1.0f);
    // Behind the network fed whole frames, the classic stage's frames start where they would
    // behind the buffered network, a frame later: the same frames, so the same sound.
    hopPosition = wholeFrames && aiRuns() && level == 3 ? aiFrameSize % hop : 0;
    for (auto* frame : {&aiInput, &aiPrevious, &aiDry, &aiOutput})
        std::fill(frame->begin(), frame->end(), 0.0f);
    framePos = 0;
    hangover = 0;
    speechGain = pauseGain;
    outputProbability = 0.0f;
    std::fill(probabilityDelay.begin(), probabilityDelay.end(), 0.0f);
    probabilityDelayPosition = 0;
    if (rnnoise != nullptr)
        rnnoise_init(rnnoise, nullptr);

    // The noise estimate survives: a level or engine change must not forget the room. Only an
    // estimate spoilt by an overflow (non-finite) starts again.
    const bool spoilt = std::any_of(noisePower.begin(), noisePower.end(), [](float v) { return !std::isfinite(v); })
                        || std::any_of(smoothedPower.begin(), smoothedPower.end(), [](float v) { return !std::isfinite(v); });
    if (spoilt)
    {
        std::fill(noisePower.begin(), noisePower.end(), 1e-9f);
        std::fill(smoothedPower.begin(), smoothedPower.end(), 0.0f);
        noiseInitialised = false;
    }
}

int NoiseSuppressor::latencySamples() const
{
    if (level == 0 || !(sampleRate > 0.0))
        return 0;
    if (aiRuns())
        return ((wholeFrames ? 0 : 1) + networkDelayFrames) * aiFrameSize + (level == 3 ? fft.size() : 0);
    return fft.size();
}

float NoiseSuppressor::process(float x)
{
    if (level == 0)
        return x;
    if (aiRuns())
    {
        const float y = processAi(x);
        if (level != 3)
            return y;
        x = y;
    }
    return processClassic(x);
}

float NoiseSuppressor::processAi(float x)
{
    const auto pos = static_cast<size_t>(framePos);
    const float out = aiOutput[pos];
    aiInput[pos] = x;
    if (++framePos == aiFrameSize)
    {
        framePos = 0;
        processAiFrame();
    }
    return out;
}

void NoiseSuppressor::processAiFrame()
{
    constexpr float scale = 32767.0f;  // the network was trained on 16-bit sample values
    for (int i = 0; i < aiFrameSize; ++i)
        aiNetworkIn[static_cast<size_t>(i)] = std::clamp(aiInput[static_cast<size_t>(i)], -1.0f, 1.0f) * scale;
    const float p = rnnoise_process_frame(rnnoise, aiNetworkOut.data(), aiNetworkIn.data());
    vadProbability = p;

    // Speech gate: full gain while the network hears speech and for 19 frames after it.
    float target;
    if (p > 0.7f)
    {
        hangover = 20;
        target = 1.0f;
    }
    else if (hangover > 0)
    {
        --hangover;
        target = hangover > 0 ? 1.0f : pauseGain;
    }
    else
    {
        target = pauseGain;
    }

    // The network's output lags its input (networkDelayFrames): the dry signal is the input
    // frame that lines up with it. The gain ramps across the frame to the new target.
    double outSquares = 0.0, drySquares = 0.0;
    const float step = (target - speechGain) / static_cast<float>(aiFrameSize);
    for (int i = 0; i < aiFrameSize; ++i)
    {
        const auto k = static_cast<size_t>(i);
        const float wet = cleanSample(aiNetworkOut[k] * (1.0f / scale));
        const float g = speechGain + static_cast<float>(i + 1) * step;
        aiOutput[k] = (aiDry[k] * dryMix + wet) * g;
        outSquares += static_cast<double>(aiOutput[k]) * aiOutput[k];
        drySquares += static_cast<double>(aiDry[k]) * aiDry[k];
    }
    speechGain = target;
    outputProbability = p;
    static_assert(networkDelayFrames == 2);
    std::swap(aiDry, aiPrevious);  // swapping buffers allocates nothing
    std::swap(aiPrevious, aiInput);

    if (level != 3)
        reductionDb = drySquares > 1e-12 ? static_cast<float>(10.0 * std::log10(std::max(outSquares / drySquares, 1e-12))) : 0.0f;
}

float NoiseSuppressor::processClassic(float x)
{
    const float out = outputHop[static_cast<size_t>(hopPosition)];
    inputFrame[static_cast<size_t>(fft.size() - hop + hopPosition)] = x;
    if (++hopPosition == hop)
    {
        processClassicFrame();
        hopPosition = 0;
    }
    return out;
}

void NoiseSuppressor::analyse(const float* frame)
{
    const int n = fft.size();
    for (int i = 0; i < n; ++i)
        timeScratch[static_cast<size_t>(i)] = window[static_cast<size_t>(i)] * frame[i];
    fft.forward(timeScratch.data(), spectrum.data());
    for (int k = 0; k < bins; ++k)
        spectrumPower[static_cast<size_t>(k)] = std::norm(spectrum[static_cast<size_t>(k)]);
}

void NoiseSuppressor::processClassicFrame()
{
    const int n = fft.size();
    analyse(inputFrame.data());

    for (size_t k = 0; k < static_cast<size_t>(bins); ++k)
    {
        const float P = spectrumPower[k];
        smoothedPower[k] = flushTiny(0.3f * P + 0.7f * smoothedPower[k]);
        float& noise = noisePower[k];
        if (noiseInitialised)
            noise = noise > smoothedPower[k] ? 0.9f * noise + 0.1f * smoothedPower[k]  // falls quickly
                                             : noise * noiseRise;                      // rises slowly
        else
            noise = std::max(smoothedPower[k], 1e-12f);
        noise = std::max(noise, 1e-12f);

        // Decision-directed a-priori signal-to-noise ratio and the Wiener gain.
        const float scaledNoise = noise * overSubtraction;
        const float xi = 0.02f * std::max(P / scaledNoise - 1.0f, 0.0f) + 0.98f * cleanPower[k] / scaledNoise;
        unsmoothedGain[k] = std::max(xi / (xi + 1.0f), gainFloor);
    }
    noiseInitialised = true;

    gain[0] = unsmoothedGain[0];
    gain[static_cast<size_t>(bins - 1)] = unsmoothedGain[static_cast<size_t>(bins - 1)];
    for (size_t k = 1; k + 1 < static_cast<size_t>(bins); ++k)
        gain[k] = 0.5f * unsmoothedGain[k] + 0.25f * unsmoothedGain[k - 1] + 0.25f * unsmoothedGain[k + 1];

    double kept = 0.0, total = 0.0;
    for (size_t k = 0; k < static_cast<size_t>(bins); ++k)
    {
        const float P = spectrumPower[k];
        cleanPower[k] = gain[k] * gain[k] * P;
        kept += cleanPower[k];
        total += P;
        spectrum[k] *= gain[k];  // the bins above N/2 mirror these
    }
    reductionDb = total > 0.0 ? static_cast<float>(10.0 * std::log10(std::max(kept / total, 1e-12))) : 0.0f;

    fft.inverse(spectrum.data(), timeScratch.data());
    const float norm = 1.0f / static_cast<float>(n);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        accumulator[i] += timeScratch[i] * norm * window[i];

    const auto h = static_cast<size_t>(hop);
    for (size_t i = 0; i < h; ++i)
        outputHop[i] = std::fabs(accumulator[i]) < 1e-20f ? 0.0f : accumulator[i];
    std::copy(accumulator.begin() + static_cast<std::ptrdiff_t>(h), accumulator.end(), accumulator.begin());
    std::fill(accumulator.end() - static_cast<std::ptrdiff_t>(h), accumulator.end(), 0.0f);
    std::copy(inputFrame.begin() + static_cast<std::ptrdiff_t>(h), inputFrame.end(), inputFrame.begin());
    std::fill(inputFrame.end() - static_cast<std::ptrdiff_t>(h), inputFrame.end(), 0.0f);
}

void NoiseSuppressor::setNoiseProfile(const float* powerSpectrum, int count)
{
    if (powerSpectrum == nullptr || count != bins)
        return;
    for (size_t k = 0; k < static_cast<size_t>(bins); ++k)
        noisePower[k] = smoothedPower[k] = std::max(powerSpectrum[k], 1e-12f);
    noiseInitialised = true;
}

void NoiseSuppressor::learnNoiseProfile(const float* samples, int count)
{
    const int n = fft.size();
    if (samples == nullptr || count < n || spectrum.empty())
        return;

    std::vector<double> sum(static_cast<size_t>(bins), 0.0);
    int frames = 0;
    for (int start = 0; start + n <= count; start += hop, ++frames)
    {
        analyse(samples + start);
        for (size_t k = 0; k < static_cast<size_t>(bins); ++k)
            sum[k] += spectrumPower[k];
    }
    const double divisor = frames < 2 ? 1.0 : frames;
    for (size_t k = 0; k < static_cast<size_t>(bins); ++k)
        noisePower[k] = smoothedPower[k] = std::max(static_cast<float>(sum[k] / divisor), 1e-12f);
    noiseInitialised = true;
}

void NoiseSuppressor::processBlock(float* samples, int count)
{
    processBlock(samples, count, nullptr);
}

void NoiseSuppressor::processBlock(float* samples, int count, float* probabilities)
{
    if (level == 0)
        return;
    // The engines' states are independent of each other: the AI engine may take the whole
    // block before the classic engine takes its output, as process does sample by sample.
    if (aiRuns())
    {
        if (wholeFrames && framePos == 0 && count % aiFrameSize == 0)
            processAiFrames(samples, count, probabilities);
        else
        {
            if (wholeFrames)
            {
                // From here on the frames are buffered; what the buffer holds was already played.
                wholeFrames = false;
                std::fill(aiOutput.begin(), aiOutput.end(), 0.0f);
            }
            processAiBlock(samples, count, probabilities);
        }
        if (level != 3)
            return;
        if (probabilities != nullptr)
            delayProbabilities(probabilities, count);
    }
    processClassicBlock(samples, count);
}

void NoiseSuppressor::delayProbabilities(float* probabilities, int count)
{
    // The classic stage delays the audio by its frame: the probabilities go the same way.
    const size_t size = probabilityDelay.size();
    for (int i = 0; i < count; ++i)
    {
        std::swap(probabilities[i], probabilityDelay[probabilityDelayPosition]);
        probabilityDelayPosition = ringNext(probabilityDelayPosition, size);
    }
}

namespace
{

// Hands n samples to a frame being gathered and takes the same number from the output ready
// for them: the in-and-out step of both engines' buffering.
void exchange(float* samples, float* gathered, const float* ready, int n)
{
    for (int k = 0; k < n; ++k)
    {
        gathered[k] = samples[k];
        samples[k] = ready[k];
    }
}

}  // namespace

void NoiseSuppressor::processAiBlock(float* samples, int count, float* probabilities)
{
    // Up to the end of the current frame at a time, as processAi does sample by sample.
    for (int i = 0; i < count;)
    {
        const int n = std::min(count - i, aiFrameSize - framePos);
        exchange(samples + i, aiInput.data() + framePos, aiOutput.data() + framePos, n);
        if (probabilities != nullptr)
            std::fill(probabilities + i, probabilities + i + n, outputProbability);
        i += n;
        framePos += n;
        if (framePos == aiFrameSize)
        {
            framePos = 0;
            processAiFrame();
        }
    }
}

void NoiseSuppressor::processClassicBlock(float* samples, int count)
{
    // Up to the end of the current hop at a time, as processClassic does sample by sample.
    for (int i = 0; i < count;)
    {
        const int n = std::min(count - i, hop - hopPosition);
        exchange(samples + i, inputFrame.data() + (fft.size() - hop + hopPosition), outputHop.data() + hopPosition, n);
        i += n;
        hopPosition += n;
        if (hopPosition == hop)
        {
            processClassicFrame();
            hopPosition = 0;
        }
    }
}

void NoiseSuppressor::processAiFrames(float* samples, int count, float* probabilities)
{
    for (int start = 0; start < count; start += aiFrameSize)
    {
        std::copy(samples + start, samples + start + aiFrameSize, aiInput.begin());
        processAiFrame();
        std::copy(aiOutput.begin(), aiOutput.end(), samples + start);
        if (probabilities != nullptr)
            std::fill(probabilities + start, probabilities + start + aiFrameSize, outputProbability);
    }
}

}  // namespace vrn
