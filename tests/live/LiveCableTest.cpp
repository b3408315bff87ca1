#include "diagnostics/Diagnostics.h"
#include "platform/VirtualCable.h"
#include "state/AppState.h"
#include "tests/support/TempFolder.h"
#include "tests/live/LiveSupport.h"
#include "tests/live/ToolRun.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vrn
{
namespace
{

// A private server without a cable, as on a desktop where the user has not made one yet.
class LiveCable : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::MessageManager::getInstance();
        stack = new test::LiveStack;
        startError = stack->start(false);
    }
    static void TearDownTestSuite()
    {
        delete stack;
        stack = nullptr;
        juce::MessageManager::deleteInstance();
    }
    void SetUp() override { ASSERT_EQ(startError, ""); }

    // Plays a tone into "CABLE Input" and returns the peak of what "CABLE Output" gave a recorder.
    static float toneThroughTheCable()
    {
        const auto heard = stack->folder().getChildFile("through-cable.wav");
        const auto tone = writeStereoWav(stack->folder().getChildFile("cable-tone.wav"), test::sine(440.0, 48000.0, 1.0, 0.3));
        {
            auto recorder = stack->record(cable::outputNodeName, heard);
            if (!recorder.running())
                return 0.0f;
            test::Process player({"pw-play", "--target", cable::inputNodeName, tone.getFullPathName().toStdString()});
            test::waitUntil([&] { return player.hasExited(); }, 60000);
            test::LiveStack::waitForRecorded(heard, 0.3);
            recorder.stop(SIGINT);
        }
        MonoAudio recorded;
        if (readMonoWav(heard, recorded).isNotEmpty())
            return 0.0f;
        float peak = 0.0f;
        for (float v : recorded.samples)
            peak = std::max(peak, std::fabs(v));
        return peak;
    }

    static inline test::LiveStack* stack = nullptr;
    static inline juce::String startError;
};

// Before any cable exists (the tests below make one): the health check names it missing.
TEST_F(LiveCable, WithoutACableTheHealthCheckSaysItIsMissing)
{
    ASSERT_TRUE(stack->createMicrophone());
    test::TempFolder root;
    AudioEngine engine;
    AppState state(engine, AppPaths::under(root.file()));
    state.applyStartupDevices();
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning; }));
    DiagnosticTracker tracker(0, 0);
    juce::StringArray ids;
    for (const auto& issue : tracker.refresh(readDiagnostics(state, engine.meters().takeInputPeak())))
        ids.add(issue.id);
    EXPECT_TRUE(ids.contains("cable-missing")) << ids.joinIntoString(", ");
    EXPECT_FALSE(ids.contains("cable-idle"));
    stack->removeMicrophone();
}

TEST_F(LiveCable, CreateCableMakesACableThatCarriesSoundAndComesBackAfterARestart)
{
    ASSERT_FALSE(stack->nodeExists(cable::inputNodeName));
    const auto dropIn = stack->folder().getChildFile("conf/pipewire/pipewire.conf.d/varanel-cable.conf");

    // Made for the running server, without a restart, and written for every later start.
    auto run = test::runVaranelLive({"--create-cable"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("made the virtual cable")) << run.output;
    EXPECT_TRUE(dropIn.existsAsFile());
    EXPECT_TRUE(stack->nodeExists(cable::inputNodeName));   // still there after the tool ended
    EXPECT_TRUE(stack->nodeExists(cable::outputNodeName));
    EXPECT_GT(toneThroughTheCable(), 0.2f);

    // A second call finds it and leaves it alone.
    run = test::runVaranelLive({"--create-cable"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("there already")) << run.output;
    const auto nodes = test::runCommand({"pw-cli", "ls", "Node"});
    const auto first = nodes.indexOf("node.description = \"CABLE Input\"");
    EXPECT_GE(first, 0);
    EXPECT_EQ(nodes.indexOf(first + 1, "node.description = \"CABLE Input\""), -1) << "two cables";

    // The server builds it from the drop-in at its next start.
    stack->stopServer();
    ASSERT_EQ(stack->startServer(), "");
    test::waitUntil([] { return stack->nodeExists(cable::outputNodeName); });
    EXPECT_TRUE(stack->nodeExists(cable::inputNodeName));
    EXPECT_TRUE(stack->nodeExists(cable::outputNodeName));
    EXPECT_GT(toneThroughTheCable(), 0.2f);
}

TEST_F(LiveCable, WithoutASoundServerTheToolSaysSo)
{
    const auto empty = stack->folder().getChildFile("no-server");
    ASSERT_TRUE(empty.createDirectory());
    const juce::StringArray elsewhere{"XDG_RUNTIME_DIR=" + empty.getFullPathName(), "PIPEWIRE_REMOTE=no-such-server"};
    for (const auto& arguments : {juce::StringArray{"--input", "Mikrofon", "--cable", "CABLE Input", "--seconds", "1"},
                                  juce::StringArray{"--create-cable"}})
    {
        const auto run = test::runVaranelLive(arguments, elsewhere);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains("PipeWire")) << run.output;
        EXPECT_FALSE(run.output.contains("available: none")) << run.output;
        EXPECT_FALSE(run.output.contains("ALSA lib")) << run.output;  // the library's own complaints stay off the screen
    }
}

TEST_F(LiveCable, TheCableIsNeverTakenAsTheInput)
{
    for (const char* input : {"CABLE Output", "CABLE Output (VB-Audio Virtual Cable)", "cable output"})
    {
        const auto run = test::runVaranelLive({"--input", input, "--cable", "CABLE Input", "--seconds", "1"});
        EXPECT_EQ(run.exitCode, 2) << input;
        EXPECT_TRUE(run.output.contains("feed the processed voice back")) << run.output;
    }
}

}  // namespace
}  // namespace vrn
