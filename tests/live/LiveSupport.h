#pragma once

// Pieces the live test programs share: a logger that collects lines, running the message loop,
// counting the engine's watchdog ticks, and writing test audio for the players.

#include "engine/AudioEngine.h"
#include "tests/support/LiveStack.h"
#include "tools/AudioFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <csignal>

#include <functional>
#include <mutex>
#include <vector>

namespace vrn
{

// Collects the engine's log lines.
class CollectingLogger : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard lock(mutex);
        lines.add(message);
    }
    bool contains(const juce::String& line)
    {
        const std::lock_guard lock(mutex);
        return lines.contains(line);
    }

private:
    std::mutex mutex;
    juce::StringArray lines;
};

// Runs the message loop (timers, device notifications) for a while.
inline void pump(double seconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Counts the engine's watchdog ticks, so that a test bounds a reaction in ticks rather than in
// seconds: on a loaded machine the ticks come late, and the count stays true. JUCE runs all
// timers from one thread that counts them down together, so a timer with the watchdog's period,
// started right after the engine, fires in the same pass as the engine's timer, or a little
// apart when a pass of that thread fell between the two starts. Between a state the test sees
// and one the engine reports at its m-th tick after that, the count is m, or m - 1 when the
// first state fell between the two timers.
class WatchdogTicks : private juce::Timer
{
public:
    static constexpr int periodMs = 1000;  // AudioEngine's watchdog timer

    WatchdogTicks() { startTimer(periodMs); }
    ~WatchdogTicks() override { stopTimer(); }

    int count() const { return ticks; }

    // Runs the message loop until the condition holds; returns the ticks that passed meanwhile,
    // or -1 when it did not hold within the limit. The condition is checked after every batch
    // of messages, so that a state the engine sets at a tick is seen before a later tick.
    int until(const std::function<bool()>& condition, int limit = 20)
    {
        const int from = ticks;
        while (!condition())
        {
            if (ticks - from > limit)
                return -1;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        }
        return ticks - from;
    }

private:
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

// Runs the message loop until the engine's status shows the condition (a generous deadline; it
// ends as soon as the status shows it).
inline bool statusShows(AudioEngine& engine, const std::function<bool(const EngineStatus&)>& condition)
{
    return test::waitUntil([&] { return condition(engine.getStatus()); });
}

using test::writeStereoWav;

// The node the server's "default" metadata names under the key, as pw-metadata shows it (a
// program of its own: a new connection reads the value in force).
inline juce::String serversDefaultNode(const char* key)
{
    for (const auto& line : juce::StringArray::fromLines(test::runCommand({"pw-metadata", "-n", "default", "0", key})))
        if (line.contains(juce::String("key:'") + key + "'"))
            return juce::JSON::parse(line.fromFirstOccurrenceOf("value:'", false, false).upToFirstOccurrenceOf("'", false, false))
                .getProperty("name", {})
                .toString();
    return {};
}

// A test suite on its own private sound server, with the microphone stand-in present in every
// test.
class LiveStackTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::MessageManager::getInstance();
        stack = new test::LiveStack;
        startError = stack->start();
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

    // Plays mono audio into the microphone and runs the message loop until it has been played
    // (calling whilePlaying, if given, on every look); false when the player could not be linked
    // or did not end.
    bool playIntoMicrophone(const std::vector<float>& mono, const char* fileName, const std::function<void()>& whilePlaying = {})
    {
        const auto in = writeStereoWav(stack->folder().getChildFile(fileName), mono);
        auto player = stack->playIntoMicrophone(in);
        if (!player.running())
            return false;
        const auto seconds = static_cast<double>(mono.size()) / 48000.0;
        return test::waitUntil(
            [&] {
                if (whilePlaying)
                    whilePlaying();
                return player.hasExited();
            },
            60000 + static_cast<int>(seconds * 10000.0));
    }

    // Plays mono audio into the microphone while the recorder (already running) records; returns
    // what it recorded. The recorder is stopped once it has recorded tailSeconds more after the
    // player ended, on the server's clock: by then everything played has come through.
    std::vector<float> recordWhilePlaying(test::Process recorder, const juce::File& recording,
                                          const std::vector<float>& mono, double tailSeconds = 0.3)
    {
        if (!recorder.running())
        {
            ADD_FAILURE() << "the recorder of " << recording.getFileName() << " did not start";
            return {};
        }
        EXPECT_TRUE(playIntoMicrophone(mono, "played.wav")) << "the player was not linked into the microphone";
        EXPECT_TRUE(test::LiveStack::waitForRecorded(recording, tailSeconds)) << "the recorder received no audio";
        recorder.stop(SIGINT);
        MonoAudio recorded;
        EXPECT_EQ(readMonoWav(recording, recorded), "");
        return recorded.samples;
    }

    // What a sink plays while mono audio goes into the microphone.
    std::vector<float> recordSinkWhilePlaying(const juce::String& sinkNode, const std::vector<float>& mono)
    {
        const auto heard = stack->folder().getChildFile(sinkNode + ".wav");
        return recordWhilePlaying(stack->recordSink(sinkNode, heard), heard, mono);
    }

    static inline test::LiveStack* stack = nullptr;
    static inline juce::String startError;
};

}  // namespace vrn
