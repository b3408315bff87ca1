// Cost of the voice chain at 48 kHz: one 480-sample process call (10 ms of audio, the size of
// an RNNoise frame) on a tone and on digital silence, each stage alone, and a whole offline
// rendering. "x_realtime" is seconds of audio processed per second of CPU time. The limiter's
// window minimum is measured against a plain scan at the longest lookahead (5 ms); "per_sample"
// is the time per sample. At the end the program prints the ratios between the figures of this
// one run and the cost of every stage.

#include "dsp/VoiceChain.h"
#include "dsp/Limiter.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/ReferenceLimiter.h"
#include "tests/support/Signals.h"

#include <benchmark/benchmark.h>

#include <rnnoise.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace
{

constexpr double rate = 48000.0;

// Processes blocks of a 220 Hz tone, or of digital silence. The silence follows a second of
// the tone and 20 seconds of silence, so that every decaying state has come to rest.
// Flush-to-zero stays off, so the figures show what the stages' own flushing saves.
void processBlocks(benchmark::State& state, const vrn::ChainParams& params, int block, bool silence = false)
{
    auto chain = std::make_unique<vrn::VoiceChain>();
    chain->setParams(params);
    chain->prepare(rate, block);
    auto signal = vrn::test::sine(220.0, rate, 1.0, 0.3);
    if (silence)
    {
        auto lead = signal;
        lead.resize(lead.size() + static_cast<size_t>(20.0 * rate), 0.0f);
        chain->process(lead.data(), static_cast<int>(lead.size()));
        std::fill(signal.begin(), signal.end(), 0.0f);
    }
    std::vector<float> buffer(static_cast<size_t>(block));
    size_t position = 0;
    for (auto _ : state)
    {
        // The next block of the looped signal, in at most two copies (no division per sample).
        for (size_t filled = 0; filled < buffer.size();)
        {
            const size_t n = std::min(buffer.size() - filled, signal.size() - position);
            std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(position), n, buffer.begin() + static_cast<std::ptrdiff_t>(filled));
            filled += n;
            position = (position + n) % signal.size();
        }
        chain->process(buffer.data(), block);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(block) / rate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// RNNoise alone: one frame through the network, as the AI engine calls it.
void RnnoiseFrame(benchmark::State& state)
{
    DenoiseState* network = rnnoise_create(nullptr);
    const auto speechLike = vrn::test::sine(220.0, rate, 0.01, 0.3 * 32767.0);
    std::vector<float> out(480);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(rnnoise_process_frame(network, out.data(), speechLike.data()));
        benchmark::ClobberMemory();
    }
    rnnoise_destroy(network);
}
BENCHMARK(RnnoiseFrame);

// The complete chain: AI engine at level 3 (network and classic filter) and every stage on.
void Process480EveryStage(benchmark::State& state)
{
    processBlocks(state, vrn::test::everyStageOn(), 480);
}
BENCHMARK(Process480EveryStage);

void Process480EveryStageOnSilence(benchmark::State& state)
{
    processBlocks(state, vrn::test::everyStageOn(), 480, true);
}
BENCHMARK(Process480EveryStageOnSilence);

// Every stage switched on at its standard settings (hum filter with 4 notches, no exciter or
// saturation), AI engine at level 3.
void Process480EveryStageStandardAmounts(benchmark::State& state)
{
    auto p = vrn::standardParams();
    p.hum.enabled = true;
    p.noise.level = 3;
    p.leveler.enabled = true;
    processBlocks(state, p, 480);
}
BENCHMARK(Process480EveryStageStandardAmounts);

// The most work the settings can ask for: every stage of everyStageOn plus all ten equaliser
// bands shaping, the fast compressor style (peak detector and drive), all four tone bands,
// the full exciter and full tube saturation.
vrn::ChainParams heaviestOptions()
{
    auto p = vrn::test::everyStageOn();
    for (int b = 0; b < vrn::numEqBands; ++b)
        p.eq.band[b].gainDb = b % 2 == 0 ? 2.0f : -2.0f;
    p.comp.style = 3;
    p.enhancer.bassDb = 2.0f;
    p.enhancer.exciter = 1.0f;
    p.enhancer.saturation = 1.0f;
    p.enhancer.satType = 0;
    return p;
}

void Process480HeaviestOptions(benchmark::State& state)
{
    processBlocks(state, heaviestOptions(), 480);
}
BENCHMARK(Process480HeaviestOptions);

void Process480WithoutNoiseSuppression(benchmark::State& state)
{
    auto p = vrn::test::everyStageOn();
    p.noise.level = 0;
    processBlocks(state, p, 480);
}
BENCHMARK(Process480WithoutNoiseSuppression);

void Process480WithoutNoiseSuppressionOnSilence(benchmark::State& state)
{
    auto p = vrn::test::everyStageOn();
    p.noise.level = 0;
    processBlocks(state, p, 480, true);
}
BENCHMARK(Process480WithoutNoiseSuppressionOnSilence);

void Process480StandardParams(benchmark::State& state)
{
    processBlocks(state, vrn::standardParams(), 480);
}
BENCHMARK(Process480StandardParams);

void Process480StandardParamsOnSilence(benchmark::State& state)
{
    processBlocks(state, vrn::standardParams(), 480, true);
}
BENCHMARK(Process480StandardParamsOnSilence);

// Each stage alone, switched on with the settings of everyStageOn (noise suppression at level 3
// with the AI engine, and the classic engine alone), beside a chain with every stage off: the
// difference is what the stage costs. At the end the program prints the table.
struct StageCase
{
    const char* name;
    void (*enable)(vrn::ChainParams& p, const vrn::ChainParams& on);
};

const StageCase stageCases[] = {
    {"EveryStageOff", [](vrn::ChainParams&, const vrn::ChainParams&) {}},
    {"HighPass", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.highPass = on.highPass; }},
    {"HumFilter", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.hum = on.hum; }},
    {"NoiseSuppressionAi", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.noise = on.noise; }},
    {"NoiseSuppressionClassic", [](vrn::ChainParams& p, const vrn::ChainParams&) { p.noise = {2, 0}; }},
    {"Gate", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.gate = on.gate; }},
    {"Leveler", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.leveler = on.leveler; }},
    {"Equaliser", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.eq = on.eq; }},
    {"DeEsser", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.deEsser = on.deEsser; }},
    {"Compressor", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.comp = on.comp; }},
    {"Enhancer", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.enhancer = on.enhancer; }},
    {"Limiter", [](vrn::ChainParams& p, const vrn::ChainParams& on) { p.limiter = on.limiter; }},
};

