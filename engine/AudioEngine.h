#pragma once

// The real-time heart of the program: one microphone, the voice chain in the microphone's
// callback, and two independent outputs (the virtual cable and an optional monitor device),
// each on its own juce::AudioDeviceManager and clock, fed through DeviceBridges. A watchdog
// reopens devices that stall or come back, and getStatus reports states and latencies.
//
// Threads: every public operation runs on the message thread. The three device callbacks run
// on their devices' threads and never allocate, block or throw; they share only atomics, the
// parameter and noise-profile mailboxes and the single-producer single-consumer bridges.

#include "dsp/VoiceChain.h"
#include "engine/DemoVoice.h"
#include "engine/DeviceBridge.h"
#include "engine/EngineStatus.h"
#include "engine/History.h"
#include "engine/PreviewPlayer.h"
#include "engine/RawCapture.h"
#include "engine/TripleBuffer.h"
#include "engine/Watchdog.h"
#include "platform/PipeWireDeviceType.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vrn
{

class PipeWireDevice;

struct NoiseProfile
{
    static constexpr int maxBins = 1025;
    int count = 0;
    std::array<float, maxBins> values{};
};

class AudioEngine : private juce::Timer, private juce::ChangeListener
{
public:
    static constexpr int maxChunk = 16384;
    static constexpr double cableMarginMs = 3.0;
    static constexpr double monitorMarginMs = 2.0;
    static constexpr double lateCycleCoverMs = 10.0;  // see bridgeMarginMs
    static constexpr double usualGraphRate = 48000.0;  // PipeWire's default clock rate

    AudioEngine();
    ~AudioEngine() override;

    // Devices.
    juce::StringArray getAvailableDeviceTypes();
    juce::String getDeviceType() const { return deviceType; }
    void setDeviceType(const juce::String& name);
    juce::StringArray getInputDeviceNames();
    juce::StringArray getOutputDeviceNames();
    // The same lists without waiting on the sound server: what its announcements have brought
    // (PipeWire), or the last scan (other types; scanned once if never).
    juce::StringArray listDeviceNames(bool inputs);
    // The device type's default output (on PipeWire the desktop's default sink); empty when none.
    juce::String getDefaultOutputDeviceName();
    juce::String setInputDevice(const juce::String& name);
    juce::String setCableDevice(const juce::String& name);
    juce::String setMonitorDevice(const juce::String& name);
    void setAudioSettings(double sampleRate, int bufferSize);
    juce::String findCableDevice();
    static bool isCableName(const juce::String& name);
    static bool looksLikeSpeaker(const juce::String& name);

    // Routing flags, effective on the next audio block.
    void setCableRouting(bool on) { cableRouting.store(on); }
    void setMonitoring(bool on) { monitoring.store(on); }
    void setMonitorProcessed(bool processed) { monitorProcessed.store(processed); }
    void setMonitorVolume(float gain) { monitorVolume.store(gain); }

    // Parameters and the learnt noise spectrum for the live chain.
    void setParams(const ChainParams& params);
    void setNoiseProfile(const float* values, int count);

    // The latest snapshot: the watchdog's last look at the devices and the callbacks' counters;
    // it never asks the sound server.
    EngineStatus getStatus();
    // Whether the named devices run right now (the status follows the watchdog's ticks).
    bool isInputRunning() { return isRunning(inputManager, inputDeviceName); }
    bool isMonitorRunning() { return isRunning(monitorManager, monitorDeviceName); }
    ChainMeters& meters() { return chain->meters(); }
    void getHistory(bool processed, float* out) const { history->read(processed, out); }

    // The unprocessed microphone recorded into memory (test recording, calibration): seconds at
    // the input's rate; returns the capture's generation.
    int startCapture(double seconds);
    RawCapture& rawCapture() { return capture; }
    // Takes played on the monitoring output (the caller makes sure that output is open).
    PreviewPlayer& previewPlayer() { return preview; }

    // A cable that appears while none is open (made by the program or a tool, or back with a
    // restarted sound server) is connected by the watchdog and named here.
    std::function<void(const juce::String&)> onCableConnected;

    // Drives the chain from the synthetic demo voice for the screenshots (no device open).
    void runDemoFeed(double seconds);

    std::function<void()> onDevicesChanged;

    // The device callbacks (the tests drive them directly as the demo feed does).
    juce::AudioIODeviceCallback& inputCallbackForTests() { return inputCallback; }
    juce::AudioIODeviceCallback& cableCallbackForTests() { return cableCallback; }
    juce::AudioIODeviceCallback& monitorCallbackForTests() { return monitorCallback; }
    void watchdogTickForTests() { timerCallback(); }
    // The outputs take the input's block as outputs that follow it in the server's cycle do.
    void followInputForTests(bool follow)
    {
        cableFollows.store(follow);
        monitorFollows.store(follow);
    }

private:
    struct InputCallback : juce::AudioIODeviceCallback
    {
        explicit InputCallback(AudioEngine& e) : engine(e) {}
        void audioDeviceIOCallbackWithContext(const float* const* in, int numIn, float* const* out, int numOut, int n,
                                              const juce::AudioIODeviceCallbackContext&) override
        {
            engine.processInput(in, numIn, out, numOut, n);
        }
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override { engine.inputStarted(device); }
        void audioDeviceStopped() override { engine.inputActive.store(false); }
        void audioDeviceError(const juce::String& message) override { engine.inputError(message); }
        AudioEngine& engine;
    };

    struct OutputCallback : juce::AudioIODeviceCallback
    {
        OutputCallback(AudioEngine& e, bool monitor) : engine(e), isMonitor(monitor) {}
        void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* out, int numOut, int n,
                                              const juce::AudioIODeviceCallbackContext&) override
        {
            if (isMonitor)
                engine.processMonitor(out, numOut, n);
            else
                engine.processCable(out, numOut, n);
        }
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override { engine.outputStarted(device, isMonitor); }
        void audioDeviceStopped() override { engine.outputStopped(isMonitor); }
        AudioEngine& engine;
        bool isMonitor;
    };

    // Audio threads.
    void processInput(const float* const* in, int numIn, float* const* out, int numOut, int n);
    void processCable(float* const* out, int numOut, int n);
    void processMonitor(float* const* out, int numOut, int n);
    // The input's block of this cycle for an output that follows it, or nullptr (a miss counted).
    const float* cycleBlock(bool processed, int n);
    void inputStarted(juce::AudioIODevice* device);
    void outputStarted(juce::AudioIODevice* device, bool isMonitor);
    void outputStopped(bool isMonitor);
    // The input leads the outputs that follow it in the server's cycle (the devices starting
    // now, else the open ones).
    void leadFollowers(juce::AudioIODevice* startingCable, juce::AudioIODevice* startingMonitor);
    // The rate at which outputs opened now follow the input (0: the input is not in the
    // server's cycle, the outputs keep their own schedule and the bridges carry the signal).
    double followRate();
    void reconsiderFollowing();
    void inputError(const juce::String& message);
    static double bridgeMarginMs(double margin, juce::AudioIODevice* input, juce::AudioIODevice* output);
    void startChain(double rate, int blockSize);

    // Message thread.
    juce::String openDevice(juce::AudioDeviceManager& manager, const juce::String& name, bool isInput,
                            juce::AudioIODeviceCallback& callback);
    juce::String tryOpen(juce::AudioDeviceManager& manager, const juce::String& type, const juce::String& name,
                         bool isInput);
    juce::AudioIODeviceType* currentType();
    juce::StringArray deviceNames(bool inputs);
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void reopenAll();
    void devicesChanged();
    // The figures getStatus reports about the open devices, refreshed on every tick and open.
    void refreshDeviceFigures();
    // The monitor output stays silent while its device is the cable (nothing may be mixed
    // into what other programs record).
    void updateMonitorIsCable();
    static bool isRunning(juce::AudioDeviceManager& manager, const juce::String& name);

    VaranelDeviceManager inputManager, cableManager, monitorManager;
    InputCallback inputCallback{*this};
    OutputCallback cableCallback{*this, false};
    OutputCallback monitorCallback{*this, true};

    juce::String deviceType;
    juce::String inputDeviceName, cableDeviceName, monitorDeviceName;
    double sampleRate = 48000.0;
    int bufferSize = 256;
    EngineStatus status;
    juce::String inputOpenMessage, cableOpenMessage;

    std::atomic<bool> inputActive{false};
    std::atomic<bool> inputFault{false};
    std::atomic<bool> cableMatches{false};
    std::atomic<bool> monitorMatches{false};
    std::atomic<bool> monitorIsCable{false};
    std::atomic<double> inputRate{0.0};
    std::atomic<double> cableOutputRate{48000.0};
    std::atomic<double> monitorOutputRate{48000.0};
    std::atomic<bool> cableRouting{true};
    std::atomic<bool> monitoring{false};
    std::atomic<bool> monitorProcessed{true};
    std::atomic<float> monitorVolume{0.8f};
    std::atomic<std::uint64_t> callbackCount{0};
    std::atomic<std::int64_t> silentSamples{0};  // 64 bits: an int would overflow after 12 hours
    std::atomic<int> chainLatency{0};            // samples; published by whichever thread runs the chain

    Watchdog watchdog;
    bool monitorLostWithServer = false;

    // How the chain's output reaches an output device.
    enum class OutputPath
    {
        followsInput,    // run by the input's callback in the server's cycle
        bridgedInCycle,  // its own schedule in the server's cycle, through a bridge
        bridged,         // its own device and clock, through a bridge
    };

    // What getStatus reports of the devices, as of the last tick or open.
    struct DeviceFigures
    {
        bool cableListed = false;
        int xruns = 0;
        double inputRate = 0.0;
        // Device delays in milliseconds. Where the input and an output run in the sound
        // server's one cycle (PipeWire), the server's own delays; otherwise each side's delay
        // plus one device block, as for drivers that double-buffer.
        double inputDelayMs = 0.0, inputBlockMs = 0.0, cableMs = 0.0, monitorMs = 0.0;
        OutputPath cablePath = OutputPath::bridged, monitorPath = OutputPath::bridged;
    };
    DeviceFigures figures;

    std::unique_ptr<VoiceChain> chain;
    TripleBuffer<ChainParams> paramMailbox{standardParams()};
    std::unique_ptr<TripleBuffer<NoiseProfile>> noiseMailbox;
    juce::AudioProcessLoadMeasurer loadMeasurer;
    std::vector<float> originalScratch, processedScratch, cableScratch, monitorScratch;
    std::unique_ptr<DeviceBridge> cableBridge, monitorBridge;

    // Outputs that follow the input in the server's cycle (PipeWire): the input device runs
    // them right after its callback, and they take the block it has just processed instead of
    // reading a bridge.
    std::atomic<bool> cableFollows{false}, monitorFollows{false};
    std::atomic<int> cycleMisses{0};  // output blocks that did not match the input's block
    double cableFollowRate = 0.0, monitorFollowRate = 0.0;  // what the outputs were opened with
    // The block for the followers, valid until the input's next callback (data thread only).
    const float* cycleOriginal = nullptr;
    const float* cycleProcessed = nullptr;
    int cycleLength = 0;
    std::unique_ptr<History> history;

    RawCapture capture;
    PreviewPlayer preview;

    bool demoMode = false;
    DemoVoice demoVoice;
};

}  // namespace vrn
