#pragma once

// CPU time of every thread of a running process from the kernel's counters (/proc/PID/task),
// and each thread's share of one core between two readings.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace vrn::bench
{

struct ThreadTime
{
    juce::String name;
    long long ticks = 0;  // user plus system time, in clock ticks
};

// By thread id.
using ThreadTimes = std::map<int, ThreadTime>;

inline ThreadTimes readThreadTimes(pid_t pid)
{
    ThreadTimes times;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc/" + juce::String(pid) + "/task"), false, "*",
                                                          juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        // "tid (name) state ppid ...": after the name's closing parenthesis, utime and stime are
        // the 12th and 13th fields.
        const auto name = stat.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false);
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
        if (fields.size() > 13)
            times[entry.getFile().getFileName().getIntValue()] = {name, fields[11].getLargeIntValue() + fields[12].getLargeIntValue()};
    }
    return times;
}

// The readings at both ends of a stretch of the given length, and its real length in seconds.
struct Stretch
{
    ThreadTimes before, after;
    double seconds = 0.0;
};

inline Stretch measureStretch(pid_t pid, double seconds)
{
    Stretch stretch;
    stretch.before = readThreadTimes(pid);
    const double start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep(static_cast<int>(seconds * 1000.0));
    stretch.after = readThreadTimes(pid);
    stretch.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return stretch;
}

// Percent of one core each thread used between the readings; prints them and the total, and
// marks the process's first thread (its message thread). Returns the shares by thread id.
inline std::map<int, double> printShares(pid_t pid, const Stretch& stretch)
{
    const auto& before = stretch.before;
    const auto& after = stretch.after;
    const double seconds = stretch.seconds;
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::map<int, double> shares;
    double total = 0.0;
    std::printf("%-28s %14s\n", "thread", "% of one core");
    for (const auto& [id, time] : after)
    {
        const auto old = before.find(id);
        const long long used = time.ticks - (old != before.end() ? old->second.ticks : 0);
        const double share = 100.0 * static_cast<double>(used) / ticksPerSecond / seconds;
        shares[id] = share;
        total += share;
        std::printf("%-28s %14.2f%s\n", (time.name + " " + juce::String(id)).toRawUTF8(), share,
                    id == pid ? "   <- message thread" : "");
    }
    std::printf("%-28s %14.2f\n", "whole process", total);
    return shares;
}

}  // namespace vrn::bench
