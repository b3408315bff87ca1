#include "dsp/VoiceChain.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/Correlation.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"

#include <gtest/gtest.h>

#include <limits>

namespace vrn
{
namespace
{

using test::allStagesOff;

std::unique_ptr<VoiceChain> preparedChain(const ChainParams& p, double rate = 48000.0)
{
    auto chain = std::make_unique<VoiceChain>();
    chain->setParams(p);
    chain->prepare(rate, 256);
    return chain;
}

std::vector<float> run(VoiceChain& chain, std::vector<float> x)
{
    chain.process(x.data(), static_cast<int>(x.size()));
    return x;
}

TEST(VoiceChain, GainChangesFadeLinearlyOverThirtyMilliseconds)
{
    struct Case
    {
        const char* what;
        void (*change)(ChainParams&);
        float from, to;
    };
    const Case cases[] = {
        {"mute", [](ChainParams& p) { p.input.mute = true; }, 1.0f, 0.0f},
        {"input gain", [](ChainParams& p) { p.input.gainDb = 6.0f; }, 1.0f, 1.9952623f},
        {"output gain", [](ChainParams& p) { p.output.gainDb = -12.0f; }, 1.0f, 0.25118864f},
    };
    for (const auto& c : cases)
    {
        ChainParams p = allStagesOff();
        auto chain = preparedChain(p);
        run(*chain, std::vector<float>(100, 0.5f));
        c.change(p);
        chain->setParams(p);
        const auto out = run(*chain, std::vector<float>(2000, 0.5f));  // 1440 samples = 30 ms at 48 kHz
        const float step = (c.to - c.from) / 1440.0f;
        EXPECT_NEAR(out[0], 0.5f * (c.from + step), 1e-6f) << c.what;
        EXPECT_NEAR(out[719], 0.5f * (c.from + c.to) / 2.0f, 1e-4f) << c.what;
        EXPECT_NEAR(out[1438], 0.5f * (c.to - step), 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(out[1439], 0.5f * c.to) << c.what;
        EXPECT_FLOAT_EQ(out[1999], 0.5f * c.to) << c.what;
    }
}

TEST(VoiceChain, UnmutingFadesBackIn)
{
    ChainParams p = allStagesOff();
    p.input.mute = true;
    auto chain = preparedChain(p);
    EXPECT_EQ(run(*chain, std::vector<float>(10, 0.5f))[9], 0.0f);  // muted from the start, no fade
    p.input.mute = false;
    chain->setParams(p);
    const auto out = run(*chain, std::vector<float>(1500, 0.5f));
    EXPECT_NEAR(out[719], 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(out[1439], 0.5f);
}

TEST(VoiceChain, FirstParamsAfterPrepareApplyAtOnceLaterOnesRamp)
{
    ChainParams p = allStagesOff();
    p.input.gainDb = -6.0f;
    auto chain = std::make_unique<VoiceChain>();
    chain->prepare(48000.0, 64);
    chain->setParams(p);  // prepare ran setParams itself, so this one ramps
    EXPECT_GT(run(*chain, {0.5f})[0], 0.45f);

    chain->prepare(48000.0, 64);  // a new prepare jumps to the stored gains
    EXPECT_NEAR(run(*chain, {0.5f})[0], 0.5f * 0.5011872f, 1e-6f);
}

TEST(VoiceChain, ParameterRecordsThatLeaveTheGainsAloneDoNotStretchAFade)
{
    // Every edit passes the whole record: one that arrives half-way through a gain fade and
    // leaves the gains as they are must not start the fade again from where it stands.
    struct Case
    {
        const char* what;
        void (*edit)(ChainParams&);
    };
    const Case cases[] = {
        {"the same record again", [](ChainParams&) {}},
        {"another stage's parameter", [](ChainParams& p) { p.comp.thresholdDb = -30.0f; }},
    };
    for (const auto& c : cases)
    {
        ChainParams p = allStagesOff();
        auto chain = preparedChain(p);
        p.output.gainDb = -12.0f;
        chain->setParams(p);
        const auto firstHalf = run(*chain, std::vector<float>(720, 0.5f));
        c.edit(p);
        chain->setParams(p);
        const auto secondHalf = run(*chain, std::vector<float>(1000, 0.5f));
        // The fade from 1 to 0.2512 takes 1440 samples (30 ms) and ends on the target.
        EXPECT_NEAR(firstHalf[719], 0.5f * (1.0f + 0.25118864f) / 2.0f, 1e-4f) << c.what;
        EXPECT_NEAR(secondHalf[359], 0.5f * (0.25f * 1.0f + 0.75f * 0.25118864f), 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(secondHalf[719], 0.5f * 0.25118864f) << c.what;
    }
}

TEST(VoiceChain, ClipCountingStartsAtPoint999)
{
    auto chain = preparedChain(allStagesOff());
    run(*chain, {0.999f, -0.999f, 0.9989f, -0.9989f, 1.5f, 0.1f});
    EXPECT_EQ(chain->meters().inputClipCount.load(), 3);
    run(*chain, {1.0f});
    EXPECT_EQ(chain->meters().inputClipCount.load(), 4);
}

TEST(VoiceChain, EmptyBlockChangesNoReadout)
{
    auto chain = preparedChain(allStagesOff());
    run(*chain, std::vector<float>(64, 1.0f));
    const float inRms = chain->meters().inputRms.load();
    const float outRms = chain->meters().outputRms.load();
    chain->process(nullptr, 0);
    EXPECT_EQ(chain->meters().inputRms.load(), inRms);
    EXPECT_EQ(chain->meters().outputRms.load(), outRms);
    EXPECT_EQ(chain->meters().inputClipCount.load(), 64);
}

TEST(VoiceChain, PeaksMergeUntilTaken)
{
    auto chain = preparedChain(allStagesOff());
    run(*chain, {0.2f, -0.7f});
    run(*chain, {0.3f});
    EXPECT_FLOAT_EQ(chain->meters().takeInputPeak(), 0.7f);
    EXPECT_FLOAT_EQ(chain->meters().takeOutputPeak(), 0.7f);
    EXPECT_EQ(chain->meters().takeInputPeak(), 0.0f);
    EXPECT_NEAR(chain->meters().inputRms.load(), 0.3f, 1e-7f);
}

TEST(VoiceChain, NonFiniteAndDenormalInputBecomesSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ChainParams p = standardParams();
    p.noise.level = 0;  // a steady tone would count as noise
    auto chain = preparedChain(p);
    const auto out = run(*chain, {nan, inf, -inf, 1e-21f, -1e-30f});
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(chain->meters().inputClipCount.load(), 0);

    const auto after = run(*chain, test::sine(1000.0, 48000.0, 0.1));
    for (float v : after)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(test::rms(after, after.size() / 2), 0.1);
}

TEST(VoiceChain, OverflowInsideTheChainNeverReachesTheOutputAndDoesNotStick)
{
    struct Case
    {
        const char* what;
        void (*overload)(ChainParams&);
    };
    const Case cases[] = {
        {"input gain", [](ChainParams& p) { p.input.gainDb = 36.0f; }},  // 3e38 times 63
        {"equaliser", [](ChainParams& p) { p.eq.band[4].gainDb = 18.0f; p.eq.band[4].freq = 20.0f; }},
    };
    for (const auto& c : cases)
    {
        ChainParams p = standardParams();
        p.noise.engine = 0;  // the classic engine keeps its noise estimate across resets
        ChainParams overloaded = p;
        c.overload(overloaded);
        auto chain = preparedChain(overloaded);
        for (int block = 0; block < 4; ++block)
            for (float v : run(*chain, std::vector<float>(256, 3e38f)))
                ASSERT_TRUE(std::isfinite(v)) << c.what;

        chain->setParams(p);
        // Speech-like: a tone switched on and off, which the noise suppressor lets through.
        std::vector<float> after = test::sine(1000.0, 48000.0, 1.0);
        for (size_t i = 0; i < after.size(); ++i)
            after[i] *= (i / 4800) % 2 == 0 ? 1.0f : 0.0f;
        for (size_t start = 0; start < after.size(); start += 480)
            chain->process(after.data() + start, 480);
        for (float v : after)
            ASSERT_TRUE(std::isfinite(v)) << c.what;
        EXPECT_GT(test::rms(after, after.size() * 3 / 4), 0.05) << c.what;
    }
}

TEST(VoiceChain, RenderOfflineKeepsTheLength)
{
    for (const size_t n : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{48000}})
        EXPECT_EQ(VoiceChain::renderOffline(standardParams(), std::vector<float>(n, 0.1f), 48000.0).size(), n);
}

// Only a hard gate that opens at once and the limiter: both delay the signal without changing it.
ChainParams delayingStagesOnly(int lookaheadMs)
{
    ChainParams p = allStagesOff();
    p.gate.enabled = true;
    p.gate.mode = 1;
    p.gate.thresholdDb = -90.0f;
    p.gate.minOpenMs = 0.0f;
    p.gate.attackMs = 0.1f;
    p.gate.lookaheadMs = static_cast<float>(lookaheadMs);
    p.limiter.enabled = true;
    p.limiter.lookaheadMs = 1.5f;
    return p;
}

TEST(VoiceChain, LatencyIsTheSumOfTheStagesDelays)
{
    struct Case
    {
        double rate;
        int gateMs;
        int expected;
    };
    // Gate lookahead floor(ms * rate), limiter round(1.5 ms * rate) - 1.
    for (const Case c : {Case{48000.0, 10, 480 + 71}, Case{44100.0, 10, 441 + 65}, Case{96000.0, 10, 960 + 143},
                         Case{48000.0, 0, 71}, Case{48000.0, 30, 1440 + 71}})
        EXPECT_EQ(preparedChain(delayingStagesOnly(c.gateMs), c.rate)->latencySamples(), c.expected) << c.rate;

    ChainParams soft = delayingStagesOnly(10);
    soft.gate.mode = 0;
    EXPECT_EQ(preparedChain(soft)->latencySamples(), 71);
    soft.limiter.enabled = false;
    EXPECT_EQ(preparedChain(soft)->latencySamples(), 0);
}

TEST(VoiceChain, MeasuredDelayOfAnImpulseMatchesTheLatency)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto chain = preparedChain(delayingStagesOnly(10), rate);
        std::vector<float> x(4000, 0.0f);
        for (size_t i = 100; i < x.size(); ++i)
            x[i] = 0.01f;  // a step that opens the gate ...
        x[2000] = 0.5f;    // ... and an impulse on top of it
        const auto out = run(*chain, x);
        size_t peak = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] > out[peak])
                peak = i;
        EXPECT_EQ(peak - 2000, static_cast<size_t>(chain->latencySamples())) << rate;
    }
}

