/*
 * Measures how much a noise suppressor lowers the noise in pauses and how much it changes the
 * speech, over a grid of engines, levels and SNRs. The clean synthetic speech is labelled into 10
 * ms frames once. For each case, white plus pink noise scaled to the SNR is added, a fresh
 * NoiseSuppressor renders the mix with its latency removed, and the frame powers of input, output
 * and clean speech are compared in dB. Rows come in the order engine 1 then engine 0, then levels
 * 1 to 3, then the given SNRs.
 */
#include "tests/support/NoiseQuality.h"

#include "dsp/NoiseSuppressor.h"
#include "tests/support/Speech.h"

#include <cmath>
#include <memory>

namespace vrn::test
{
namespace
{

constexpr double rate = 48000.0;
// 480 samples at 48 kHz is one 10 ms frame; a tail shorter than a frame is never labelled or
// measured.
constexpr size_t frame = 480;

// Sum of squares over [from, to), not a mean, so frame powers add up across frames.
double power(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return sum;
}

}  // namespace

std::vector<NoiseQualityRow> measureNoiseQuality(const std::vector<double>& snrs)
{
    const auto speech = test::spokenSentences(rate);
    if (speech.empty())
        return {};

    // Label 10 ms frames of the clean speech: speech within 30 dB of its loudest frame,
    // pause where it is silent.
    double loudest = 0.0;
    for (size_t f = 0; f + frame <= speech.size(); f += frame)
        loudest = std::max(loudest, power(speech, f, f + frame));
    std::vector<bool> isSpeech, isPause;
    for (size_t f = 0; f + frame <= speech.size(); f += frame)
    {
        const double p = power(speech, f, f + frame);
        // 1e-3 is 30 dB below the loudest frame and 1e-9 is 90 dB below it; frames in between are
        // neither speech nor pause and count for nothing.
        isSpeech.push_back(p > loudest * 1e-3);
        isPause.push_back(p < loudest * 1e-9);
    }

    double speechPower = 0.0;
    size_t speechFrames = 0;
    for (size_t f = 0; f < isSpeech.size(); ++f)
        if (isSpeech[f])
        {
            speechPower += power(speech, f * frame, (f + 1) * frame);
            ++speechFrames;
        }
    // The RMS of the speech frames only, so the pauses do not pull down the level that the SNR is
    // set against.
    const double speechRms = std::sqrt(speechPower / static_cast<double>(speechFrames * frame));

    std::vector<NoiseQualityRow> rows;
    for (const int engine : {1, 0})
        for (const int level : {1, 2, 3})
            for (const double snr : snrs)
            {
                // For example, at 20 dB noiseRms is a tenth of speechRms.
                const double noiseRms = speechRms * std::pow(10.0, -snr / 20.0);
                // Each of the two noises gets noiseRms / sqrt(2), so their sum has about noiseRms
                // squared as its power; the fixed seeds make every run hear the same noise.
                auto noise = test::whiteNoise(speech.size(), noiseRms / std::sqrt(2.0), 21);
                const auto pink = test::pinkNoise(speech.size(), noiseRms / std::sqrt(2.0), 22);
                std::vector<float> noisy(speech.size());
                for (size_t i = 0; i < noisy.size(); ++i)
                {
                    noise[i] += pink[i];
                    noisy[i] = speech[i] + noise[i];
                }

                // A new suppressor for each case, so no state carries over from one case into the
                // next.
                auto suppressor = std::make_unique<NoiseSuppressor>();
                suppressor->setEngine(engine);
                suppressor->setLevel(level);
                suppressor->prepare(rate);
                const auto delay = static_cast<size_t>(suppressor->latencySamples());
                // Zeros are fed for delay samples past the end, and the first delay outputs are
                // dropped, so out[i] lines up with noisy[i] and out keeps its length.
                std::vector<float> out(noisy.size() + delay);
                for (size_t i = 0; i < out.size(); ++i)
                    out[i] = suppressor->process(i < noisy.size() ? noisy[i] : 0.0f);
                out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(delay));

                double pauseIn = 0, pauseOut = 0, speechClean = 0, speechOut = 0;
                for (size_t f = 0; f < isSpeech.size(); ++f)
                {
                    const size_t from = f * frame, to = from + frame;
                    // Frames that start before sample 48000, the first 100 frames, are skipped.
                    if (f * frame < static_cast<size_t>(rate))
                        continue;  // the first second: estimates settle
                    if (isPause[f])
                    {
                        pauseIn += power(noisy, from, to);
                        pauseOut += power(out, from, to);
                    }
                    if (isSpeech[f])
                    {
                        speechClean += power(speech, from, to);
                        speechOut += power(out, from, to);
                    }
                }
                // Clamping pauseOut at 1e-30 keeps a fully silenced pause finite in dB instead of
                // taking the log of zero.
                rows.push_back({engine, level, snr, 10.0 * std::log10(std::max(pauseOut, 1e-30) / pauseIn),
                                10.0 * std::log10(speechOut / speechClean)});
            }
    return rows;
}

}  // namespace vrn::test
