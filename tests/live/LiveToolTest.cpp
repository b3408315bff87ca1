#include "tests/live/LiveSupport.h"
#include "tests/live/ToolRun.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vrn
{
namespace
{

using LiveTool = LiveStackTest;

TEST_F(LiveTool, TheStatusLineShowsTheMonitorLatencyOnlyWhenSomethingIsMonitored)
{
    struct Case
    {
        bool withMonitor;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        juce::StringArray arguments{"--input", "Test Mikrofon", "--cable", "CABLE Input", "--seconds", "2.5"};
        if (c.withMonitor)
            arguments.addArray(juce::StringArray{"--monitor", juce::String::fromUTF8("Test Kopfhörer")});
        const auto run = test::runVaranelLive(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains("| latency ")) << run.output;
        EXPECT_EQ(run.output.contains("(monitor "), c.withMonitor) << run.output;
        EXPECT_FALSE(run.output.contains("ALSA lib")) << run.output;
    }
}

// Ctrl-C and SIGTERM end a run without a time limit at once, with status 0: the tool sleeps in
// its message loop and the signals wake it.
TEST_F(LiveTool, ASignalEndsTheRunAtOnce)
{
    for (const int number : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(number);
        test::Process tool({VARANEL_LIVE_PATH, "--input", "Test Mikrofon", "--cable", "CABLE Input"});
        juce::Thread::sleep(1500);  // running, past the first status line
        ASSERT_FALSE(tool.hasExited());
        const double sent = juce::Time::getMillisecondCounterHiRes();
        tool.signal(number);
        ASSERT_TRUE(tool.finishedWithin(5000));
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - sent, 3000.0);
        EXPECT_EQ(tool.exitCode(), 0);
    }
}

}  // namespace
}  // namespace vrn