TEST(VoiceChain, LatencyIncludesNoiseSuppression)
{
    struct Case
    {
        double rate;
        int engine, level, expected;
    };
    // Standard settings: noise suppression, hard gate (10 ms lookahead, none where the network
    // runs and keys it) and limiter (1.5 ms).
    for (const Case c : {Case{48000, 1, 2, 1440 + 71}, Case{48000, 1, 3, 1440 + 512 + 71},
                         Case{48000, 0, 2, 512 + 480 + 71}, Case{44100, 1, 2, 512 + 441 + 65},
                         Case{96000, 1, 1, 1024 + 960 + 143}, Case{48000, 1, 0, 480 + 71}})
    {
        ChainParams p = standardParams();
        p.noise.engine = c.engine;
        p.noise.level = c.level;
        EXPECT_EQ(preparedChain(p, c.rate)->latencySamples(), c.expected) << c.rate << " " << c.engine << " " << c.level;
    }
}

TEST(VoiceChain, RenderOfflineTakesTheDelayOut)
{
    std::vector<float> in(48000, 0.0f);
    const auto tone = test::sine(700.0, 48000.0, 0.5, 0.4);
    std::copy(tone.begin(), tone.end(), in.begin() + 1000);
    const auto out = VoiceChain::renderOffline(delayingStagesOnly(10), in, 48000.0);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 1100; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;
}

