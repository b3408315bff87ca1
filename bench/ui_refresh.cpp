// ui_refresh: what the window's refresh costs. The program runs on a private X display with
// its window open on the dashboard, the engine on a private PipeWire server with the microphone
// stand-in and the cable; the bench reads the kernel's CPU counters of the program's threads
// over a stretch of time and prints each thread's share of one core. The message thread
// (the process's first thread) is the one the 41 ms refresh runs on.
//
//   build/release/bench/ui_refresh [SECONDS]   (default 30)

#include "tests/support/DesktopSession.h"
#include "tests/support/LiveStack.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace
{

// User plus system time of every thread of a process, in clock ticks, by thread id and name.
struct ThreadTimes
{
    std::map<juce::String, std::pair<juce::String, long long>> byId;
};

ThreadTimes readThreadTimes(pid_t pid)
{
    ThreadTimes times;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc/" + juce::String(pid) + "/task"), false, "*",
                                                          juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        // "tid (name) state ppid ...": the fields after the closing parenthesis, utime is the 12th.
        const auto name = stat.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false);
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
        if (fields.size() > 13)
            times.byId[entry.getFile().getFileName()] = {name, fields[11].getLargeIntValue() + fields[12].getLargeIntValue()};
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, juce::String(argv[1]).getDoubleValue()) : 30.0;
    juce::MessageManager::getInstance();

    vrn::test::LiveStack stack;
    if (const auto error = stack.start(); error.isNotEmpty() || !stack.createMicrophone())
    {
        std::fprintf(stderr, "ui_refresh: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "no microphone stand-in");
        return 1;
    }
    const juce::String serverRuntime = std::getenv("XDG_RUNTIME_DIR");

    vrn::test::DesktopSession desktop({true, false, "de_DE.UTF-8"});
    if (const auto error = desktop.start(); error.isNotEmpty())
    {
        std::fprintf(stderr, "ui_refresh: %s\n", error.toRawUTF8());
        return 1;
    }
    // The desktop has its own runtime folder; the program finds the sound server through this.
    setenv("PIPEWIRE_RUNTIME_DIR", serverRuntime.toRawUTF8(), 1);
    desktop.writeSettings({{"deviceType", "PipeWire"},
                           {"inputDevice", "Test Mikrofon"},
                           {"cableDevice", "CABLE Input"},
                           {"autostartDefaultApplied", "1"}});

    auto program = desktop.startProgram();
    if (!vrn::test::waitUntil([&] { return desktop.viewableWindow("Varanel Pro").isNotEmpty(); }, 30000))
    {
        std::fprintf(stderr, "ui_refresh: the window did not appear\n");
        return 1;
    }
    juce::Thread::sleep(5000);  // past the start
    const auto picture = juce::File::getCurrentWorkingDirectory().getChildFile("ui_refresh.png");
    desktop.capture(desktop.viewableWindow("Varanel Pro"), picture);

    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const auto before = readThreadTimes(program.id());
    const double start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep(static_cast<int>(seconds * 1000.0));
    const auto after = readThreadTimes(program.id());
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    std::printf("window open on the dashboard for %.1f s, engine on the private PipeWire server\n", elapsed);
    std::printf("%-24s %8s\n", "thread", "% of one core");
    double total = 0.0;
    for (const auto& [id, entry] : after.byId)
    {
        const auto old = before.byId.find(id);
        const long long used = entry.second - (old != before.byId.end() ? old->second.second : 0);
        const double share = 100.0 * static_cast<double>(used) / static_cast<double>(ticksPerSecond) / elapsed;
        total += share;
        const bool messageThread = id == juce::String(program.id());
        std::printf("%-24s %8.2f%s\n", (entry.first + " " + id).toRawUTF8(), share, messageThread ? "   <- message thread" : "");
    }
    std::printf("%-24s %8.2f\n", "whole program", total);
    std::printf("the window as measured: %s\n", picture.getFullPathName().toRawUTF8());
    program.signal(SIGTERM);
    program.finishedWithin(10000);
    return 0;
}
