// Switching stages on and off while the chain runs. A stage that is off may skip its work only
// where that can never show in a later output: every filter that must keep running still runs,
// every state that must stay frozen stays frozen. Each case renders a voice-like signal with one
// stage switched off, on, off and on again (quarters of the rendering) and checks the FNV-1a
// hash of the bytes of every output sample and of every meter after every block (levels,
// peaks, gains, floors, counts and flags) against values rendered by a chain whose stages did
// all of their work on every sample. No exciter, saturation or compressor drive: their curves
// use fastTanh, whose difference from the C library's tanh EnhancerTest and CompressorTest
// measure. The hashes hold for x86-64 with SSE2 arithmetic and the C library's maths functions
// as on Debian 12.

#include "dsp/VoiceChain.h"
#include "tests/dsp/ChainTestParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;
constexpr int block = 400;  // not a multiple of the chain's pieces of 256 samples
constexpr int blocksPerQuarter = 72;

// Syllables of a gliding harmonic voice (250 ms, louder and softer in turn), a sibilant burst
// after each, short pauses, 800 ms of silence from 1.2 s on, and under everything a 50 Hz hum and
// a faint noise floor. Only integer
// arithmetic and sin, so it is the same on every run.
std::vector<float> voiceLike(size_t length)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    std::vector<float> x(length);
    std::uint32_t seed = 12345;
    auto white = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(seed)) * (1.0f / 2147483648.0f);
    };
    double phase = 0.0;
    float previous = 0.0f;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double inSyllable = std::fmod(t, 2.0) < 1.2 ? std::fmod(t, 0.4) : 0.4;
        phase += twoPi * (130.0 + 40.0 * std::sin(twoPi * 0.7 * t)) / rate;
        double voiced = 0.0;
        for (int k = 1; k <= 12; ++k)
            voiced += std::sin(k * phase) / k;
        const double envelope = inSyllable < 0.25 ? std::sin(std::numbers::pi * inSyllable / 0.25) : 0.0;
        const double loudness = 0.1 + 0.55 * (0.5 + 0.5 * std::sin(twoPi * 0.37 * t));
        const float noise = white();
        const float hiss = noise - previous;  // the first difference tilts the noise upwards
        previous = noise;
        const double sibilance = inSyllable >= 0.27 && inSyllable < 0.33 ? 0.25 : 0.0;
        x[i] = static_cast<float>(0.45 * loudness * envelope * voiced + sibilance * hiss + 0.004 * std::sin(twoPi * 50.0 * t)
                                  + 0.0005 * noise);
    }
    return x;
}

struct Fnv1a
{
    std::uint64_t value = 14695981039346656037ull;

    void add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void add(float v) { add(&v, sizeof v); }
};

// Every stage on (noise suppression off) with settings that make each one work on this signal;
// no exciter, saturation or compressor drive.
ChainParams base()
{
    ChainParams p = test::everyStageOn();
    p.noise.level = 0;
    p.enhancer.exciter = p.enhancer.saturation = 0.0f;
    p.comp.style = 2;
    p.deEsser.thresholdDb = -40.0f;
    p.output.gainDb = 6.0f;  // the limiter gets work
    p.gate.voiceKey = false;  // today's gate; the keyed one has its own case
    return p;
}

std::uint64_t renderHash(const ChainParams& basis, void (*set)(ChainParams&, bool on))
{
    ChainParams p = basis;
    set(p, false);
    auto chain = std::make_unique<VoiceChain>();
    chain->setParams(p);
    chain->prepare(rate, block);

    const auto input = voiceLike(static_cast<size_t>(4 * blocksPerQuarter * block));
    std::vector<float> buffer(static_cast<size_t>(block));
    Fnv1a hash;
    for (int b = 0; b < 4 * blocksPerQuarter; ++b)
    {
        if (b % blocksPerQuarter == 0)
        {
            set(p, (b / blocksPerQuarter) % 2 == 1);  // off, on, off, on
            chain->setParams(p);
        }
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(b * block), block, buffer.begin());
        chain->process(buffer.data(), block);
        hash.add(buffer.data(), buffer.size() * sizeof(float));
        auto& m = chain->meters();
        for (const auto* meter : {&m.inputRms, &m.outputRms, &m.gateGainDb, &m.gateLevelDb, &m.levelerGainDb, &m.deEsserGainDb,
                                  &m.compReductionDb, &m.limiterGainDb, &m.noiseFloorDb, &m.inputNoiseFloorDb, &m.noiseReductionDb})
            hash.add(meter->load());
        hash.add(m.takeInputPeak());
        hash.add(m.takeOutputPeak());
        for (const int count : {m.inputClipCount.load(), m.limiterClipCount.load(), int{m.voiceActive.load()}, int{m.gateOpen.load()}})
            hash.add(&count, sizeof count);
    }
    return hash.value;
}

