#include "dsp/HighPassFilter.h"
#include "dsp/NoiseSuppressor.h"
#include "tests/support/Correlation.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

std::unique_ptr<NoiseSuppressor> suppressor(double rate, int engine, int level)
{
    auto s = std::make_unique<NoiseSuppressor>();
    s->setEngine(engine);
    s->setLevel(level);
    s->prepare(rate);
    return s;
}

std::vector<float> run(NoiseSuppressor& s, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = s.process(x[i]);
    return y;
}

TEST(NoiseSuppressor, LatencyByEngineLevelAndRate)
{
    struct Case
    {
        double rate;
        int engine, level, expected;
    };
    const Case cases[] = {
        {48000, 1, 0, 0},   {48000, 1, 1, 1440}, {48000, 1, 2, 1440}, {48000, 1, 3, 1952}, {48000, 0, 2, 512},
        {48000, 0, 3, 512}, {44100, 1, 2, 512},  {44100, 0, 1, 512},  {96000, 1, 2, 1024}, {96000, 0, 3, 1024},
    };
    for (const auto& c : cases)
    {
        const auto s = suppressor(c.rate, c.engine, c.level);
        EXPECT_EQ(s->latencySamples(), c.expected) << c.rate << " Hz, engine " << c.engine << ", level " << c.level;
        EXPECT_EQ(s->isAiUsable(), c.rate == 48000);
    }
}

// Fed whole frames, the AI engine gives each frame back as soon as it is complete: the same
// output as with its frame of buffering, one frame sooner. A block that is not whole frames
// ends that, and the delay grows back by the frame.
TEST(NoiseSuppressor, WholeFramesComeBackOneFrameSooner)
{
    auto speech = test::spokenSentences(48000.0);
    speech.resize(48000 * 2);
    for (const int level : {1, 2, 3})
    {
        auto buffered = suppressor(48000.0, 1, level);
        auto whole = suppressor(48000.0, 1, level);
        whole->setWholeFrames(true);
        EXPECT_EQ(whole->latencySamples(), buffered->latencySamples() - NoiseSuppressor::aiFrameSize) << level;

        auto late = speech, soon = speech;
        for (size_t start = 0; start < late.size(); start += 256)
            buffered->processBlock(late.data() + start, static_cast<int>(std::min<size_t>(256, late.size() - start)));
        for (size_t start = 0; start < soon.size(); start += 960)
            whole->processBlock(soon.data() + start, 960);
        for (size_t i = 0; i + 480 < soon.size(); ++i)
            ASSERT_EQ(soon[i], late[i + 480]) << "level " << level << ", sample " << i;

        std::vector<float> odd(300, 0.1f);
        whole->processBlock(odd.data(), static_cast<int>(odd.size()));
        EXPECT_FALSE(whole->takesWholeFrames());
        EXPECT_EQ(whole->latencySamples(), buffered->latencySamples());
    }
}

TEST(NoiseSuppressor, MeasuredDelayMatchesTheLatency)
{
    struct Case
    {
        double rate;
        int engine, level;
    };
    // (Level 3 with the network mutes noise in pauses, and at level 1 the network's output on
    // noise is far weaker than the dry part mixed in: both are measured on speech below.)
    for (const Case c : {Case{48000, 1, 2}, Case{48000, 0, 2}, Case{96000, 0, 3}, Case{44100, 1, 1}})
    {
        const auto s = suppressor(c.rate, c.engine, c.level);
        // A quiet learnt noise floor lets the classic engine pass the test signal almost unchanged.
        std::vector<float> quiet(static_cast<size_t>(s->binCount()), 1e-10f);
        s->setNoiseProfile(quiet.data(), static_cast<int>(quiet.size()));
        const auto in = test::pinkNoise(24000, 0.1, 3);
        const auto out = run(*s, in);
        EXPECT_EQ(test::bestLag(in, out, 0, 2000), s->latencySamples())
            << c.rate << " Hz, engine " << c.engine << ", level " << c.level;
    }
}

TEST(NoiseSuppressor, ClassicEnginePassesSignalUnchangedWhenNoNoiseIsKnown)
{
    // With a noise floor far below the signal the Wiener gain is 1 and the overlap-add of the
    // square-root Hann windows rebuilds the input, delayed by the FFT size.
    const auto s = suppressor(48000, 0, 1);
    std::vector<float> quiet(257, 1e-12f);
    s->setNoiseProfile(quiet.data(), 257);
    std::vector<float> in(4800, 0.0f);
    in[1000] = 0.5f;
    const auto out = run(*s, in);
    EXPECT_NEAR(out[1512], 0.5f, 0.01f);
    EXPECT_NEAR(out[1511], 0.0f, 0.01f);
}

double reductionDb(const std::vector<float>& in, const std::vector<float>& out, size_t from)
{
    return test::toDb(test::rms(out, from) / test::rms(in, from));
}

