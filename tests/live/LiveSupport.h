#pragma once

// Pieces the live test programs share: a logger that collects lines, running the message loop
// for a while, and writing test audio for the players.

#include "tests/support/LiveStack.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

}  // namespace vrn
