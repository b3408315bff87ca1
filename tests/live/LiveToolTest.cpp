#include "tests/live/LiveSupport.h"
#include "tests/live/ToolRun.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vrn
