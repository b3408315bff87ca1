#include "dsp/Enhancer.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vrn
{
namespace
{
double bandGain(float db)
{
    return std::clamp(static_cast<double>(db), -12.0, 12.0);
}
}  // namespace

void Enhancer::prepare(double rate)
{
    sampleRate = rate;
    dcCoeff = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 10.0 / sampleRate);
    design();
    reset();
}

void Enhancer::setParams(const EnhancerParams& p)
{
    const bool toneChanged = p.bassDb != params.bassDb || p.warmthDb != params.warmthDb
                             || p.presenceDb != params.presenceDb || p.airDb != params.airDb;
    params = p;
    shape = makeShaper(p);
    if (toneChanged)
        design();  // coefficients only: a moving control must not click
}

void Enhancer::reset()
{
    for (Biquad* b : {&bass, &warmth, &presence, &air, &exciterHighPass})
        b->reset();
    dcPreviousInput = dcPreviousOutput = 0.0f;
}

void Enhancer::design()
{
    bass.setCoefficients(designBiquad(static_cast<int>(EqFilterType::LowShelf), sampleRate, 110.0, 0.7, bandGain(params.bassDb)));
    warmth.setCoefficients(designBiquad(static_cast<int>(EqFilterType::Bell), sampleRate, 220.0, 0.8, bandGain(params.warmthDb)));
    presence.setCoefficients(designBiquad(static_cast<int>(EqFilterType::Bell), sampleRate, 4000.0, 0.9, bandGain(params.presenceDb)));
    air.setCoefficients(designBiquad(static_cast<int>(EqFilterType::HighShelf), sampleRate, 11000.0, 0.7, bandGain(params.airDb)));
    exciterHighPass.setCoefficients(
        designBiquad(static_cast<int>(EqFilterType::HighPass), sampleRate, std::min(3000.0, 0.49 * sampleRate), 0.7071, 0.0));
}

float Enhancer::process(float x)
{
    // The side chain always runs, so switching the stage on does not start from a cold filter.
    const float h = exciterHighPass.process(x);
    if (!params.enabled)
        return x;
    std::array<Biquad*, 4> bands;
    const int n = activeToneBands(bands);
    float y = x;
    for (int b = 0; b < n; ++b)
        y = bands[static_cast<size_t>(b)]->process(y);
    y = shape.curve(h, y);
    return shape.saturation > 0.0f ? blockDc(y) : y;
}

int Enhancer::activeToneBands(std::array<Biquad*, 4>& bands)
{
    const std::pair<Biquad*, float> all[] = {{&bass, params.bassDb}, {&warmth, params.warmthDb}, {&presence, params.presenceDb},
                                             {&air, params.airDb}};
    int n = 0;
    for (const auto& [band, db] : all)
        if (db != 0.0f)
            bands[static_cast<size_t>(n++)] = band;
    return n;
}

Enhancer::Shaper Enhancer::makeShaper(const EnhancerParams& p)
{
    const float s = std::clamp(p.saturation, 0.0f, 1.0f);
    return {std::clamp(p.exciter, 0.0f, 1.0f), s, 1.0f + 4.0f * s, 0.15f * s, fastTanh(0.15f * s), p.satType == 0};
}

VRN_ALWAYS_INLINE float Enhancer::Shaper::curve(float h, float y) const
{
    if (exciter > 0.0f)
        y = excite(h, y);
    if (saturation > 0.0f)
        y = tube ? saturate<true>(y) : saturate<false>(y);
    return y;
}

VRN_ALWAYS_INLINE float Enhancer::blockDc(float mixed)
{
    // Removes the offset the tube's bias leaves.
    const float out = flushTiny(dcCoeff * dcPreviousOutput + (mixed - dcPreviousInput));
    dcPreviousInput = mixed;
    dcPreviousOutput = out;
    return out;
}

// The side chain into sideChain and the active tone bands (sizeof...(K) of them) in place, in
// one loop so that the filters' recursions overlap.
template <size_t... K>
void Enhancer::filterPiece(float* samples, int count, const std::array<Biquad*, 4>& bands, std::index_sequence<K...>)
{
    Biquad::Working high = exciterHighPass.working();
    [[maybe_unused]] std::array<Biquad::Working, sizeof...(K)> tone{bands[K]->working()...};
    for (int i = 0; i < count; ++i)
    {
        float y = samples[i];
        sideChain[static_cast<size_t>(i)] = high.step(y);
        ((y = tone[K].step(y)), ...);
        samples[i] = y;
    }
    exciterHighPass.keep(high);
    (bands[K]->keep(tone[K]), ...);
}

void Enhancer::processBlock(float* samples, int count)
{
    std::array<Biquad*, 4> bands;
    const int n = params.enabled ? activeToneBands(bands) : 0;
    for (int start = 0; start < count; start += sideChainPiece)
    {
        float* x = samples + start;
        const int length = std::min(count - start, sideChainPiece);
        switch (n)  // while the stage is off only the side chain runs (n is 0)
        {
            case 0: filterPiece(x, length, bands, std::make_index_sequence<0>()); break;
            case 1: filterPiece(x, length, bands, std::make_index_sequence<1>()); break;
            case 2: filterPiece(x, length, bands, std::make_index_sequence<2>()); break;
            case 3: filterPiece(x, length, bands, std::make_index_sequence<3>()); break;
            default: filterPiece(x, length, bands, std::make_index_sequence<4>()); break;
        }
        if (!params.enabled)
            continue;
        // The curves have no state: every sample of the piece can be worked on at once, a loop
        // for each so that the compiler can take several samples per instruction. Only the DC
        // blocker is a recursion, and it runs on its own.
        const Shaper s = shape;  // a local copy, which the samples cannot alias
        if (s.exciter > 0.0f)
            for (int i = 0; i < length; ++i)
                x[i] = s.excite(sideChain[static_cast<size_t>(i)], x[i]);
        if (s.saturation > 0.0f)
        {
            if (s.tube)
                for (int i = 0; i < length; ++i)
                    x[i] = s.saturate<true>(x[i]);
            else
                for (int i = 0; i < length; ++i)
                    x[i] = s.saturate<false>(x[i]);
            float in = dcPreviousInput, out = dcPreviousOutput;
            const float c = dcCoeff;
            for (int i = 0; i < length; ++i)
            {
                out = flushTiny(c * out + (x[i] - in));
                in = x[i];
                x[i] = out;
            }
            dcPreviousInput = in;
            dcPreviousOutput = out;
        }
    }
}

}  // namespace vrn
