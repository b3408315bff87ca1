#pragma once

// One PipeWire audio device: a capture or a playback stream bound to one node. The stream asks
// the server never to move it elsewhere: when its node disappears the device stops, and the
// engine's watchdog reopens it when the node returns. All devices of this process share one
// node group, so the server runs the microphone, the cable and the monitor in one graph cycle
// on one clock.
//
// Threads: open, close, start and stop on the message thread; the audio callback runs on
// PipeWire's real-time data thread and never allocates or blocks. A capture device that leads
// followers calls its callback in every cycle, with no samples when none arrived, so that the
// followers never play a block twice.

#include "platform/PipeWireConnection.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct pw_stream;

namespace vrn
{

class PipeWireDevice : public juce::AudioIODevice
{
public:
    static constexpr int maxFrames = 16384;
    static constexpr int streamChannels = 2;

    PipeWireDevice(std::shared_ptr<PipeWireConnection> connection, const juce::String& description,
                   const juce::String& nodeName, bool capture, double fixedRate, int nodeChannels = 0);

    // The channels of the device itself (a mono microphone has one), which the stream mixes
    // up to its two; 0 when the server does not say.
    int deviceChannels() const { return channelsOfNode; }
    ~PipeWireDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    // 480 and 960: whole 10 ms frames of the noise suppression at 48 kHz.
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256, 480, 512, 960, 1024, 2048}; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;

    // Started, still connected, and its server still there. A paused or suspended stream counts
    // as playing: it has stalled, and the engine's watchdog reopens it.
    bool isPlaying() override;
    juce::String getLastError() override { return error; }
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    // The delay the server applies between this stream and its device (see serverDelaySamples).
    int getOutputLatencyInSamples() override { return isCapture ? 0 : serverDelaySamples(); }
    int getInputLatencyInSamples() override { return isCapture ? serverDelaySamples() : 0; }
    int getXRunCount() const noexcept override { return xruns.load(); }

    // The server this device was opened on has stopped or crashed.
    bool lostServer() const { return connection != nullptr && !connection->connected(); }
    bool sharesServerWith(const PipeWireDevice& other) const { return connection == other.connection; }

    // In samples at the device's rate: how long a sample takes from the device to this stream
    // (capture) or from this stream to the device (playback), converters included; read from
    // the stream's own time report, without asking the server.
    int serverDelaySamples();
    // The rate of the server's graph this stream runs in, from its time report; 0 before its
    // first cycle.
    double graphRate();

    // A playback stream opened to follow a capture at this rate (0: never) is not scheduled by
    // the server on its own: the capture it follows runs it in each of its cycles, right after
    // its own callback, so that the output carries the input of the same graph cycle. Set
    // before open.
    void followCaptureAt(double captureRate) { followRate = captureRate; }
    bool followsCapture() const { return follows; }

    // A capture device leads up to two followers (slot 0 or 1; nullptr lets go). A follower is
    // active only while its leader streams: one left waiting would hold up its device's whole
    // graph cycle. Message thread; letting go waits until the leader's callback has left.
    static constexpr int maxFollowers = 2;
    void lead(int slot, PipeWireDevice* follower);

private:
    static void onStateChanged(void* self, int oldState, int state, const char* message);
    static void onProcess(void* self);
    void process();  // PipeWire's data thread
    // A capture's block (frames may be 0) to the callback, then the followers run.
    void captured(juce::AudioIODeviceCallback* callback, int frames);
    void setActive(bool active);
    void setFollowersActive(bool active);  // thread loop locked
    // Lets every follower go: none is run any more, then they are paused (any thread but the
    // data thread; takes the thread loop's lock, which may already be held).
    void dropFollowers();
    void runFromCapture();                 // data thread, a follower run by its leader
    void letGo(PipeWireDevice* follower);  // the leader lets this follower go (message thread)

    std::shared_ptr<PipeWireConnection> connection;
    juce::String nodeName;
    bool isCapture;
    int channelsOfNode = 0;
    double nodeRate;
    pw_stream* stream = nullptr;
    struct Listener;
    std::unique_ptr<Listener> listener;
    bool opened = false;
    double followRate = 0.0;
    bool follows = false;
    juce::String error;
    double rate = 48000.0;
    int blockSize = 256;
    juce::BigInteger activeChannels;
    std::array<std::vector<float>, streamChannels> channelBuffers;
    std::atomic<juce::AudioIODeviceCallback*> userCallback{nullptr};
    std::atomic<bool> inCallback{false};
    std::atomic<bool> disconnected{false};
    std::array<std::atomic<PipeWireDevice*>, maxFollowers> followers{};
    std::atomic<PipeWireDevice*> leader{nullptr};  // a follower's leader
    std::atomic<bool> streaming{false};  // negotiated and running: safe to run from the leader
    std::atomic<int> lastFrames{0};
    std::atomic<int> xruns{0};
};

}  // namespace vrn
