/*
 * Makes the test signals. Speech is synthesised once by the espeak-ng program and kept for the
 * whole process, then resampled, peak-normalised and padded with silence. White and pink noise
 * come from a seeded generator and are scaled to an exact RMS.
 */
#include "tests/support/Speech.h"

#include "tests/support/Signals.h"

#include "dsp/Resampler.h"
#include "tools/AudioFile.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

namespace vrn::test
{
namespace
{

// Returns a copy of the cached speech, and its rate through the argument. A failed synthesis
// leaves the cache empty, so the next call tries again, and the rate it reports stays 0.
std::vector<float> speechAtNativeRate(double& rate)
{
    static std::vector<float> cached;
    static double cachedRate = 0.0;
    if (cached.empty())
    {
        const juce::File wav = juce::File::createTempFile(".wav");
        const juce::String text = juce::String::fromUTF8(
            "Guten Tag. Das ist ein kurzer Test der Rauschunterdrückung. Die Stimme soll klar bleiben, "
            "während das Rauschen in den Pausen leiser wird. Danach folgt noch ein zweiter Satz mit Zahlen: "
            "eins, zwei, drei, vier, fünf.");
        // German voice at speed 150, written to the temporary WAV, with stderr sent to /dev/null.
        const juce::String command = "espeak-ng -v de -s 150 -w '" + wav.getFullPathName() + "' '" + text + "' 2>/dev/null";
        if (std::system(command.toRawUTF8()) == 0)
        {
            MonoAudio audio;
            // readMonoWav gives an empty string on success.
            if (readMonoWav(wav, audio).isEmpty())
            {
                cached = std::move(audio.samples);
                cachedRate = audio.sampleRate;
            }
        }
        // The temporary file is removed whether or not the synthesis worked.
        wav.deleteFile();
    }
    rate = cachedRate;
    return cached;
}

// Rescales x to the target RMS; silent input is left as it is.
void scaleTo(std::vector<float>& x, double target)
{
    const double now = rms(x);
    if (now > 0.0)
        for (auto& v : x)
            v = static_cast<float>(v * target / now);
}

}  // namespace

std::vector<float> spokenSentences(double sampleRate)
{
    double nativeRate = 0.0;
    const auto native = speechAtNativeRate(nativeRate);
    if (native.empty())
        return {};
    auto speech = resample(native, nativeRate, sampleRate);

    float peak = 0.0f;
    for (float v : speech)
        peak = std::max(peak, std::fabs(v));
    // At 48 kHz the pad is 24000 zeros on each side.
    const auto pad = static_cast<size_t>(0.5 * sampleRate);
    std::vector<float> out(pad, 0.0f);
    for (float v : speech)
        out.push_back(v * 0.5f / peak);
    out.insert(out.end(), pad, 0.0f);
    return out;
}

std::vector<float> whiteNoise(size_t length, double rms, unsigned seed)
{
    // The same seed always gives the same sequence.
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> x(length);
    for (auto& v : x)
        v = gauss(random);
    // Scaled against the measured RMS of this draw, so the result has exactly the requested level,
    // not just on average.
    scaleTo(x, rms);
    return x;
}

std::vector<float> pinkNoise(size_t length, double rms, unsigned seed)
{
    // White noise through a sum of first-order low-passes (about -3 dB per octave).
    auto x = whiteNoise(length, 1.0, seed);
    // Six one-pole sections with different decay rates, plus a term delayed by one sample and a
    // direct term; the negative coefficient makes b5 alternate in sign.
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& v : x)
    {
        const double w = v;
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        // b6 is set after it is used, so this sample's input reaches the next output.
        b6 = w * 0.115926;
        v = static_cast<float>(pink);
    }
    // The filter changes the level, so the noise is scaled again afterwards.
    scaleTo(x, rms);
    return x;
}

}  // namespace vrn::test
