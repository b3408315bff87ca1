// live_idle: what varanel-live costs beyond its audio. The tool runs on a private PipeWire
// server with the microphone stand-in and the cable, noise suppression off; the bench prints
// each of its threads' share of one core over a stretch of time and the message thread's cost
// and the whole process's cost against the audio thread's (the busiest thread besides the
// message thread).
//
//   build/release/bench/live_idle [SECONDS]   (default 30)

#include "bench/ThreadTimes.h"
#include "tests/support/LiveStack.h"

#include <algorithm>

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, juce::String(argv[1]).getDoubleValue()) : 30.0;
    vrn::test::LiveStack stack;
    if (const auto error = stack.start(); error.isNotEmpty() || !stack.createMicrophone())
    {
        std::fprintf(stderr, "live_idle: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "no microphone stand-in");
        return 1;
    }
    const auto params = stack.folder().getChildFile("no-noise.json");
    params.replaceWithText("{ \"noise.level\": 0 }\n");
    vrn::test::Process tool({VARANEL_LIVE_PATH, "--input", "Test Mikrofon", "--cable", "CABLE Input", "--params",
                             params.getFullPathName().toStdString()});
    juce::Thread::sleep(3000);  // past the start
    if (tool.hasExited())
    {
        std::fprintf(stderr, "live_idle: varanel-live ended at once\n");
        return 1;
    }
    const auto stretch = vrn::bench::measureStretch(tool.id(), seconds);

    std::printf("varanel-live, noise suppression off, %.1f s on the private PipeWire server\n", stretch.seconds);
    const auto shares = vrn::bench::printShares(tool.id(), stretch);
    double audio = 0.0, total = 0.0;
    for (const auto& [id, share] : shares)
    {
        total += share;
        if (id != tool.id())
            audio = std::max(audio, share);
    }
    std::printf("whole process / audio thread: %.2f\n", audio > 0.0 ? total / audio : 0.0);
    tool.stop();
    return 0;
}
