#pragma once

// A juce::AudioIODeviceType on the PipeWire sound server: it lists the server's audio sources
// (inputs) and sinks (outputs) by their descriptions and opens one pw_stream per device,
// bound to that node. The stream asks the server never to move it elsewhere: when its node
// disappears the device stops, and the engine's watchdog reopens it when the node returns.
//
// Threads: the type and devices are used from the message thread; the audio callback runs on
// PipeWire's real-time data thread and never allocates or blocks.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace vrn
{

class PipeWireConnection;

class PipeWireDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "PipeWire";

    PipeWireDeviceType();
    ~PipeWireDeviceType() override;

    // False when no PipeWire server answers; the type then lists no devices.
    bool isConnected() const;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames = false) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    std::shared_ptr<PipeWireConnection> connection;
    juce::StringArray inputNames, outputNames;
};

// A device manager whose first device type is PipeWire, before JUCE's own (ALSA, JACK).
class VaranelDeviceManager : public juce::AudioDeviceManager
{
protected:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

}  // namespace vrn
