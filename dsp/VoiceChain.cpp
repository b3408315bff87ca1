#include "dsp/VoiceChain.h"

#include "dsp/DspMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vrn
{
namespace
{

float dbToGain(float db, float lower, float upper)
{
    const float clamped = std::isfinite(db) ? std::clamp(db, lower, upper) : lower;
    return static_cast<float>(std::pow(10.0, clamped / 20.0));
}

// Replaces NaN, infinities and denormal-sized values by 0.
float clean(float x)
{
    return std::isfinite(x) && std::fabs(x) >= 1e-20f ? x : 0.0f;
}

void mergeMaximum(std::atomic<float>& target, float value)
{
    float seen = target.load(std::memory_order_relaxed);
    while (value > seen && !target.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

}  // namespace

void VoiceChain::prepare(double rate, int blockSize)
{
    sampleRate = rate;
    const bool wholeFrames = NoiseSuppressor::aiRate(rate) && blockSize > 0 && blockSize % frameSize == 0;
    piece = wholeFrames ? frameSize : chunkSize;
    const int rampLength = std::max(1, static_cast<int>(std::floor(rate * rampSeconds)));
    inputGain.setLength(rampLength);
    outputGain.setLength(rampLength);
    inputGain.jumpTo(inputGain.targetValue());
    outputGain.jumpTo(outputGain.targetValue());

    highPass.prepare(rate);
    hum.prepare(rate);
    noise.prepare(rate, wholeFrames);
    voice.prepare(rate);
    inputFloor.prepare(rate);
    gate.prepare(rate);
    leveler.prepare(rate);
    eq.prepare(rate);
    deEsser.prepare(rate);
    compressor.prepare(rate);
    enhancer.prepare(rate);
    limiter.prepare(rate, limiterMaxLookaheadMs);

    firstParams = true;
    setParams(params);
}

bool VoiceChain::gateKeyedByVoice(const ChainParams& p) const
{
    return p.gate.voiceKey && p.gate.enabled && p.gate.mode == 1 && p.noise.level > 0 && noise.aiRuns();
}

void VoiceChain::setParams(const ChainParams& p)
{
    params = p;

    const float inputTarget = p.input.mute ? 0.0f : dbToGain(p.input.gainDb, -24.0f, 36.0f);
    const float outputTarget = dbToGain(p.output.gainDb, -24.0f, 24.0f);
    if (firstParams)
    {
        inputGain.jumpTo(inputTarget);
        outputGain.jumpTo(outputTarget);
        firstParams = false;
    }
    else
    {
        inputGain.fadeTo(inputTarget);
        outputGain.fadeTo(outputTarget);
    }

    highPass.setParams(p.highPass);
    hum.setParams(p.hum);
    if (p.noise.level != noise.getLevel())
    {
        noise.setLevel(p.noise.level);
        noise.reset();
    }
    noise.setEngine(p.noise.engine);
    gate.setParams(p.gate);
    gate.setVoiceKeyed(gateKeyedByVoice(p), voiceKeyThreshold);
    leveler.setParams(p.leveler);
    eq.setParams(p.eq);
    deEsser.setParams(p.deEsser);
    compressor.setParams(p.comp);
    enhancer.setParams(p.enhancer);
    limiter.setParams(p.limiter);
}

void VoiceChain::process(float* samples, int count)
{
    float inPeak = 0.0f, outPeak = 0.0f;
    double inSquares = 0.0, outSquares = 0.0;
    int inClips = 0;
    bool faulted = false;

    // The chain's own per-sample states in locals, which the compiler can keep in registers
    // (the samples could alias the members).
    GainRamp inGain = inputGain, outGain = outputGain;
    NoiseFloorTracker floor = inputFloor;
    VoiceDetector detector = voice;

    // High-pass and hum filter: one cascade, so that their sections overlap.
    Biquad* filters[HighPassFilter::maxSections + HumFilter::maxSections];
    const int highPassSections = highPass.runningSections(filters);
    const int filterSections = highPassSections + hum.runningSections(filters + highPassSections);

    // Each stage runs over a piece of the block in turn, which keeps its coefficients and
    // state in registers; every sample still passes the stages in the same order.
    for (int start = 0; start < count; start += piece)
    {
        float* x = samples + start;
        const int n = std::min(piece, count - start);

        for (int i = 0; i < n; ++i)
        {
            const float in = clean(x[i]);
            const float magnitude = std::fabs(in);
            if (magnitude >= 0.999f)
                ++inClips;
            inPeak = std::max(inPeak, magnitude);
            inSquares += static_cast<double>(in) * in;
            const float gained = in * inGain.next();
            // Full scale times the largest gain can overflow. The microphone's floor is only
            // read after the block: it follows this piece below, in the voice detector's loop,
            // where the two trackers' recursions overlap.
            gainedInput[static_cast<size_t>(i)] = x[i] = std::isfinite(gained) ? gained : 0.0f;
        }

        processCascade(filters, filterSections, x, n);
        const bool keyed = gate.isVoiceKeyed();
        noise.processBlock(x, n, keyed ? voiceProbabilities.data() : nullptr);
        for (int i = 0; i < n; ++i)
        {
            // The gate may hold a fault back (closed, or still in its lookahead): look here too.
            faulted = faulted || !std::isfinite(x[i]);
            detector.process(x[i]);
            voiceFlags[static_cast<size_t>(i)] = detector.active();
            floor.process(gainedInput[static_cast<size_t>(i)]);
        }
        gate.processBlock(x, n, keyed ? voiceProbabilities.data() : nullptr);
        leveler.processBlock(x, voiceFlags.data(), n);
        eq.processBlock(x, n);
        deEsser.processBlock(x, n);
        compressor.processBlock(x, n);
        enhancer.processBlock(x, n);
        for (int i = 0; i < n; ++i)
            x[i] *= outGain.next();
        limiter.processBlock(x, n);

        for (int i = 0; i < n; ++i)
        {
            faulted = faulted || !std::isfinite(x[i]);
            const float out = clean(x[i]);
            x[i] = out;
            outPeak = std::max(outPeak, std::fabs(out));
            outSquares += static_cast<double>(out) * out;
        }
    }
    inputGain = inGain;
    outputGain = outGain;
    inputFloor = floor;
    voice = detector;

    // A stage that overflowed would keep NaN in its state and silence the voice for good:
    // clear the states so the next block starts clean.
    if (faulted)
    {
        reset();
        voice.prepare(sampleRate);
        inputFloor.prepare(sampleRate);
    }

    publishMeters(inPeak, inSquares, outPeak, outSquares, count, inClips);
}

void VoiceChain::publishMeters(float inPeak, double inSquares, float outPeak, double outSquares, int count, int inClips)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    auto& m = chainMeters;
    mergeMaximum(m.inputPeak, inPeak);
    mergeMaximum(m.outputPeak, outPeak);
    if (count > 0)
    {
        m.inputRms.store(static_cast<float>(std::sqrt(inSquares / count)), relaxed);
        m.outputRms.store(static_cast<float>(std::sqrt(outSquares / count)), relaxed);
    }
    m.gateGainDb.store(amplitudeToDb(gate.gain()), relaxed);
    m.deEsserGainDb.store(deEsser.gainDb(), relaxed);
    m.compReductionDb.store(-compressor.gainDb(), relaxed);
    m.limiterGainDb.store(amplitudeToDb(limiter.gain()), relaxed);
    m.levelerGainDb.store(leveler.gainDb(), relaxed);
    m.noiseFloorDb.store(10.0f * std::log10(std::max(voice.floorPower(), 1e-12f)), relaxed);
    m.inputNoiseFloorDb.store(inputFloor.floorDb(), relaxed);
    m.noiseReductionDb.store(params.noise.level != 0 ? noise.measuredReductionDb() : 0.0f, relaxed);
    m.voiceActive.store(voice.active(), relaxed);
    m.gateOpen.store(!params.gate.enabled || gate.isOpen(), relaxed);
    m.gateLevelDb.store(gate.levelDb(), relaxed);
    m.gateThresholdDb.store(params.gate.thresholdDb, relaxed);
    m.limiterClipCount.store(limiter.clipCount(), relaxed);
    if (inClips > 0)
        m.inputClipCount.fetch_add(inClips, relaxed);
}

void VoiceChain::reset()
{
    highPass.reset();
    hum.reset();
    noise.reset();
    gate.reset();
    leveler.reset();
    eq.reset();
    deEsser.reset();
    compressor.reset();
    enhancer.reset();
    limiter.reset();
}

void VoiceChain::setNoiseProfile(const float* powerSpectrum, int bins)
{
    noise.setNoiseProfile(powerSpectrum, bins);
}

int VoiceChain::latencySamples() const
{
    return noise.latencySamples() + gate.latencySamples() + limiter.latencySamples();
}

std::vector<float> VoiceChain::renderOffline(const ChainParams& p, const std::vector<float>& input, double rate,
                                             float keyThreshold)
{
    return render(p, input, rate, {}, keyThreshold);
}

std::vector<float> VoiceChain::renderOffline(const ChainParams& p, const std::vector<float>& input, double rate,
                                             const std::vector<float>& noiseProfile)
{
    return render(p, input, rate, noiseProfile, Gate::voiceKeyThreshold);
}

std::vector<float> VoiceChain::render(const ChainParams& p, const std::vector<float>& input, double rate,
                                      const std::vector<float>& noiseProfile, float keyThreshold)
{
    // Flush-to-zero, as in the live callbacks: the network has states of its own that would
    // sink into subnormal numbers in silence.
    const juce::ScopedNoDenormals noDenormals;
    auto chain = std::make_unique<VoiceChain>();
    chain->voiceKeyThreshold = keyThreshold;
    chain->setParams(p);
    chain->prepare(rate, offlineBlock);
    if (!noiseProfile.empty())
        chain->setNoiseProfile(noiseProfile.data(), static_cast<int>(noiseProfile.size()));

    // Whole blocks only: the end is padded with silence past the delayed end.
    const size_t latency = static_cast<size_t>(chain->latencySamples());
    constexpr size_t block = offlineBlock;
    std::vector<float> work((input.size() + latency + block - 1) / block * block, 0.0f);
    std::copy(input.begin(), input.end(), work.begin());
    for (size_t start = 0; start < work.size(); start += block)
        chain->process(work.data() + start, static_cast<int>(block));

    const auto begin = work.begin() + static_cast<std::ptrdiff_t>(latency);
    return {begin, begin + static_cast<std::ptrdiff_t>(input.size())};
}

}  // namespace vrn
