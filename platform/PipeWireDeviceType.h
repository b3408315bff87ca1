#pragma once

// A juce::AudioIODeviceType on the PipeWire sound server: it lists the server's audio sources
// (inputs) and sinks (outputs) by their descriptions, the server's default source and sink
// first (they are the default devices), and opens one PipeWireDevice per device. When the server goes
// away (a restart or a crash), the next scan connects to it anew once it answers again.
//
// Threads: the type is used from the message thread.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace vrn
{

class PipeWireConnection;

class PipeWireDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "PipeWire";
    // How long a scan waits for the server's answer before it uses the list it has.
    static constexpr int scanWaitMs = 200;

    PipeWireDeviceType();
    ~PipeWireDeviceType() override;

    // False when no PipeWire server answers; the type then lists no devices.
    bool isConnected() const;

    void scanForDevices() override;
    // The lists from what the connection's listeners have seen so far, without asking the
    // server (no wait): for the pages, which must never wait on the server.
    void refreshFromCache();
    juce::StringArray getDeviceNames(bool wantInputNames = false) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // Playback devices created from now on follow a capture at this rate (see PipeWireDevice).
    void setPlaybackFollowsCaptureAt(double captureRate) { followRate = captureRate; }

private:
    std::shared_ptr<PipeWireConnection> connection;
    double followRate = 0.0;
    juce::StringArray inputNames, outputNames;
};

// The ALSA library prints its complaints straight to the terminal (the framework's device
// manager opens the MIDI sequencer, which a machine without one answers with a line of
// errors). This sends them to the program's log instead, and drops them where no log is set.
// A base of the device manager, so that it is in place before the manager is built.
struct AlsaMessagesToLog
{
    AlsaMessagesToLog();
};

// A device manager whose first device type is PipeWire, before JUCE's own (ALSA, JACK).
class VaranelDeviceManager : private AlsaMessagesToLog, public juce::AudioDeviceManager
{
protected:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

}  // namespace vrn