TEST(VoiceChain, OnlyTheLimiterOnBelowTheCeilingIsTheIdentityOffline)
{
    ChainParams p = allStagesOff();
    p.limiter.enabled = true;
    p.limiter.lookaheadMs = 1.5f;
    const auto in = test::sine(440.0, 48000.0, 0.5, 0.5);
    EXPECT_EQ(VoiceChain::renderOffline(p, in, 48000.0), in);
}

// The offline renderer is the live chain fed whole frames, its delay taken out. A device whose
// blocks are not whole frames gets the same sound one frame later: the stages after the noise
// suppression see the same samples, only after a frame more of silence.
TEST(VoiceChain, RenderOfflineMatchesTheLiveChainShiftedByItsLatency)
{
    const ChainParams p = test::everyStageOn();
    auto in = test::spokenSentences(48000.0);
    in.resize(48000 * 3);
    const auto offline = VoiceChain::renderOffline(p, in, 48000.0);

    struct Case
    {
        int block;
        int latency;
        float tolerance;  // largest difference to the offline rendering
    };
    // A frame later, the float rounding of a few stage states differs: below -120 dBFS.
    // The gate is keyed by the network: no lookahead.
    for (const Case c : {Case{480, 960 + 512 + 71, 0.0f}, Case{960, 960 + 512 + 71, 0.0f},
                         Case{256, 1440 + 512 + 71, 1e-6f}, Case{512, 1440 + 512 + 71, 1e-6f}})
    {
        auto chain = std::make_unique<VoiceChain>();
        chain->setParams(p);
        chain->prepare(48000.0, c.block);
        const auto latency = static_cast<size_t>(chain->latencySamples());
        EXPECT_EQ(latency, static_cast<size_t>(c.latency)) << c.block;
        std::vector<float> live = in;
        live.resize((in.size() + latency + 960) / 960 * 960, 0.0f);
        for (size_t start = 0; start < live.size(); start += static_cast<size_t>(c.block))
            chain->process(live.data() + start, static_cast<int>(std::min<size_t>(static_cast<size_t>(c.block), live.size() - start)));
        float largest = 0.0f;
        for (size_t i = 0; i < in.size(); ++i)
            largest = std::max(largest, std::fabs(offline[i] - live[i + latency]));
        EXPECT_LE(largest, c.tolerance) << "block " << c.block;
    }
}

