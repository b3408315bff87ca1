// The health check on the private sound server: what a real microphone stand-in and the cable
// make it say, read as the dashboard reads it (one refresh every 41 ms).

#include "diagnostics/Diagnostics.h"
#include "state/AppState.h"
#include "tests/live/LiveSupport.h"
#include "tests/support/Signals.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

class LiveDiagnostics : public LiveStackTest
{
protected:
    // Runs dashboard refreshes until one lists the issue (at most timeoutMs); true when it did.
    bool refreshUntilListed(DiagnosticTracker& tracker, const char* id, int timeoutMs)
    {
        return test::waitUntil(
            [&] {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(41);
                for (const auto& issue : tracker.refresh(readDiagnostics(*state, engine.meters().takeInputPeak())))
                    if (issue.id == id)
                        return true;
                return false;
            },
            timeoutMs);
    }

    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    std::unique_ptr<AppState> state;
};

TEST_F(LiveDiagnostics, ASilentMicrophoneAndAClippingOneAreNamed)
{
    state = std::make_unique<AppState>(engine, paths);
    state->applyStartupDevices();
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }));
    DiagnosticTracker tracker(engine.meters().inputClipCount.load(), engine.getStatus().dropouts);

    // Nothing plays into the microphone stand-in: exact zeros, named after ten seconds.
    EXPECT_TRUE(refreshUntilListed(tracker, "digital-silence", 20000));

    // A tone at full scale: the input clips, and the check says so.
    const double started = juce::Time::getMillisecondCounterHiRes();
    auto tone = test::sine(440.0, 48000.0, 1.0, 1.0);
    for (auto& x : tone)
        x = x >= 0.0f ? 1.0f : -1.0f;  // a square wave: whole blocks of full-scale samples
    const auto file = writeStereoWav(stack->folder().getChildFile("loud.wav"), tone);
    auto player = stack->playIntoMicrophone(file);
    ASSERT_TRUE(player.running());
    EXPECT_TRUE(refreshUntilListed(tracker, "clip", 15000));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 15000.0);
    test::waitUntil([&] { return player.hasExited(); }, 30000);
}

// A microphone at a rate of its own keeps the cable on its own schedule, reading a buffer: the
// cable keeps asking for sound while the microphone has gone, real buffer underruns, which the
// check names for the next 150 refreshes (about six seconds).
TEST_F(LiveDiagnostics, DropoutsAreNamedForSixSeconds)
{
    ASSERT_TRUE(stack->removeMicrophone());
    ASSERT_TRUE(stack->createMicrophone(44100));
    state = std::make_unique<AppState>(engine, paths);
    state->applyStartupDevices();
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning && s.cableRunning; }));
    DiagnosticTracker tracker(engine.meters().inputClipCount.load(), engine.getStatus().dropouts);
    const int before = engine.getStatus().dropouts;

    ASSERT_TRUE(stack->removeMicrophone());
    ASSERT_TRUE(refreshUntilListed(tracker, "underrun", 10000)) << "dropouts: " << engine.getStatus().dropouts - before;
    EXPECT_GT(engine.getStatus().dropouts, before);

    // Held while no new dropout comes: count the refreshes until the finding goes.
    ASSERT_TRUE(stack->createMicrophone());
    ASSERT_TRUE(statusShows(engine, [](const EngineStatus& s) { return s.inputRunning; }));
    int held = 0, lastDropouts = engine.getStatus().dropouts;
    for (int refresh = 0; refresh < 400; ++refresh)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(41);
        bool listed = false;
        for (const auto& issue : tracker.refresh(readDiagnostics(*state, engine.meters().takeInputPeak())))
            listed = listed || issue.id == "underrun";
        const int now = engine.getStatus().dropouts;
        if (now != lastDropouts)
        {
            lastDropouts = now;
            held = 0;  // a new dropout starts the hold again
            continue;
        }
        if (!listed)
            break;
        ++held;
    }
    EXPECT_EQ(held, 149) << "refreshes the finding stayed after the last dropout";
}

}  // namespace
}  // namespace vrn