TEST(StageSwitching, OutputAndMetersStayAsWhenEveryStageDidAllItsWork)
{
    struct Case
    {
        const char* stage;
        void (*adjust)(ChainParams&);  // the settings the case starts from, beyond base()
        void (*set)(ChainParams&, bool on);
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"high-pass", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.highPass.enabled = on; }, 0x62a1a8bff3574951ull},
        {"hum filter", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.hum.enabled = on; }, 0x64c5064e4280acc3ull},
        {"classic noise suppression", [](ChainParams& p) { p.noise.engine = 0; },
         [](ChainParams& p, bool on) { p.noise.level = on ? 2 : 0; }, 0x354ca6f1303eab12ull},
        {"AI noise suppression", [](ChainParams& p) { p.noise.engine = 1; },
         [](ChainParams& p, bool on) { p.noise.level = on ? 3 : 0; }, 0x97b64d5398789b58ull},
        {"hard gate", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.gate.enabled = on; }, 0x90d3de93701a0701ull},
        {"soft gate", [](ChainParams& p) { p.gate.mode = 0; }, [](ChainParams& p, bool on) { p.gate.enabled = on; }, 0xac32555f0c33baa5ull},
        {"gate keyed by the network",
         [](ChainParams& p) {
             p.noise.engine = 1;
             p.noise.level = 2;
             p.gate.voiceKey = true;
         },
         [](ChainParams& p, bool on) { p.gate.enabled = on; }, 0x4a4557a9aaa48065ull},
        {"gate mode", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.gate.mode = on ? 1 : 0; }, 0xa5df9f7449f1dc43ull},
        {"leveller", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.leveler.enabled = on; }, 0x95d2e08583140c5aull},
        {"equaliser", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.eq.enabled = on; }, 0x92d49b7514cd6f6ull},
        {"equaliser band", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.eq.band[2].enabled = on; }, 0x5ca5add95e048abaull},
        {"frequency-selective de-esser", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.deEsser.enabled = on; }, 0xaca85a77c374e6dbull},
        {"broadband de-esser", [](ChainParams& p) { p.deEsser.mode = 1; },
         [](ChainParams& p, bool on) { p.deEsser.enabled = on; }, 0x28ea0eec4e744ac3ull},
        {"de-esser mode", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.deEsser.mode = on ? 1 : 0; }, 0x429a48b106b765a0ull},
        {"peak compressor", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.comp.enabled = on; }, 0x4f0497aa0d71c134ull},
        {"RMS compressor", [](ChainParams& p) { p.comp.style = 0; }, [](ChainParams& p, bool on) { p.comp.enabled = on; }, 0x27aa1b1f4af0b602ull},
        {"enhancer", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.enhancer.enabled = on; }, 0x3c4451385faead4cull},
        {"limiter", [](ChainParams&) {}, [](ChainParams& p, bool on) { p.limiter.enabled = on; }, 0x3217654e2687f74ull},
        {"every stage", [](ChainParams&) {},
         [](ChainParams& p, bool on) {
             p.highPass.enabled = p.hum.enabled = p.gate.enabled = p.leveler.enabled = p.eq.enabled = p.deEsser.enabled = on;
             p.comp.enabled = p.enhancer.enabled = p.limiter.enabled = on;
             p.noise.level = on ? 2 : 0;
         },
         0xaa7e831fa1bcd362ull},
    };
    for (const auto& c : cases)
    {
        ChainParams p = base();
        c.adjust(p);
        EXPECT_EQ(renderHash(p, c.set), c.expected) << c.stage << ": 0x" << std::hex << renderHash(p, c.set);
    }
}

}  // namespace
}  // namespace vrn