TEST(VoiceChain, NoDelayWithoutNoiseSuppressionHardGateOrLimiter)
{
    ChainParams p = standardParams();
    p.noise.level = 0;
    p.gate.mode = 0;
    p.limiter.enabled = false;
    EXPECT_EQ(preparedChain(p)->latencySamples(), 0);
}

TEST(VoiceChain, ParametersBeforeAnySampleRateAreSafe)
{
    VoiceChain chain;
    ChainParams p = test::everyStageOn();
    p.highPass.freq = 400.0f;
    p.eq.band[1].type = static_cast<int>(EqFilterType::Notch);
    chain.setParams(p);
    EXPECT_EQ(chain.latencySamples(), 0);
    chain.prepare(48000.0, 128);
    const auto out = run(chain, test::sine(1000.0, 48000.0, 0.1));
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(VoiceChain, VoiceDetectorFollowsSpeechLikeBurstsAndHolds)
{
    auto chain = preparedChain(allStagesOff());
    run(*chain, std::vector<float>(48000, 0.0f));
    EXPECT_FALSE(chain->meters().voiceActive.load());
    run(*chain, test::sine(300.0, 48000.0, 0.2, 0.3));
    EXPECT_TRUE(chain->meters().voiceActive.load());
    run(*chain, std::vector<float>(4800, 0.0f));  // 100 ms of pause: still held
    EXPECT_TRUE(chain->meters().voiceActive.load());
    run(*chain, std::vector<float>(48000, 0.0f));  // past the decay and the 300 ms hold
    EXPECT_FALSE(chain->meters().voiceActive.load());
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

TEST(VoiceChain, RenderOfflineAlignsSpeechThroughEveryNoiseEngine)
{
    const auto speech = test::spokenSentences(48000.0);
    if (speech.empty())
        GTEST_SKIP() << "espeak-ng is not installed";
    struct Case
    {
        int engine, level;
    };
    for (const Case c : {Case{1, 1}, Case{1, 2}, Case{1, 3}, Case{0, 2}})
    {
        ChainParams p = standardParams();
        p.noise.engine = c.engine;
        p.noise.level = c.level;
        p.gate.thresholdDb = -60.0f;
        // The filters' phase would shift the correlation by a sample: only the delaying and
        // gain stages stay on.
        p.highPass.enabled = p.eq.enabled = p.enhancer.enabled = false;
        const auto out = VoiceChain::renderOffline(p, speech, 48000.0);
        EXPECT_EQ(test::bestLag(speech, out, -600, 600), 0) << "engine " << c.engine << ", level " << c.level;
    }
}

}  // namespace
}  // namespace vrn