// Reduction of stationary noise once the estimate has settled, and the mean of the
// suppressor's own readout over the same stretch.
struct Reduction
{
    double measuredDb, readoutDb;
};

Reduction settledReduction(NoiseSuppressor& s, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    double readout = 0.0;
    int readings = 0;
    const size_t from = in.size() - 48000;
    for (size_t i = 0; i < in.size(); ++i)
    {
        out[i] = s.process(in[i]);
        if (i >= from && i % 256 == 0)
        {
            readout += s.measuredReductionDb();
            ++readings;
        }
    }
    return {reductionDb(in, out, from), readout / readings};
}

// Pink noise as it reaches the suppressor in the chain: after the 80 Hz high-pass.
std::vector<float> pinkAboveTheHighPass(size_t length)
{
    auto x = test::pinkNoise(length, 0.03, 5);
    HighPassFilter highPass;
    highPass.prepare(48000.0);
    highPass.setParams({true, 80.0f, 2});
    for (auto& v : x)
        v = highPass.process(v);
    return x;
}

TEST(NoiseSuppressor, ClassicEngineLowersStationaryNoiseMoreAtEachLevel)
{
    // The decision-directed gain rides above the floor on noise (the tracked estimate sits a
    // few dB under the noise's mean): about -10, -14 and -17 dB on white noise. Never below
    // the floor.
    const double floors[] = {0.0, -14.0, -26.0, -42.0};
    for (const bool pink : {false, true})
    {
        double previous = 0.0;
        for (int level = 1; level <= 3; ++level)
        {
            const auto s = suppressor(48000, 0, level);
            const auto in = pink ? pinkAboveTheHighPass(5 * 48000) : test::whiteNoise(5 * 48000, 0.03, 5);
            const auto r = settledReduction(*s, in);
            SCOPED_TRACE(std::string(pink ? "pink" : "white") + " noise, level " + std::to_string(level));
            EXPECT_LT(r.measuredDb, level == 1 ? -6.0 : previous - 1.5);
            EXPECT_GT(r.measuredDb, floors[level] - 0.5);
            EXPECT_NEAR(r.readoutDb, r.measuredDb, 1.5);
            previous = r.measuredDb;
        }
    }
}

TEST(NoiseSuppressor, LearntNoiseProfileTakesEffectAtOnce)
{
    // A steady tone: without knowledge the first frames take it for noise; with a learnt quiet
    // room it passes from the first frame on.
    const auto tone = test::sine(1000.0, 48000.0, 0.2, 0.3);
    const auto unknown = suppressor(48000, 0, 2);
    const auto learnt = suppressor(48000, 0, 2);
    learnt->learnNoiseProfile(test::whiteNoise(24000, 1e-4, 2).data(), 24000);
    const auto a = run(*unknown, tone);
    const auto b = run(*learnt, tone);
    const size_t from = 512 + 256, to = 512 + 2400;  // the first 50 ms after the delay
    EXPECT_NEAR(test::toDb(test::rms(b, from, to) / test::rms(tone, from, to)), 0.0, 1.0);
    EXPECT_LT(test::toDb(test::rms(a, from, to) / test::rms(tone, from, to)), -10.0);
}

TEST(NoiseSuppressor, ProfileOfTheWrongSizeIsIgnoredAndLevelChangesKeepTheEstimate)
{
    const auto s = suppressor(48000, 0, 2);
    std::vector<float> profile(257);
    for (size_t k = 0; k < profile.size(); ++k)
        profile[k] = 1e-6f * static_cast<float>(k + 1);
    s->setNoiseProfile(profile.data(), 257);
    EXPECT_EQ(s->noiseEstimate(), profile);

    std::vector<float> wrong(513, 1.0f);
    s->setNoiseProfile(wrong.data(), 513);
    s->setNoiseProfile(nullptr, 257);
    EXPECT_EQ(s->noiseEstimate(), profile);

    s->setLevel(1);
    s->reset();
    s->setEngine(1);
    EXPECT_EQ(s->noiseEstimate(), profile);

    // A profile made at 44.1 kHz has the same number of bins and applies at 48 kHz.
    EXPECT_EQ(suppressor(44100, 0, 2)->binCount(), 257);
}

TEST(NoiseSuppressor, LevelThreeSettingsFollowTheEngineActuallyRunning)
{
    // Behind the network the classic stage works at the level-2 settings; alone, at level 3.
    // Switching the engine, or a rate at which the network cannot run, must restore them.
    const auto noise = test::whiteNoise(5 * 48000, 0.03, 8);
    const double alone = settledReduction(*suppressor(48000, 0, 3), noise).measuredDb;
    const double gentler = settledReduction(*suppressor(48000, 0, 2), noise).measuredDb;
    ASSERT_LT(alone, gentler - 1.5);

    auto switched = suppressor(48000, 1, 3);
    switched->setEngine(0);
    EXPECT_NEAR(settledReduction(*switched, noise).measuredDb, alone, 0.01);

    auto moved = suppressor(48000, 1, 3);
    moved->prepare(44100);
    EXPECT_FALSE(moved->aiRuns());
    auto reference = suppressor(44100, 0, 3);
    EXPECT_NEAR(settledReduction(*moved, noise).measuredDb, settledReduction(*reference, noise).measuredDb, 0.01);
}

