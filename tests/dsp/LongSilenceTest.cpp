// The stages with decaying envelopes and averages, and the whole chain, on a burst of noise
// followed by half a minute of digital silence, with the processor's flush-to-zero and
// denormals-are-zero modes off. Their states must come to rest at exactly 0 instead of sinking
// into the subnormal numbers, where every operation costs many times the normal. The
// floating-point underflow flag shows any arithmetic that gave a subnormal result, in an
// output or in a state the test cannot see.

#include "dsp/Compressor.h"
#include "dsp/DeEsser.h"
#include "dsp/Enhancer.h"
#include "dsp/Gate.h"
#include "dsp/Leveler.h"
#include "dsp/NoiseSuppressor.h"
#include "dsp/VoiceChain.h"
#include "dsp/VoiceDetector.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/Speech.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <memory>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;
constexpr int block = 480;

using BlockProcess = std::function<void(float*, int)>;

// A prepared stage, kept alive by the returned function.
template <typename Stage, typename Params>
BlockProcess stage(const Params& params)
{
    auto s = std::make_shared<Stage>();
    s->setParams(params);
    s->prepare(rate);
    return [s](float* x, int n) { s->processBlock(x, n); };
}

BlockProcess voiceDetector()
{
    auto s = std::make_shared<VoiceDetector>();
    s->prepare(rate);
    return [s](float* x, int n) {
        for (int i = 0; i < n; ++i)
            s->process(x[i]);
    };
}

BlockProcess leveler()
{
    auto s = std::make_shared<Leveler>();
    s->prepare(rate);
    s->setParams({true, -20.0f, 9.0f});
    return [s](float* x, int n) {
        for (int i = 0; i < n; ++i)
            x[i] = s->process(x[i], true);
    };
}

BlockProcess classicNoiseSuppressor()
{
    auto s = std::make_shared<NoiseSuppressor>();
    s->setEngine(0);
    s->setLevel(2);
    s->prepare(rate);
    return [s](float* x, int n) { s->processBlock(x, n); };
}

BlockProcess chain(ChainParams params)
{
    auto c = std::make_shared<VoiceChain>();
    c->setParams(params);
    c->prepare(rate, block);
    return [c](float* x, int n) { c->process(x, n); };
}

GateParams softGate()
{
    GateParams p;
    p.mode = 0;
    return p;
}

CompParams rmsCompressor()
{
    CompParams p;
    p.style = 0;
    return p;
}

EnhancerParams saturatingEnhancer()
{
    EnhancerParams p;
    p.saturation = 0.5f;
    return p;
}

// The network of the AI engine is a library whose own states do sink into subnormal numbers
// in silence; only flush-to-zero helps there (see the offline rendering below). The chains
// here run the classic engine, and the compressor with its RMS detector, which has a state.
ChainParams withClassicEngine(ChainParams p)
{
    p.noise.engine = 0;
    p.comp.style = 0;
    return p;
}

std::vector<float> burst()
{
    return test::whiteNoise(24000, 0.1, 7);
}

// False when the floating-point environment flushes subnormal results, which would hide them.
bool subnormalsArise()
{
    volatile float tiny = 1e-37f;
    volatile float smaller = tiny * 0.001f;
    return std::fpclassify(smaller) == FP_SUBNORMAL;
}

struct Outcome
{
    bool underflowed = false;
    long subnormalOutputs = 0;
};

void processSilence(const BlockProcess& process, double seconds, Outcome* outcome = nullptr)
{
    std::vector<float> buffer(block);
    for (int b = 0; b < static_cast<int>(seconds * rate) / block; ++b)
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        process(buffer.data(), block);
        if (outcome != nullptr)
            for (float v : buffer)
                outcome->subnormalOutputs += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
    }
}

// What happens in the 30th second of silence after a loud burst. The first seconds are left
// out: a fast decaying filter passes through the subnormal range in a few samples there,
// which costs nothing much. The leveller's 0.3 s power average needs some 25 seconds to fall
// from the burst into that range; a state that sits there is what the test looks for.
Outcome burstThenSilence(const BlockProcess& process)
{
    auto loud = burst();
    for (size_t start = 0; start + block <= loud.size(); start += block)
        process(loud.data() + start, block);
    processSilence(process, 29.0);

    Outcome outcome;
    std::feclearexcept(FE_ALL_EXCEPT);
    processSilence(process, 1.0, &outcome);
    outcome.underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;
    return outcome;
}

TEST(LongSilence, NoStageSinksIntoSubnormalNumbers)
{
    ASSERT_TRUE(subnormalsArise()) << "flush-to-zero is set: the test could not see subnormal numbers";
    struct Case
    {
        const char* name;
        BlockProcess process;
    };
    const Case cases[] = {
        {"gate, voice activation", stage<Gate>(GateParams{})},
        {"gate, expander", stage<Gate>(softGate())},
        {"voice detector", voiceDetector()},
        {"leveller", leveler()},
        {"de-esser", stage<DeEsser>(DeEsserParams{})},
        {"compressor, RMS detector", stage<Compressor>(rmsCompressor())},
        {"enhancer with saturation", stage<Enhancer>(saturatingEnhancer())},
        {"classic noise suppression", classicNoiseSuppressor()},
        {"chain, every stage", chain(withClassicEngine(test::everyStageOn()))},
        {"chain, standard settings", chain(withClassicEngine(standardParams()))},
    };
    for (const auto& c : cases)
    {
        const auto outcome = burstThenSilence(c.process);
        EXPECT_FALSE(outcome.underflowed) << c.name;
        EXPECT_EQ(outcome.subnormalOutputs, 0) << c.name;
    }
}

TEST(LongSilence, OfflineRenderingFlushesTheNetworksSubnormalStates)
{
    // renderOffline runs with flush-to-zero and hands the caller's floating-point state back
    // as it found it; without that, the network's states in silence leave the underflow flag set.
    ASSERT_TRUE(subnormalsArise());
    auto input = burst();
    input.resize(input.size() + static_cast<size_t>(30.0 * rate), 0.0f);
    std::feclearexcept(FE_ALL_EXCEPT);
    const auto output = VoiceChain::renderOffline(standardParams(), input, rate);
    EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW));
    EXPECT_EQ(output.size(), input.size());
    EXPECT_TRUE(subnormalsArise()) << "flush-to-zero was left on";
}

}  // namespace
}  // namespace vrn
