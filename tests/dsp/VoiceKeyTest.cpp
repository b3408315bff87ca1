// The gate keyed by the network's voice probability: the probability reaches the gate with the
// frame it belongs to, the keyed gate opens only on level and voice together and without the
// click filter's wait, the chain is 10 ms shorter, and on the gate's fixture set (words, noise,
// clicks) it keeps word onsets as today's gate does while fewer clicks open it.

#include "dsp/Gate.h"
#include "dsp/NoiseSuppressor.h"
#include "dsp/VoiceChain.h"
#include "tests/support/GateFixture.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;

TEST(VoiceKey, EachSampleCarriesTheProbabilityOfTheNetworkCallThatGaveItOut)
{
    auto speech = test::spokenSentences(rate);
    ASSERT_FALSE(speech.empty());
    for (const bool wholeFrames : {false, true})
    {
        SCOPED_TRACE(wholeFrames);
        NoiseSuppressor ns;
        ns.setLevel(2);
        ns.setEngine(1);
        ns.prepare(rate, wholeFrames);
        ASSERT_TRUE(ns.aiRuns());
        constexpr int frame = NoiseSuppressor::aiFrameSize;
        std::vector<float> block(frame), probabilities(frame, -1.0f);
        float previousCall = 0.0f;
        bool sawVoice = false;
        for (size_t start = 0; start + frame <= speech.size(); start += frame)
        {
            std::copy(speech.begin() + static_cast<std::ptrdiff_t>(start), speech.begin() + static_cast<std::ptrdiff_t>(start + frame),
                      block.begin());
            ns.processBlock(block.data(), frame, probabilities.data());
            // Buffered, a block gives out the frame of the call before; fed whole frames, the
            // frame of this very call.
            const float expected = wholeFrames ? ns.voiceProbability() : previousCall;
            for (float p : probabilities)
                ASSERT_EQ(p, expected) << "at " << start;
            previousCall = ns.voiceProbability();
            sawVoice = sawVoice || expected > 0.9f;
        }
        EXPECT_TRUE(sawVoice);
    }
}

TEST(VoiceKey, TheKeyedGateOpensOnLevelAndVoiceTogetherAndWithoutTheClickWait)
{
    GateParams p;  // voice activation: threshold -45 dB, 10 ms click filter, 10 ms lookahead
    p.voiceKey = false;
    Gate gate;
    gate.setParams(p);
    gate.prepare(rate);
    EXPECT_EQ(gate.latencySamples(), 480);
    gate.setVoiceKeyed(true);
    EXPECT_EQ(gate.latencySamples(), 0);

    // A 3 ms burst well above the threshold: keyed and heard as voice it passes at once and in
    // place (no lookahead); heard as no voice it stays shut, however loud.
    auto burst = test::sine(1000.0, rate, 0.003, 0.3);
    const double burstEnergy = test::rms(burst);
    burst.resize(static_cast<size_t>(0.02 * rate), 0.0f);
    for (const float probability : {0.95f, 0.2f})
    {
        Gate g;
        g.setParams(p);
        g.prepare(rate);
        g.setVoiceKeyed(true);
        auto x = burst;
        const std::vector<float> probabilities(x.size(), probability);
        g.processBlock(x.data(), static_cast<int>(x.size()), probabilities.data());
        const double passed = test::rms(x, 0, static_cast<size_t>(0.003 * rate)) / burstEnergy;
        if (probability > Gate::voiceKeyThreshold)
            EXPECT_GT(passed, 0.6) << "the burst did not pass in place";  // less only the 1 ms attack
        else
            EXPECT_EQ(test::rms(x), 0.0) << "a burst without voice opened the keyed gate";
    }
}

TEST(VoiceKey, TheChainIsTenMillisecondsShorterOnlyWhereTheNetworkRuns)
{
    struct Case
    {
        double rate;
        int engine;
        int gateMode;
        int shorterBy;
    };
    for (const auto c : {Case{48000.0, 1, 1, 480}, Case{44100.0, 1, 1, 0}, Case{48000.0, 0, 1, 0}, Case{48000.0, 1, 0, 0}})
    {
        ChainParams p = standardParams();
        p.noise.engine = c.engine;
        p.gate.mode = c.gateMode;
        p.gate.voiceKey = false;
        VoiceChain plain, keyed;
        plain.setParams(p);
        plain.prepare(c.rate, 480);
        p.gate.voiceKey = true;
        keyed.setParams(p);
        keyed.prepare(c.rate, 480);
        EXPECT_EQ(plain.latencySamples() - keyed.latencySamples(), c.shorterBy) << c.rate << " " << c.engine << " " << c.gateMode;
    }
}

// On the fixture set (single words after pauses in a fan's noise at 10 dB SNR, keyboard and
// mouth clicks alone in pauses): word onsets as today, clicks opening it far less often.
TEST(VoiceKey, OnTheFixtureSetOnsetsStayAndFewerClicksOpenTheGate)
{
    const auto fixture = test::makeGateFixture(test::FixtureNoise::fan, 10.0, 20, 25);
    ASSERT_FALSE(fixture.audio.empty()) << "espeak-ng is missing";
    auto params = standardParams();
    params.gate.voiceKey = false;
    const auto today = test::measureGate(fixture, params);
    params.gate.voiceKey = true;
    const auto keyed = test::measureGate(fixture, params);
    std::printf("today: onset %.1f dB, %d words > 3 dB, %d clicks open; keyed: onset %.1f dB, %d words, %d clicks\n",
                today.medianOnsetLossDb, today.wordsLosingMoreThan3Db, today.clickOpenings, keyed.medianOnsetLossDb,
                keyed.wordsLosingMoreThan3Db, keyed.clickOpenings);
    EXPECT_GE(keyed.medianOnsetLossDb, today.medianOnsetLossDb - 0.5);
    EXPECT_LE(keyed.wordsLosingMoreThan3Db, today.wordsLosingMoreThan3Db + 2);
    EXPECT_GE(today.clickOpenings, 3) << "the fixture's clicks must challenge today's gate";
    EXPECT_LE(keyed.clickOpenings * 2, today.clickOpenings) << "at most half as many clicks open the keyed gate";
}

}  // namespace
}  // namespace vrn
