// process_scan: what the per-program switching's look at the running programs costs. Starts
// sleeping programs until the machine runs 300 processes (a busy desktop), then times one scan
// of /proc (Google Benchmark) and prints it against the 2 ms a scan may take on the message
// thread. The program runs it on its worker thread; the message thread only takes the result.
//
//   build/release/bench/process_scan

#include "platform/RunningProcesses.h"
#include "tests/support/LiveStack.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

int processCount()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
        count += entry.getFile().getFileName().containsOnly("0123456789") ? 1 : 0;
    return count;
}

void scan(benchmark::State& state)
{
    int names = 0;
    for (auto _ : state)
        names = vrn::getRunningProcesses().size();
    state.counters["processes"] = processCount();
    state.counters["names"] = names;
}
BENCHMARK(scan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    constexpr int wanted = 300;
    std::vector<vrn::test::Process> sleepers;
    for (int running = processCount(); running < wanted; ++running)
        sleepers.emplace_back(std::vector<std::string>{"sleep", "600"});
    juce::Thread::sleep(200);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // One more measurement for the ratio against the message thread's budget.
    constexpr int rounds = 200;
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < rounds; ++i)
        benchmark::DoNotOptimize(vrn::getRunningProcesses());
    const double perScanMs = (juce::Time::getMillisecondCounterHiRes() - start) / rounds;
    std::printf("%d processes: one scan %.3f ms = %.2f of the 2 ms budget (run on the worker thread, not the message thread)\n",
                processCount(), perScanMs, perScanMs / 2.0);
    for (auto& sleeper : sleepers)
        sleeper.stop(9);
    benchmark::Shutdown();
    return 0;
}
