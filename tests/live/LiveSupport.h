#pragma once

// Pieces the live test programs share: a logger that collects lines, running the message loop
// for a while, and writing test audio for the players.

#include "tests/support/LiveStack.h"
#include "tools/AudioFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <csignal>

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

inline juce::File writeStereoWav(const juce::File& file, const std::vector<float>& mono)
{
    juce::AudioBuffer<float> buffer(2, static_cast<int>(mono.size()));
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, mono.data(), static_cast<int>(mono.size()));
    file.deleteFile();  // an output stream would append to an existing file
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(file.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    return file;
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

    // Plays mono audio into the microphone and runs the message loop until it has been played.
    void playIntoMicrophone(const std::vector<float>& mono, const char* fileName)
    {
        const auto in = writeStereoWav(stack->folder().getChildFile(fileName), mono);
        auto player = stack->playIntoMicrophone(in);
        for (int i = 0; i < 1000 && !player.finishedWithin(0); ++i)
            pump(0.02);
    }

    // Plays mono audio into the microphone while the recorder runs; returns what it recorded.
    std::vector<float> recordWhilePlaying(test::Process recorder, const juce::File& recording,
                                          const std::vector<float>& mono, double leadSeconds = 0.3,
                                          double tailSeconds = 0.3)
    {
        pump(leadSeconds);
        playIntoMicrophone(mono, "played.wav");
        pump(tailSeconds);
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
