#include "state/AppState.h"
#include "tests/live/LiveSupport.h"
#include "tests/support/Signals.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

// The application state's device operations against the private sound server.
class LiveAppState : public LiveStackTest
{
protected:
    // Returns once the status reports the microphone and the cable running (the status follows
    // the watchdog's ticks, and reports all three devices at the same tick).
    std::unique_ptr<AppState> start(AudioEngine& engine)
    {
        auto state = std::make_unique<AppState>(engine, paths);
        state->applyStartupDevices();
        EXPECT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }))
            << "the status did not report the microphone and the cable running";
        return state;
    }

    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
};

TEST_F(LiveAppState, FirstStartOpensTheMicrophoneAndTheCableButNoMonitor)
{
    AudioEngine engine;
    auto state = start(engine);
    const auto status = engine.getStatus();
    EXPECT_TRUE(status.inputRunning);
    EXPECT_EQ(status.inputDeviceName, "Test Mikrofon");
    EXPECT_TRUE(status.cableRunning);
    EXPECT_EQ(status.cableDeviceName, "CABLE Input");
    EXPECT_FALSE(status.monitorRunning);
    EXPECT_EQ(state->getInputDeviceName(), "Test Mikrofon");
    EXPECT_EQ(state->getCableDeviceName(), "CABLE Input");
    EXPECT_EQ(state->getMonitorDeviceName(), "");
    EXPECT_EQ(state->getPresetName(), "Natural Studio");
    EXPECT_FALSE(state->isModified());
}

TEST_F(LiveAppState, ConnectsTheCableAndFindsTheHeadphonesForMonitoring)
{
    AudioEngine engine;
    auto state = start(engine);
    state->setCableDevice("");
    state->setCableRouting(false);
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return !s.cableRunning; }));

    EXPECT_EQ(state->autoConnectCable(), "");
    EXPECT_TRUE(state->isCableRouting());
    EXPECT_EQ(state->getCableDeviceName(), "CABLE Input");

    EXPECT_TRUE(state->ensureMonitorDevice());
    EXPECT_EQ(state->getMonitorDeviceName(), juce::String::fromUTF8("Test Kopfhörer"));
    EXPECT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.monitorRunning; }));
    EXPECT_TRUE(state->ensureMonitorDevice());  // already running
}

// Even when the monitor is switched on behind the application state's back, an output device
// that is the cable plays nothing for monitoring.
TEST_F(LiveAppState, TheMonitorOutputStaysSilentWhileItsDeviceIsTheCable)
{
    const auto phones = juce::String::fromUTF8("Test Kopfhörer");
    AudioEngine engine;
    ChainParams params = standardParams();
    params.noise.level = 0;
    params.gate.enabled = false;
    engine.setParams(params);
    ASSERT_EQ(engine.setInputDevice("Test Mikrofon"), "");
    ASSERT_EQ(engine.setCableDevice(phones), "");
    ASSERT_EQ(engine.setMonitorDevice(phones), "");
    engine.setCableRouting(false);  // the cable side plays silence; only monitoring could be heard
    engine.setMonitoring(true);
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning && s.monitorRunning; }));

    const auto tone = test::sine(300.0, 48000.0, 1.5, 0.3);
    const auto heard = recordSinkWhilePlaying("test-headphones", tone);
    ASSERT_GT(heard.size(), 48000u);
    for (float v : heard)
        ASSERT_EQ(v, 0.0f);

    // With the cable on another device, the monitor is heard again.
    ASSERT_EQ(engine.setCableDevice("CABLE Input"), "");
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.cableRunning && s.cableDeviceName == "CABLE Input"; }));
    EXPECT_GT(test::rms(recordSinkWhilePlaying("test-headphones", tone)), 0.05);
}

}  // namespace
}  // namespace vrn
