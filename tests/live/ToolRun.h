#pragma once

// Runs varanel-live (the real program) to its end and returns its exit code and what it
// printed on both streams.

#include <juce_core/juce_core.h>

namespace vrn::test
{

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

inline ToolRun runVaranelLive(const juce::StringArray& arguments, const juce::StringArray& environment = {})
{
    juce::StringArray command;
    if (!environment.isEmpty())
    {
        command.add("env");
        command.addArray(environment);
    }
    command.add(VARANEL_LIVE_PATH);
    command.addArray(arguments);
    juce::ChildProcess child;
    ToolRun run;
    if (!child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(30000);
    run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

}  // namespace vrn::test
