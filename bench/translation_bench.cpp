// translation_bench: the cost of tr on texts from outside (server messages, shared preset
// descriptions) by length. Linear time shows as a per-character cost that stays the same from
// 1,000 to 128,000 characters; the ratio line says it in one figure.

#include "translation/Translation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

juce::String listText(int characters)
{
    std::string text;
    while (static_cast<int>(text.size()) < characters)
        text += "Abc, ";
    return juce::String(text + ".");
}

void translateList(benchmark::State& state)
{
    vrn::setLanguage("en");
    const auto text = listText(static_cast<int>(state.range(0)));
    int salt = 0;
    for (auto _ : state)
    {
        // A different text each round, so the cache never answers.
        benchmark::DoNotOptimize(vrn::tr(text + juce::String(++salt)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(translateList)->Arg(1000)->Arg(8000)->Arg(32000)->Arg(128000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
