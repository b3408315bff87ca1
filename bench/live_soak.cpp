// live_soak: the engine on a private PipeWire server for a long run, as a user leaves it
// running: the microphone stand-in, the cable (recorded by a program, as a chat program would)
// and headphones, the standard chain. Prints the dropouts and xruns once a minute and a summary.
//
//   build/release/bench/live_soak [SECONDS [BLOCK]]   (default 600 s, blocks of 256 samples)
//
// Run it on an otherwise idle machine: it measures how the engine keeps time with the server,
// and other load on two cores disturbs the server itself.

#include "engine/AudioEngine.h"
#include "tests/support/LiveStack.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace
{

void pump(double seconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(10.0, juce::String(argv[1]).getDoubleValue()) : 600.0;
    const int block = argc > 2 ? std::clamp(juce::String(argv[2]).getIntValue(), 16, 8192) : 256;
    juce::MessageManager::getInstance();
    int result = 0;
    {
        vrn::test::LiveStack stack;
        if (const auto error = stack.start(); error.isNotEmpty() || !stack.createMicrophone())
        {
            std::fprintf(stderr, "live_soak: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "no microphone stand-in");
            return 1;
        }
        const auto recording = stack.folder().getChildFile("cable.raw");
        vrn::test::Process recorder({"pw-record", "--target", "cable-output", "--format", "s16", "--channels", "1",
                                     recording.getFullPathName().toStdString()});

        vrn::AudioEngine engine;
        engine.setParams(vrn::standardParams());
        engine.setMonitoring(true);
        engine.setAudioSettings(48000.0, block);
        const auto headphones = juce::String::fromUTF8("Test Kopfhörer");
        for (const auto& message : {engine.setInputDevice("Test Mikrofon"), engine.setCableDevice("CABLE Input"),
                                    engine.setMonitorDevice(headphones)})
            if (message.isNotEmpty())
            {
                std::fprintf(stderr, "live_soak: %s\n", message.toRawUTF8());
                return 1;
            }
        pump(2.0);
        const auto first = engine.getStatus();
        std::printf("devices: %s %.0f Hz/%d, cable %.0f Hz, headphones %.0f Hz; latency %.1f ms (headphones %.1f ms)\n",
                    first.inputDeviceName.toRawUTF8(), first.inputSampleRate, first.inputBufferSize,
                    first.cableSampleRate, first.monitorSampleRate, first.latencyMs, first.monitorLatencyMs);
        std::printf("minute  dropouts  xruns  load\n");
        const int startDropouts = first.dropouts;
        for (double done = 0.0; done < seconds; done += 60.0)
        {
            pump(std::min(60.0, seconds - done));
            const auto s = engine.getStatus();
            std::printf("%6.0f  %8d  %5d  %3.0f %%\n", (done + std::min(60.0, seconds - done)) / 60.0,
                        s.dropouts - startDropouts, s.xruns, 100.0 * s.cpuLoad);
            std::fflush(stdout);
        }
        const auto last = engine.getStatus();
        std::printf("summary: %d dropouts and %d xruns in %.0f s after start-up (%d during start-up); "
                    "input %s, cable %s, headphones %s\n",
                    last.dropouts - startDropouts, last.xruns, seconds, startDropouts,
                    last.inputRunning ? "running" : "stopped", last.cableRunning ? "running" : "stopped",
                    last.monitorRunning ? "running" : "stopped");
        result = last.dropouts - startDropouts == 0 ? 0 : 3;
        recorder.stop(SIGINT);
    }
    juce::MessageManager::deleteInstance();
    return result;
}
