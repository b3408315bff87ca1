// live_soak: the engine on a private PipeWire server for a long run, as a user leaves it
// running: the microphone stand-in speaking in a quiet room (spoken sentences over pink noise,
// played again whenever they end), the cable (recorded by a program, as a chat program would)
// and headphones, the standard chain. Prints the dropouts and xruns once a minute and a summary
// with the whole process's share of one core beside the audio thread's (from the kernel's
// counters) and the path the outputs take (in the microphone's cycle, or through buffers).
//
//   build/release/bench/live_soak [SECONDS [BLOCK]]   (default 600 s, blocks of 256 samples)
//
// Run it on an otherwise idle machine: it measures how the engine keeps time with the server,
// and other load on two cores disturbs the server itself.

#include "bench/ThreadTimes.h"
#include "engine/AudioEngine.h"
#include "tests/support/LiveStack.h"
#include "tests/support/Speech.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace
{

// Runs the message loop for the given time; the player is started again whenever it ends.
void pump(double seconds, vrn::test::LiveStack& stack, const juce::File& voice, vrn::test::Process& player)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        if (player.hasExited())
            player = stack.playIntoMicrophone(voice);
    }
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

        auto speech = vrn::test::spokenSentences(48000.0);
        const auto noise = vrn::test::pinkNoise(speech.size(), 0.003);
        for (size_t i = 0; i < speech.size(); ++i)
            speech[i] += noise[i];
        const auto voice = vrn::test::writeStereoWav(stack.folder().getChildFile("voice.wav"), speech);
        vrn::test::Process player;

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
        pump(2.0, stack, voice, player);
        const auto first = engine.getStatus();
        std::printf("devices: %s %.0f Hz/%d, cable %.0f Hz, headphones %.0f Hz; latency %.1f ms (headphones %.1f ms)\n",
                    first.inputDeviceName.toRawUTF8(), first.inputSampleRate, first.inputBufferSize,
                    first.cableSampleRate, first.monitorSampleRate, first.latencyMs, first.monitorLatencyMs);
        std::printf("outputs: %s\n", first.cableBufferMs == 0.0f ? "in the microphone's cycle" : "through buffers");
        std::printf("minute  dropouts  xruns  load\n");
        const auto timesBefore = vrn::bench::readThreadTimes(getpid());
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        const int startDropouts = first.dropouts;
        for (double done = 0.0; done < seconds; done += 60.0)
        {
            pump(std::min(60.0, seconds - done), stack, voice, player);
            const auto s = engine.getStatus();
            std::printf("%6.0f  %8d  %5d  %3.0f %%\n", (done + std::min(60.0, seconds - done)) / 60.0,
                        s.dropouts - startDropouts, s.xruns, 100.0 * s.cpuLoad);
            std::fflush(stdout);
        }
        vrn::bench::Stretch stretch{timesBefore, vrn::bench::readThreadTimes(getpid()),
                                    (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0};
        const auto shares = vrn::bench::printShares(getpid(), stretch);
        double audio = 0.0, total = 0.0;
        for (const auto& [id, share] : shares)
        {
            total += share;
            if (id != getpid())
                audio = std::max(audio, share);
        }
        std::printf("process: %.2f %% of one core, audio thread %.2f %%\n", total, audio);
        const auto last = engine.getStatus();
        std::printf("summary: %d dropouts and %d xruns in %.0f s after start-up (%d during start-up); "
                    "input %s, cable %s, headphones %s\n",
                    last.dropouts - startDropouts, last.xruns, seconds, startDropouts,
                    last.inputRunning ? "running" : "stopped", last.cableRunning ? "running" : "stopped",
                    last.monitorRunning ? "running" : "stopped");
        result = last.dropouts - startDropouts == 0 ? 0 : 3;
        player.stop(SIGINT);
        recorder.stop(SIGINT);
    }
    juce::MessageManager::deleteInstance();
    return result;
}
