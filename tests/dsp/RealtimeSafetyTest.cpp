/*
 * Checks with test::RealtimeGuard that VoiceChain's processing and parameter changes make no heap
 * allocation, free or lock. A first test proves that the guard counts each of these. The
 * parameterised test then builds and prepares a chain outside the guard. Under the guard it
 * alternates two parameter records, loads a noise profile, resets the chain and reads meters while
 * processing, at every pairing of three sample rates and four block sizes. Both tests skip when
 * the build cannot count allocations.
 */
#include "dsp/VoiceChain.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <mutex>

namespace vrn
{
namespace
{

using test::RealtimeGuard;

// Storing the pointer in a volatile global keeps the compiler from removing the allocation it
// points to.
void* volatile sink = nullptr;

TEST(RealtimeGuard, SeesAllocationsAndLocks)
{
    if (!test::realtimeCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    std::mutex mutex;
    RealtimeGuard guard;
    {
        // make_unique of a vector with elements allocates at least twice, once for the vector
        // object and once for its storage, and both are freed at the end of the scope, hence the
        // lower bounds below.
        auto v = std::make_unique<std::vector<int>>(100);
        sink = v.get();
    }
    {
        std::lock_guard lock(mutex);
    }
    EXPECT_GE(guard.counts().allocations, 2);
    EXPECT_GE(guard.counts().frees, 2);
    EXPECT_EQ(guard.counts().locks, 1);
}

struct RateAndBlock
{
    double rate;
    int block;
};

// Lets GoogleTest print a failing case's parameter readably instead of as raw bytes.
void PrintTo(const RateAndBlock& c, std::ostream* out)
{
    *out << c.rate << " Hz, blocks of " << c.block;
}

class ChainIsRealtimeSafe : public testing::TestWithParam<RateAndBlock>
{
};

TEST_P(ChainIsRealtimeSafe, ProcessAndParameterChangesNeitherAllocateNorLock)
{
    if (!test::realtimeCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    const auto [rate, block] = GetParam();

    // Two records that differ in every stage, so every setParams recomputes something.
    // a keys the gate by the network's voice probability (at 48 kHz, where the network runs).
    const ChainParams a = [] {
        auto p = test::everyStageOn();
        p.gate.voiceKey = true;
        return p;
    }();
    ChainParams b = a;
    b.gate.voiceKey = false;
    b.input.gainDb = 6.0f;
    b.input.mute = true;
    b.highPass.freq = 150.0f;
    b.highPass.slope = 1;
    b.hum.baseFreq = 60.0f;
    b.noise.level = 1;
    b.noise.engine = 0;
    b.gate.mode = 0;
    b.gate.lookaheadMs = 20.0f;
    b.leveler.targetDb = -14.0f;
    b.eq.band[3].type = static_cast<int>(EqFilterType::Notch);
    b.eq.band[5].freq = 1800.0f;
    b.deEsser.freq = 8000.0f;
    b.comp.style = 4;
    b.enhancer.presenceDb = 4.0f;
    b.enhancer.satType = 1;
    b.limiter.lookaheadMs = 4.0f;
    b.output.gainDb = -3.0f;

    auto chain = std::make_unique<VoiceChain>();
    chain->setParams(a);
    // Construction, setParams and prepare all run before the guard exists, so only the loop below
    // is measured.
    chain->prepare(rate, block);
    std::vector<float> buffer(static_cast<size_t>(block));
    const auto signal = test::sine(220.0, rate, 0.5, 0.4);
    // A flat profile of 257 values at a tiny level, loaded at round 5 so that installing a profile
    // mid-run is measured too.
    const std::vector<float> profile(257, 1e-6f);

    RealtimeGuard guard;
    size_t position = 0;
    // 24 rounds of four blocks each: even rounds switch to b and odd rounds back to a, so every
    // round changes parameters, and round 11 also resets the chain.
    for (int round = 0; round < 24; ++round)
    {
        chain->setParams(round % 2 == 0 ? b : a);
        if (round == 5)
            chain->setNoiseProfile(profile.data(), static_cast<int>(profile.size()));
        if (round == 11)
            chain->reset();
        for (int repeat = 0; repeat < 4; ++repeat)
        {
            for (auto& x : buffer)
                x = signal[position++ % signal.size()];
            chain->process(buffer.data(), block);
        }
        // The meters are read between rounds, so the reading side falls under the guard as well.
        chain->meters().takeInputPeak();
        chain->meters().takeOutputPeak();
    }
    const auto counts = guard.counts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(counts.locks, 0);
}

std::vector<RateAndBlock> rateAndBlockCases()
{
    std::vector<RateAndBlock> cases;
    // Three rates by four block sizes give twelve cases; blocks of 1 and 16384 cover the extremes
    // of block length.
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int block : {1, 64, 480, 16384})
            cases.push_back({rate, block});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, ChainIsRealtimeSafe, testing::ValuesIn(rateAndBlockCases()),
                         [](const testing::TestParamInfo<RateAndBlock>& param) {
                             // Test names come out as e.g. 44100Hz_64; GoogleTest accepts only
                             // letters, digits and underscores here.
                             return std::to_string(static_cast<int>(param.param.rate)) + "Hz_" +
                                    std::to_string(param.param.block);
                         });

}  // namespace
}  // namespace vrn