void registerStageBenchmarks()
{
    for (const auto& stage : stageCases)
        benchmark::RegisterBenchmark((std::string("Stage/") + stage.name).c_str(), [&stage](benchmark::State& state) {
            auto p = vrn::test::allStagesOff();
            stage.enable(p, vrn::test::everyStageOn());
            processBlocks(state, p, 480);
        });
}

void RenderOffline10Seconds(benchmark::State& state)
{
    const auto input = vrn::test::sine(220.0, rate, 10.0, 0.3);
    const auto params = vrn::test::everyStageOn();
    for (auto _ : state)
        benchmark::DoNotOptimize(vrn::VoiceChain::renderOffline(params, input, rate));
    state.counters["x_realtime"] = benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RenderOffline10Seconds)->Unit(benchmark::kMillisecond);

std::vector<float> loudNoise()
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    std::vector<float> x(48000);
    for (auto& v : x)
        v = spread(random);
    return x;
}

template <typename Process>
void limiterCost(benchmark::State& state, Process process)
{
    const auto x = loudNoise();
    for (auto _ : state)
        for (float v : x)
            benchmark::DoNotOptimize(process(v));
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(x.size()) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void LimiterWindowMinimumQueue5ms(benchmark::State& state)
{
    vrn::Limiter limiter;
    limiter.prepare(rate, 5.0);
    limiter.setParams({true, -1.0f, 60.0f, 5.0f});
    limiterCost(state, [&](float v) { return limiter.process(v); });
}
BENCHMARK(LimiterWindowMinimumQueue5ms)->Unit(benchmark::kMicrosecond);

void LimiterWindowMinimumPlainScan5ms(benchmark::State& state)
{
    vrn::test::ReferenceLimiter limiter(rate, 5.0, -1.0f, 60.0f, 5.0f);
    limiterCost(state, [&](float v) { return limiter.process(v); });
}
BENCHMARK(LimiterWindowMinimumPlainScan5ms)->Unit(benchmark::kMicrosecond);

// Collects each benchmark's CPU time per iteration (in its time unit) while reporting as usual.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpuTime;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    registerStageBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& t = reporter.cpuTime;
    auto ratio = [&](const char* a, const char* b, const char* target = "") {
        const auto x = t.find(a), y = t.find(b);
        if (x != t.end() && y != t.end() && y->second > 0.0)
            std::printf("%-42s / %-36s = %5.2f%s\n", a, b, x->second / y->second, target);
    };
    std::printf("\nRatios of this run:\n");
    ratio("Process480HeaviestOptions", "RnnoiseFrame", "  (target 1.5 or less)");
    ratio("Process480EveryStage", "RnnoiseFrame");
    ratio("Process480EveryStageStandardAmounts", "RnnoiseFrame");
    ratio("Process480WithoutNoiseSuppression", "RnnoiseFrame");
    ratio("Process480EveryStageOnSilence", "Process480EveryStage");
    ratio("Process480WithoutNoiseSuppressionOnSilence", "Process480WithoutNoiseSuppression");
    ratio("Process480StandardParamsOnSilence", "Process480StandardParams");
    ratio("LimiterWindowMinimumPlainScan5ms", "LimiterWindowMinimumQueue5ms");

    // 480 samples are 10 ms of audio: x_realtime = 10 ms / CPU time of one call (in ns).
    if (const auto chain = t.find("Process480WithoutNoiseSuppression"); chain != t.end() && chain->second > 0.0)
        std::printf("\nProcess480WithoutNoiseSuppression x_realtime = %.0f  (target 500)\n", 1e7 / chain->second);

    // Every stage alone: CPU time per 10 ms beyond a chain with every stage off.
    if (const auto off = t.find("Stage/EveryStageOff"); off != t.end())
    {
        std::printf("\nCost of each stage alone, beyond the chain with every stage off (%.2f us per 10 ms; a stage\n"
                    "that is off still runs what must keep running: the gate's envelope, the leveller's power,\n"
                    "the de-esser's band-passes and the exciter's side chain):\n",
                    off->second * 1e-3);
        for (const auto& stage : stageCases)
            if (const auto it = t.find(std::string("Stage/") + stage.name); it != t.end() && it != off)
                std::printf("  %-26s %8.2f us per 10 ms  %6.1f ns per sample\n", stage.name, (it->second - off->second) * 1e-3,
                            (it->second - off->second) / 480.0);
    }
    benchmark::Shutdown();
    return 0;
}
