// The program's own work on the desktop's sound server, on a private server that starts
// without a cable: the cable made by the program and sent to at once, surviving a restart of the
// server, made the default microphone and the previous one put back, removed again; a cable made
// by another tool while the program runs; the first start's microphone.

#include "platform/PipeWireConnection.h"
#include "platform/VirtualCable.h"
#include "state/AppState.h"
#include "tests/live/LiveSupport.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

class LiveDesktop : public testing::Test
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
    void SetUp() override
    {
        ASSERT_EQ(startError, "");
        ASSERT_TRUE(stack->createMicrophone());
    }
    void TearDown() override { stack->removeMicrophone(); }

    // Runs an operation of the state and the message loop until its answer came.
    static juce::String answerOf(const std::function<void(std::function<void(const juce::String&)>)>& operation)
    {
        std::optional<juce::String> answer;
        operation([&](const juce::String& message) { answer = message; });
        test::waitUntil([&] { return answer.has_value(); }, 30000);
        return answer.value_or("(no answer)");
    }

    // The peak of what "CABLE Output" gives a recorder while speech goes into the microphone.
    static float voiceOnTheCable()
    {
        const auto heard = stack->folder().getChildFile("cable-output.wav");
        auto recorder = stack->record(cable::outputNodeName, heard);
        if (!recorder.running())
            return 0.0f;
        auto speech = test::spokenSentences(48000.0);
        speech.resize(3 * 48000);
        const auto voice = writeStereoWav(stack->folder().getChildFile("voice.wav"), speech);
        auto player = stack->playIntoMicrophone(voice);
        test::waitUntil([&] { return player.hasExited(); }, 60000);
        test::LiveStack::waitForRecorded(heard, 0.3);
        recorder.stop(SIGINT);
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
    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
};

TEST_F(LiveDesktop, TheProgramMakesTheCableSendsToItMakesItTheDefaultAndRemovesIt)
{
    AudioEngine engine;
    AppState state(engine, paths);
    state.applyStartupDevices();
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && !s.cableInstalled; }));
    ASSERT_EQ(state.getCableDeviceName(), "");

    // Made from the virtual-microphone page: no restart, and the engine sends to it at once.
    EXPECT_EQ(answerOf([&](auto done) { state.createCable(done); }), "");
    EXPECT_TRUE(cable::dropInFile().existsAsFile());
    EXPECT_EQ(state.getCableDeviceName(), "CABLE Input");
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.cableInstalled && s.cableRunning; }));
    EXPECT_GT(voiceOnTheCable(), 0.05f);

    // The server restarts: it builds the cable from the drop-in, the engine opens it again.
    stack->stopServer();
    ASSERT_EQ(stack->startServer(), "");
    ASSERT_TRUE(stack->createMicrophone());
    ASSERT_TRUE(test::waitUntil([] { return stack->nodeExists(cable::outputNodeName); }));
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }))
        << "the engine did not come back to the cable after the restart";
    EXPECT_GT(voiceOnTheCable(), 0.05f);

    // The default microphone: the test microphone first, then the cable; and back.
    stack->createSource("usb-microphone", "USB Mikrofon");
    test::runCommand({"pw-metadata", "-n", "default", "0", "default.configured.audio.source", "{ \"name\": \"usb-microphone\" }",
                      "Spa:String:JSON"});
    ASSERT_TRUE(test::waitUntil([] { return serversDefaultNode("default.audio.source") == "usb-microphone"; }, 10000));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            state.refreshDefaultMicrophone();
            return state.getDefaultMicrophoneName() == "USB Mikrofon";
        },
        10000))
        << "the default microphone read: " << state.getDefaultMicrophoneName();
    EXPECT_EQ(answerOf([&](auto done) { state.makeCableDefaultMicrophone(done); }), "");
    EXPECT_EQ(serversDefaultNode("default.audio.source"), cable::outputNodeName);
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "usb-microphone");
    EXPECT_EQ(state.settings().getValue("prevDefaultMicName"), "USB Mikrofon");
    // Pressed again: the real microphone stays the one to go back to.
    EXPECT_EQ(answerOf([&](auto done) { state.makeCableDefaultMicrophone(done); }), "");
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "usb-microphone");
    EXPECT_EQ(answerOf([&](auto done) { state.restorePreviousDefaultMicrophone(done); }), "");
    EXPECT_EQ(serversDefaultNode("default.audio.source"), "usb-microphone");
    EXPECT_FALSE(state.settings().containsKey("prevDefaultMicId"));

    // A microphone that has gone cannot be made the default: said, and nothing changes.
    state.settings().setValue("prevDefaultMicId", "gone-microphone");
    EXPECT_EQ(answerOf([&](auto done) { state.restorePreviousDefaultMicrophone(done); }),
              juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden."));
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "gone-microphone");
    EXPECT_EQ(serversDefaultNode("default.audio.source"), "usb-microphone");
    stack->removeNode("usb-microphone");

    // Removed again: the drop-in and both ends go, nothing is sent any more.
    EXPECT_EQ(answerOf([&](auto done) { state.removeCable(done); }), "");
    EXPECT_FALSE(cable::dropInFile().exists());
    EXPECT_FALSE(stack->nodeExists(cable::inputNodeName));
    EXPECT_FALSE(stack->nodeExists(cable::outputNodeName));
    EXPECT_TRUE(statusShows(engine, [](const EngineStatus& s) { return !s.cableInstalled && !s.cableRunning; }));
}

TEST_F(LiveDesktop, ACableMadeByAnotherToolWhileTheProgramRunsIsConnected)
{
    AudioEngine engine;
    AppState state(engine, paths);
    state.applyStartupDevices();
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && !s.cableInstalled; }));

    // Made beside the program (varanel-live --create-cable does the same).
    ASSERT_EQ(cable::create(*PipeWireConnection::shared()).error, "");
    WatchdogTicks ticks;
    EXPECT_NE(ticks.until([&] { return engine.getStatus().cableRunning; }, 5), -1) << "the new cable was not connected";
    EXPECT_EQ(state.getCableDeviceName(), "CABLE Input");
    EXPECT_GT(voiceOnTheCable(), 0.05f);
    EXPECT_EQ(cable::remove(*PipeWireConnection::shared()), "");
}

TEST_F(LiveDesktop, TheFirstStartTakesTheDesktopsDefaultMicrophoneButNeverTheCable)
{
    ASSERT_TRUE(stack->createSource("usb-microphone", "USB Mikrofon"));
    test::runCommand({"pw-metadata", "-n", "default", "0", "default.configured.audio.source", "{ \"name\": \"usb-microphone\" }",
                      "Spa:String:JSON"});
    ASSERT_TRUE(test::waitUntil([] { return serversDefaultNode("default.audio.source") == "usb-microphone"; }, 10000));
    {
        test::TempFolder fresh;
        AudioEngine engine;
        AppState state(engine, AppPaths::under(fresh.file()));
        state.applyStartupDevices();
        EXPECT_EQ(state.getInputDeviceName(), "USB Mikrofon");
        EXPECT_EQ(state.getMonitorDeviceName(), "");  // monitoring waits for the user's choice
    }
    stack->removeNode("usb-microphone");
}

}  // namespace
}  // namespace vrn
