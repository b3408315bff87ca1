#pragma once

// The names of the programs that run, for the per-program preset switching: read from /proc.
// A program's name is the file name of its executable; for a program run through a Windows
// compatibility layer (Wine, Proton: the executable is the layer's loader) the ".exe" name its
// command line starts with; /proc/PID/comm where the executable cannot be read (another user's
// process). Kernel threads, which have neither, are left out. Names are lower-cased (ASCII
// letters only), sorted and unique.
//
// Threads: any; it reads a few small files per process (about 300 processes on a desktop).

#include <juce_core/juce_core.h>

namespace vrn
{

struct ProcessScan
{
    bool currentUserOnly = false;  // only processes of the user this program runs as
    bool withoutSelf = false;      // without this program's own process
};

juce::StringArray getRunningProcesses(ProcessScan scan = {});

// A program's name as the scan writes it: its ASCII letters lower-cased, nothing else changed
// (rules are compared in the same form).
juce::String programNameForm(const juce::String& name);

// The name a process gets from what /proc tells of it (exposed for the tests): argv[0] as the
// command line starts, the target of /proc/PID/exe (empty when unreadable) and /proc/PID/comm.
juce::String processName(const juce::String& firstArgument, const juce::String& executable, const juce::String& comm);

// /proc by default; the tests and the benchmark point it elsewhere.
juce::StringArray getRunningProcesses(const juce::File& procFolder, ProcessScan scan);

}  // namespace vrn
