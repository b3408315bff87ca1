// Cost of the engine's input callback at 48 kHz with 256-sample blocks and the standard
// parameters (AI noise suppression, gate, equaliser, de-esser, compressor, enhancer, limiter),
// including the bridge writes, and of one cable callback reading its bridge.

#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

void InputCallback48k256(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    auto engine = std::make_unique<vrn::AudioEngine>();
    engine->runDemoFeed(0.0);  // the input path active without a device, at 48 kHz
    engine->setMonitoring(true);
    std::vector<float> left(256), right(256), out(256);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.2f * std::sin(0.05f * static_cast<float>(i));
    const float* in[] = {left.data(), right.data()};
    float* outs[] = {out.data()};
    for (auto _ : state)
    {
        engine->inputCallbackForTests().audioDeviceIOCallbackWithContext(in, 2, outs, 1, 256, {});
        engine->cableCallbackForTests().audioDeviceIOCallbackWithContext(nullptr, 0, outs, 1, 256, {});
        benchmark::ClobberMemory();
    }
    state.counters["cpu_share"] = benchmark::Counter(256.0 / 48000.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(InputCallback48k256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