class WithSpeech : public testing::Test
{
protected:
    void SetUp() override
    {
        speech = test::spokenSentences(48000.0);
        if (speech.empty())
            GTEST_SKIP() << "espeak-ng is not installed";
    }
    std::vector<float> speech;
};

TEST_F(WithSpeech, SpeechGateHoldsNineteenFramesThenFallsToThePauseGain)
{
    const auto s = suppressor(48000, 1, 2);
    auto in = speech;
    const auto pause = test::whiteNoise(48000, 0.001, 4);
    in.insert(in.end(), pause.begin(), pause.end());

    std::vector<float> probability, gain;
    for (size_t i = 0; i < in.size(); ++i)
    {
        s->process(in[i]);
        if ((i + 1) % 480 == 0)
        {
            probability.push_back(s->voiceProbability());
            gain.push_back(s->speechGateGain());
        }
    }
    size_t last = 0;
    for (size_t f = 0; f < probability.size(); ++f)
        if (probability[f] > 0.7f)
            last = f;
    ASSERT_GT(last, 0u) << "the network never heard speech";
    ASSERT_LT(last + 25, probability.size());
    for (size_t f = last; f <= last + 19; ++f)
        EXPECT_EQ(gain[f], 1.0f) << "frame " << f - last << " after the last speech";
    EXPECT_FLOAT_EQ(gain[last + 20], std::pow(10.0f, -1.5f));
}

TEST_F(WithSpeech, LevelOneMixesTheDryVoiceAndNeverLowersPauses)
{
    const auto s = suppressor(48000, 1, 1);
    auto in = speech;
    const auto pause = test::whiteNoise(48000, 0.01, 4);
    in.insert(in.end(), pause.begin(), pause.end());
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        out[i] = s->process(in[i]);
        ASSERT_EQ(s->speechGateGain(), 1.0f);
    }
    // In the noise after the speech the network removes most of the noise; what remains is
    // mostly the dry signal at -14 dB, lined up with the input 1440 samples earlier.
    const size_t from = in.size() - 24000;
    double dryPart = 0.0, energy = 0.0;
    for (size_t i = from; i < in.size(); ++i)
    {
        dryPart += static_cast<double>(out[i]) * in[i - 1440];
        energy += static_cast<double>(in[i - 1440]) * in[i - 1440];
    }
    EXPECT_NEAR(dryPart / energy, std::pow(10.0, -0.7), 0.05);
}

TEST_F(WithSpeech, LevelOneAddsTheDryVoiceInLineWithTheNetworksOutput)
{
    // Level 1 outputs the network's output plus the input at -14 dB; level 2 (no dry part, the
    // speech gate open while the network hears speech) outputs the network's output alone. So
    // the level-2 output shows where the network's part lies, and the difference between the
    // two levels is the dry part: both must lag the input by the stated latency.
    const auto lightly = suppressor(48000, 1, 1);
    const long latency = lightly->latencySamples();
    const auto one = run(*lightly, speech);
    const auto network = run(*suppressor(48000, 1, 2), speech);
    std::vector<float> dry(one.size());
    for (size_t i = 0; i < one.size(); ++i)
        dry[i] = one[i] - network[i];

    EXPECT_GT(test::rms(network) / test::rms(speech), 0.5) << "the network's part carries the voice";
    EXPECT_EQ(test::bestLag(speech, network, 0, 2500), latency);
    EXPECT_EQ(test::bestLag(speech, dry, 0, 2500), latency);
    double cross = 0.0, energy = 0.0;
    for (size_t i = static_cast<size_t>(latency); i < dry.size(); ++i)
    {
        const double x = speech[i - static_cast<size_t>(latency)];
        cross += dry[i] * x;
        energy += x * x;
    }
    EXPECT_NEAR(cross / energy, std::pow(10.0, -0.7), 0.01);
}

TEST_F(WithSpeech, NetworkAndClassicInSeriesDelayByTheirSum)
{
    const auto s = suppressor(48000, 1, 3);
    const auto out = run(*s, speech);
    EXPECT_EQ(test::bestLag(speech, out, 0, 2500), 1952);
}

TEST_F(WithSpeech, LevelThreeSilencesPauses)
{
    const auto s = suppressor(48000, 1, 3);
    auto in = speech;
    const auto pause = test::whiteNoise(48000, 0.003, 4);
    in.insert(in.end(), pause.begin(), pause.end());
    const auto out = run(*s, in);
    // From 20 frames after the speech plus the delay on, nothing is left of the noise.
    for (size_t i = in.size() - 12000; i < in.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_GT(test::rms(out, 0, speech.size()), 0.01);
}

}  // namespace
}  // namespace vrn
