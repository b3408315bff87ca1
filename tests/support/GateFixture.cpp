/*
 * Builds a synthetic recording for gate tests at 48 kHz. German and English words spoken by
 * espeak-ng are separated by silence, keyboard and mouth clicks sit alone in the pauses, and the
 * whole is laid over pink or fan noise at a chosen signal-to-noise ratio. The fixture records the
 * sample where each word and each click starts. measureGate renders it through VoiceChain twice,
 * once with the given parameters and once with the gate disabled. It then compares how much of
 * each word's first 10 ms survives and whether anything passes just after each click.
 */
#include "tests/support/GateFixture.h"

#include "dsp/Biquad.h"
#include "dsp/Gate.h"
#include "dsp/Resampler.h"
#include "dsp/VoiceChain.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"
#include "tools/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace vrn::test
{
namespace
{

constexpr double rate = 48000.0;

// Words a user says in a voice chat, game or stream, in both languages.
constexpr const char* germanWords[] = {
    "Hallo", "Spiel", "Runde", "Sieg", "Team", "links", "rechts", "Achtung", "schnell", "langsam", "Feuer", "Wasser",
    "Strasse", "Zimmer", "Hilfe", "danke", "bitte", "okay", "ja", "nein", "jetzt", "hier", "dort", "oben",
    "unten", "vorne", "hinten", "Gegner", "Munition", "Heilung", "Karte", "Ziel", "warte", "komm", "geh", "Sonne",
    "Mond", "Stern", "Musik", "Kaffee", "Fenster", "Schule", "Zeit", "Freund", "Chat", "super", "tschuess",
};
// Both lists hold 47 words, and the index pairs a German word with an English one.
constexpr const char* englishWords[] = {
    "hello", "game", "round", "win", "team", "left", "right", "watch", "fast", "slow", "fire", "water",
    "street", "room", "help", "thanks", "please", "okay", "yes", "no", "now", "here", "there", "up",
    "down", "front", "back", "enemy", "ammo", "heal", "map", "target", "wait", "come", "go", "sun",
    "moon", "star", "music", "coffee", "window", "school", "time", "friend", "chat", "sure", "bye",
};

// One word from espeak-ng at 48 kHz, its silence trimmed, at -20 dBFS RMS; empty on failure.
std::vector<float> spokenWord(const char* text, const char* voice)
{
    const auto wav = juce::File::createTempFile(".wav");
    // The path and the word are single-quoted for the shell.
    const juce::String command = juce::String("espeak-ng -v ") + voice + " -s 160 -w '" + wav.getFullPathName() + "' '" + text + "' 2>/dev/null";
    std::vector<float> samples;
    MonoAudio audio;
    // An empty string from readMonoWav is taken as success; the audio is then resampled to the
    // fixture rate.
    if (std::system(command.toRawUTF8()) == 0 && readMonoWav(wav, audio).isEmpty())
        samples = resample(audio.samples, audio.sampleRate, rate);
    wav.deleteFile();
    if (samples.empty())
        return {};
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    // Trims the leading and trailing samples below 2% of the peak: with a peak of 0.5, anything
    // under 0.01 at either end is cut.
    const auto loud = [&](float v) { return std::fabs(v) > 0.02f * peak; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // base() of the reverse iterator points one past the last loud sample, so the range includes
    // it.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    std::vector<float> word(first, last);
    const double level = rms(word);
    for (auto& v : word)
        v = static_cast<float>(v * 0.1 / level);  // -20 dBFS
    return word;
}

// A keyboard click (a few ms of ringing around 3 kHz) or a mouth click (a sharp tick), loud.
std::vector<float> click(bool keyboard, std::mt19937& random)
{
    std::uniform_real_distribution<float> spread(0.6f, 1.0f);
    // At 48 kHz that is 288 samples for a keyboard click and 72 for a mouth click.
    const int length = keyboard ? static_cast<int>(0.006 * rate) : static_cast<int>(0.0015 * rate);
    auto burst = whiteNoise(static_cast<size_t>(length), 1.0, random());
    Biquad band;
    band.setCoefficients(designBiquad(static_cast<int>(EqFilterType::BandPass), rate, keyboard ? 3000.0 : 6000.0, keyboard ? 2.0 : 1.0, 0.0));
    const float peak = (keyboard ? 0.35f : 0.2f) * spread(random);
    const double decay = keyboard ? 0.0012 : 0.0003;
    for (int i = 0; i < length; ++i)
        burst[static_cast<size_t>(i)] = band.process(burst[static_cast<size_t>(i)]) * peak * static_cast<float>(std::exp(-i / (decay * rate)));
    return burst;
}

// Stationary noise of the given RMS: pink, or a fan's rumble (pink noise low-passed at 800 Hz
// with its blade tone and two harmonics).
std::vector<float> roomNoise(FixtureNoise kind, size_t length, double level)
{
    // The same fixed third argument every call, so each fixture gets identical noise before
    // scaling.
    auto noise = pinkNoise(length, 1.0, 11);
    if (kind == FixtureNoise::fan)
    {
        Biquad low;
        low.setCoefficients(designBiquad(static_cast<int>(EqFilterType::LowPass), rate, 800.0, 0.7071, 0.0));
        for (size_t i = 0; i < length; ++i)
        {
            const double t = static_cast<double>(i) / rate;
            // Adds the 97 Hz blade tone and its harmonics at 194 and 291 Hz to the low-passed
            // noise.
            noise[i] = low.process(noise[i]) + static_cast<float>(0.3 * std::sin(2.0 * 3.14159265 * 97.0 * t) + 0.15 * std::sin(2.0 * 3.14159265 * 194.0 * t)
                                                                    + 0.08 * std::sin(2.0 * 3.14159265 * 291.0 * t));
        }
    }
    // Rescales so the RMS equals the requested level.
    const double now = rms(noise);
    for (auto& v : noise)
        v = static_cast<float>(v * level / now);
    return noise;
}

}  // namespace

GateFixture makeGateFixture(FixtureNoise noise, double snrDb, int wordsPerLanguage, int clicksEach)
{
    GateFixture fixture;
    std::vector<std::vector<float>> words;
    // Each index adds a German word, then an English one, so there are 2·n words. If any word
    // fails, the function returns an empty fixture.
    for (int i = 0; i < std::min(wordsPerLanguage, 47); ++i)
    {
        for (const auto& [list, voice] : {std::pair{germanWords, "de"}, std::pair{englishWords, "en"}})
        {
            auto word = spokenWord(list[i], voice);
            if (word.empty())
                return {};
            words.push_back(std::move(word));
        }
    }

    // Words after 300 to 600 ms of silence; each click alone in 1.2 s of pause, its word far
    // enough away that no gate is still open from it.
    std::mt19937 random(7);
    // A fixed seed makes the gaps and clicks the same on every run.
    std::uniform_int_distribution<int> gapMs(300, 600);
    std::vector<float>& audio = fixture.audio;
    audio.assign(static_cast<size_t>(0.5 * rate), 0.0f);
    // The clicks spread evenly over the pauses after the words, keyboard and mouth in turn.
    const size_t clicks = static_cast<size_t>(2 * std::max(clicksEach, 0));
    for (size_t w = 0; w < words.size(); ++w)
    {
        fixture.wordOnsets.push_back(audio.size());
        audio.insert(audio.end(), words[w].begin(), words[w].end());
        audio.insert(audio.end(), static_cast<size_t>(gapMs(random) * rate / 1000.0), 0.0f);
        // A cumulative quota spreads the clicks. With 4 clicks over 8 words, the quota after word
        // w is (w+1)·4/8, so one click follows each of words 1, 3, 5 and 7. Each click has 0.6 s
        // of silence on both sides.
        while (fixture.clickStarts.size() < (w + 1) * clicks / words.size())
        {
            audio.insert(audio.end(), static_cast<size_t>(0.6 * rate), 0.0f);
            // Even-numbered clicks are keyboard clicks, odd ones mouth clicks.
            const auto sound = click(fixture.clickStarts.size() % 2 == 0, random);
            fixture.clickStarts.push_back(audio.size());
            audio.insert(audio.end(), sound.begin(), sound.end());
            audio.insert(audio.end(), static_cast<size_t>(0.6 * rate), 0.0f);
        }
        audio.insert(audio.end(), static_cast<size_t>(0.3 * rate), 0.0f);  // at least 250 ms before the next word
    }

    // The words have an RMS of 0.1, so the noise RMS is 0.1·10^(-snr/20); an SNR of 20 dB gives
    // 0.01.
    const auto background = roomNoise(noise, audio.size(), 0.1 * std::pow(10.0, -snrDb / 20.0));
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] += background[i];
    return fixture;
}

GateMeasurement measureGate(const GateFixture& fixture, const ChainParams& params)
{
    return measureGateKeyedAt(fixture, params, Gate::voiceKeyThreshold);
}

GateMeasurement measureGateKeyedAt(const GateFixture& fixture, const ChainParams& params, float voiceKeyThreshold)
{
    // The reference render has the gate disabled, so the comparison shows what the gate alone
    // removes.
    auto open = params;
    open.gate.enabled = false;
    const auto gated = VoiceChain::renderOffline(params, fixture.audio, fixture.sampleRate, voiceKeyThreshold);
    const auto reference = VoiceChain::renderOffline(open, fixture.audio, fixture.sampleRate);

    GateMeasurement m;
    const auto first10ms = static_cast<size_t>(0.010 * fixture.sampleRate);
    std::vector<double> losses;
    for (const size_t onset : fixture.wordOnsets)
    {
        double g = 0.0, r = 0.0;
        // Energy over the first 10 ms (480 samples at 48 kHz), stopping at the end of the render.
        for (size_t i = onset; i < std::min(onset + first10ms, gated.size()); ++i)
        {
            g += static_cast<double>(gated[i]) * gated[i];
            r += static_cast<double>(reference[i]) * reference[i];
        }
        // The 1e-12 floor keeps log10 finite on silence. Keeping half the energy gives -3.01 dB,
        // which counts as losing more than 3 dB.
        const double loss = 10.0 * std::log10(std::max(g, 1e-12) / std::max(r, 1e-12));
        losses.push_back(loss);
        if (loss < -3.0)
            ++m.wordsLosingMoreThan3Db;
    }
    std::sort(losses.begin(), losses.end());
    // With an even count this is the upper middle value: for 4 losses it is index 2.
    m.medianOnsetLossDb = losses.empty() ? 0.0 : losses[losses.size() / 2];

    // A click opened the gate when anything came through in the 100 ms after it.
    const auto window = static_cast<size_t>(0.100 * fixture.sampleRate);
    for (const size_t start : fixture.clickStarts)
    {
        float peak = 0.0f;
        for (size_t i = start; i < std::min(start + window, gated.size()); ++i)
            peak = std::max(peak, std::fabs(gated[i]));
        // A peak above 1e-3, which is -60 dBFS, in the 100 ms after a click counts as the gate
        // opening.
        if (peak > 1.0e-3f)
            ++m.clickOpenings;
    }
    return m;
}

}  // namespace vrn::test
