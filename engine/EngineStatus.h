#pragma once

// The engine's snapshot of device states, rates, latencies and counters that pages poll.

#include <juce_core/juce_core.h>

namespace vrn
{

struct EngineStatus
{
    bool inputRunning = false;
    bool inputLost = false;  // a running input went away, or the manager switched devices
    juce::String inputDeviceName;
    juce::String inputError;
    double inputSampleRate = 0.0;
    int inputBufferSize = 0;
    int inputChannels = 0;
    int inputBitDepth = 0;
    bool cableInstalled = false;
    bool cableRunning = false;
    juce::String cableDeviceName;
    juce::String cableError;
    double cableSampleRate = 0.0;
    bool monitorRunning = false;
    juce::String monitorDeviceName;
    double monitorSampleRate = 0.0;
    float latencyMs = 0.0f;         // microphone to programs
    float monitorLatencyMs = 0.0f;  // microphone to headphones
    float processingLatencyMs = 0.0f;
    float cableBufferMs = 0.0f;
    float cpuLoad = 0.0f;
    int dropouts = 0;
    int xruns = 0;
    bool inputSilent = false;  // only exact zeros for more than 10 seconds
};

}  // namespace vrn
