#include "engine/AudioEngine.h"

#include "platform/PipeWireDevice.h"

#include <algorithm>

namespace vrn
{
namespace
{

// Texts with umlauts are UTF-8 in the source: juce::String reads a plain char* as ASCII.
const juce::String couldNotOpen = juce::String::fromUTF8("Gerät konnte nicht geöffnet werden.");

double clockSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void zero(float* const* channels, int numChannels, int n)
{
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            std::fill(channels[c], channels[c] + n, 0.0f);
}

}  // namespace

AudioEngine::AudioEngine()
    : chain(std::make_unique<VoiceChain>()),
      noiseMailbox(std::make_unique<TripleBuffer<NoiseProfile>>()),
      originalScratch(maxChunk),
      processedScratch(maxChunk),
      cableScratch(maxChunk),
      monitorScratch(maxChunk),
      cableBridge(std::make_unique<DeviceBridge>()),
      monitorBridge(std::make_unique<DeviceBridge>()),
      history(std::make_unique<History>())
{
    chain->setParams(standardParams());
    chain->prepare(48000.0, 512);
    chainLatency.store(chain->latencySamples());

    for (auto* manager : {&inputManager, &cableManager, &monitorManager})
        manager->addChangeListener(this);

    // Our PipeWire type stands in for the low-latency system type; ALSA for the plain one.
    const auto types = getAvailableDeviceTypes();
    if (types.contains("PipeWire"))
        deviceType = "PipeWire";
    else if (types.contains("ALSA"))
        deviceType = "ALSA";
    else if (!types.isEmpty())
        deviceType = types[0];

    startTimer(1000);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    juce::AudioIODeviceCallback* callbacks[] = {&inputCallback, &cableCallback, &monitorCallback};
    juce::AudioDeviceManager* managers[] = {&inputManager, &cableManager, &monitorManager};
    for (int i = 0; i < 3; ++i)
    {
        managers[i]->removeChangeListener(this);
        managers[i]->removeAudioCallback(callbacks[i]);
        managers[i]->closeAudioDevice();
    }
}

// ---------------------------------------------------------------------------------------------
// Devices (message thread)

juce::StringArray AudioEngine::getAvailableDeviceTypes()
{
    juce::StringArray names;
    for (auto* type : inputManager.getAvailableDeviceTypes())
        names.add(type->getTypeName());
    return names;
}

void AudioEngine::setDeviceType(const juce::String& name)
{
    if (name == deviceType || !getAvailableDeviceTypes().contains(name))
        return;
    deviceType = name;
    reopenAll();
}

juce::AudioIODeviceType* AudioEngine::currentType()
{
    for (auto* manager : {&inputManager, &cableManager})
        for (auto* type : manager->getAvailableDeviceTypes())
            if (type->getTypeName() == deviceType)
                return type;
    return nullptr;
}

juce::StringArray AudioEngine::deviceNames(bool inputs)
{
    auto* type = currentType();
    if (type == nullptr)
        return {};
    type->scanForDevices();
    return type->getDeviceNames(inputs);
}

juce::StringArray AudioEngine::listDeviceNames(bool inputs)
{
    auto* type = currentType();
    if (type == nullptr)
        return {};
    if (auto* pipeWire = dynamic_cast<PipeWireDeviceType*>(type))
        pipeWire->refreshFromCache();
    else if (type->getDeviceNames(inputs).isEmpty())
        type->scanForDevices();
    return type->getDeviceNames(inputs);
}

juce::String AudioEngine::getDefaultOutputDeviceName()
{
    const auto names = getOutputDeviceNames();
    auto* type = currentType();
    const int index = type != nullptr ? type->getDefaultDeviceIndex(false) : -1;
    return index >= 0 && index < names.size() ? names[index] : juce::String();
}

juce::StringArray AudioEngine::getInputDeviceNames()
{
    return deviceNames(true);
}

juce::StringArray AudioEngine::getOutputDeviceNames()
{
    return deviceNames(false);
}

juce::String AudioEngine::setInputDevice(const juce::String& name)
{
    inputDeviceName = name;
    status.inputLost = false;
    inputOpenMessage = openDevice(inputManager, name, true, inputCallback);
    reconsiderFollowing();
    devicesChanged();
    return inputOpenMessage;
}

juce::String AudioEngine::setCableDevice(const juce::String& name)
{
    cableDeviceName = name;
    updateMonitorIsCable();
    cableOpenMessage = openDevice(cableManager, name, false, cableCallback);
    devicesChanged();
    return cableOpenMessage;
}

juce::String AudioEngine::setMonitorDevice(const juce::String& name)
{
    monitorDeviceName = name;
    monitorLostWithServer = false;
    updateMonitorIsCable();
    const auto message = openDevice(monitorManager, name, false, monitorCallback);
    devicesChanged();
    return message;
}

void AudioEngine::updateMonitorIsCable()
{
    monitorIsCable.store(monitorDeviceName.isNotEmpty() && monitorDeviceName == cableDeviceName);
}

void AudioEngine::setAudioSettings(double newSampleRate, int newBufferSize)
{
    sampleRate = newSampleRate;
    bufferSize = newBufferSize;
    reopenAll();
}

void AudioEngine::reopenAll()
{
    setInputDevice(inputDeviceName);
    setCableDevice(cableDeviceName);
    setMonitorDevice(monitorDeviceName);
}

juce::String AudioEngine::openDevice(juce::AudioDeviceManager& manager, const juce::String& name, bool isInput,
                                     juce::AudioIODeviceCallback& callback)
{
    manager.removeAudioCallback(&callback);
    manager.closeAudioDevice();
    if (name.isEmpty())
        return {};

    if (&manager == &cableManager)
        cableFollowRate = followRate();
    else if (&manager == &monitorManager)
        monitorFollowRate = followRate();
    juce::String message = tryOpen(manager, deviceType, name, isInput);
    if (message.isNotEmpty() && deviceType == "PipeWire" && getAvailableDeviceTypes().contains("ALSA"))
    {
        juce::Logger::writeToLog(juce::String::fromUTF8("PipeWire nicht möglich für ") + name + " (" + message
                                 + juce::String::fromUTF8(") – verwende ALSA."));
        message = tryOpen(manager, "ALSA", name, isInput);
    }
    if (message.isEmpty())
    {
        if (manager.getCurrentAudioDevice() == nullptr)
            message = couldNotOpen;
        else
            manager.addAudioCallback(&callback);  // starts it: the start notification runs now
    }
    return message;
}

juce::String AudioEngine::tryOpen(juce::AudioDeviceManager& manager, const juce::String& type, const juce::String& name,
                                  bool isInput)
{
    if (manager.getCurrentAudioDeviceType() != type)
        manager.setCurrentAudioDeviceType(type, true);
    // Each manager has its own PipeWire type: bring its list (and, after a server restart,
    // its connection) up to date; the server answers within milliseconds. (A manager makes its
    // types on first use: asked for them by name, not as its current type, which it has not
    // chosen yet then.)
    for (auto* candidate : manager.getAvailableDeviceTypes())
        if (auto* pipeWire = dynamic_cast<PipeWireDeviceType*>(candidate); pipeWire != nullptr && candidate->getTypeName() == type)
        {
            pipeWire->scanForDevices();
            pipeWire->setPlaybackFollowsCaptureAt(isInput ? 0.0 : &manager == &cableManager ? cableFollowRate : monitorFollowRate);
        }

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = isInput ? name : juce::String();
    setup.outputDeviceName = isInput ? juce::String() : name;
    setup.sampleRate = sampleRate;
    setup.bufferSize = bufferSize;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    juce::String error = manager.initialise(isInput ? 2 : 0, isInput ? 0 : 2, nullptr, false, {}, &setup);
    if (error.isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
    {
        // The device's own rate and block size.
        setup.sampleRate = 0.0;
        setup.bufferSize = 0;
        error = manager.setAudioDeviceSetup(setup, true);
    }
    if (error.isEmpty() && manager.getCurrentAudioDevice() == nullptr)
        error = couldNotOpen;
    return error;
}

double AudioEngine::followRate()
{
    // Outputs follow only an input that runs at the graph's own rate: converted streams take
    // blocks of unequal lengths. Until the input's first cycle tells the graph's rate, the
    // server's usual clock rate is assumed; the next watchdog tick corrects the guess.
    auto* input = dynamic_cast<PipeWireDevice*>(inputManager.getCurrentAudioDevice());
    if (input == nullptr || !input->isPlaying())
        return 0.0;
    const double graph = input->graphRate();
    const double rate = input->getCurrentSampleRate();
    return rate == (graph > 0.0 ? graph : usualGraphRate) ? rate : 0.0;
}

void AudioEngine::reconsiderFollowing()
{
    // Outputs follow the input in the server's cycle only while it runs there (a PipeWire
    // device, at their rate): an open output on the other path is opened again. One that is
    // not open takes the path when it opens.
    const double follow = followRate();
    if (cableManager.getCurrentAudioDevice() != nullptr && follow != cableFollowRate)
        cableOpenMessage = openDevice(cableManager, cableDeviceName, false, cableCallback);
    if (monitorManager.getCurrentAudioDevice() != nullptr && follow != monitorFollowRate)
        openDevice(monitorManager, monitorDeviceName, false, monitorCallback);
}

juce::String AudioEngine::findCableDevice()
{
    for (const auto& name : getOutputDeviceNames())
        if (isCableName(name))
            return name;
    return {};
}

bool AudioEngine::isCableName(const juce::String& name)
{
    for (const char* text : {"CABLE Input", "CABLE-A Input", "CABLE-B Input", "VB-Audio Virtual Cable"})
        if (name.containsIgnoreCase(text))
            return true;
    return false;
}

bool AudioEngine::looksLikeSpeaker(const juce::String& name)
{
    return (name.containsIgnoreCase("Lautsprecher") || name.containsIgnoreCase("Speaker"))
           && !name.containsIgnoreCase("Headphone") && !name.containsIgnoreCase("Kopfh");
}

int AudioEngine::startCapture(double seconds)
{
    const double rate = inputRate.load() > 0.0 ? inputRate.load() : 48000.0;
    return capture.start(static_cast<int>(seconds * rate));
}

void AudioEngine::setParams(const ChainParams& params)
{
    paramMailbox.write(params);
}

void AudioEngine::setNoiseProfile(const float* values, int count)
{
    NoiseProfile profile;
    profile.count = std::clamp(count, 0, NoiseProfile::maxBins);
    if (values != nullptr)
        std::copy(values, values + profile.count, profile.values.begin());
    noiseMailbox->write(profile);
}

void AudioEngine::devicesChanged()
{
    refreshDeviceFigures();
    if (onDevicesChanged)
        onDevicesChanged();
}

// ---------------------------------------------------------------------------------------------
// Audio threads

void AudioEngine::startChain(double rate, int blockSize)
{
    if (const ChainParams* p = paramMailbox.takeNew())
        chain->setParams(*p);
    else
        chain->setParams(paramMailbox.current());
    chain->prepare(rate, blockSize);
    if (const NoiseProfile* np = noiseMailbox->takeNew())
        chain->setNoiseProfile(np->values.data(), np->count);
    else if (noiseMailbox->current().count > 0)
        chain->setNoiseProfile(noiseMailbox->current().values.data(), noiseMailbox->current().count);
    chainLatency.store(chain->latencySamples());
}

void AudioEngine::inputStarted(juce::AudioIODevice* device)
{
    const juce::ScopedNoDenormals noDenormals;
    const double rate = device->getCurrentSampleRate();
    const int blockSize = device->getCurrentBufferSizeSamples();
    inputActive.store(device->getName() == inputDeviceName);
    inputFault.store(false);
    inputRate.store(rate);
    startChain(rate, blockSize);
    leadFollowers(nullptr, nullptr);
    loadMeasurer.reset(rate, blockSize);
    cableBridge->configure(rate, cableOutputRate.load(), bridgeMarginMs(cableMarginMs, device, cableManager.getCurrentAudioDevice()));
    monitorBridge->configure(rate, monitorOutputRate.load(),
                             bridgeMarginMs(monitorMarginMs, device, monitorManager.getCurrentAudioDevice()));
    silentSamples.store(0);
}

double AudioEngine::bridgeMarginMs(double margin, juce::AudioIODevice* input, juce::AudioIODevice* output)
{
    // In the sound server's one cycle an output reads before the input writes. When the server
    // catches up after a late cycle, an output may read several times before the input's next
    // write: whole input blocks covering at least 10 ms more in the ring carry it through.
    // bench/live_soak, ten minutes each: 5.3 ms of cover left a dropout at blocks of 128 and
    // three at 256; 10 ms (one block of 480) and 10.7 ms (two of 256) none.
    const bool oneCycle = dynamic_cast<PipeWireDevice*>(input) != nullptr && dynamic_cast<PipeWireDevice*>(output) != nullptr;
    if (!oneCycle || input->getCurrentSampleRate() <= 0.0 || input->getCurrentBufferSizeSamples() <= 0)
        return margin;
    const double blockMs = input->getCurrentBufferSizeSamples() * 1000.0 / input->getCurrentSampleRate();
    const double blocks = std::max(1.0, std::ceil(lateCycleCoverMs / blockMs - 1e-9));
    return margin + blocks * blockMs;
}

void AudioEngine::outputStarted(juce::AudioIODevice* device, bool isMonitor)
{
    const double rate = device->getCurrentSampleRate();
    const double source = inputRate.load() > 0.0 ? inputRate.load() : 48000.0;
    leadFollowers(isMonitor ? nullptr : device, isMonitor ? device : nullptr);
    if (isMonitor)
    {
        monitorMatches.store(device->getName() == monitorDeviceName);
        monitorOutputRate.store(rate);
        monitorBridge->configure(source, rate, bridgeMarginMs(monitorMarginMs, inputManager.getCurrentAudioDevice(), device));
    }
    else
    {
        cableMatches.store(device->getName() == cableDeviceName);
        cableOutputRate.store(rate);
        cableBridge->configure(source, rate, bridgeMarginMs(cableMarginMs, inputManager.getCurrentAudioDevice(), device));
    }
}

void AudioEngine::outputStopped(bool isMonitor)
{
    // A stopping follower has already left its input (PipeWireDevice::stop).
    (isMonitor ? monitorFollows : cableFollows).store(false);
}

void AudioEngine::leadFollowers(juce::AudioIODevice* startingCable, juce::AudioIODevice* startingMonitor)
{
    auto* input = dynamic_cast<PipeWireDevice*>(inputManager.getCurrentAudioDevice());
    auto follow = [&](int slot, juce::AudioIODevice* device, std::atomic<bool>& follows) {
        auto* output = dynamic_cast<PipeWireDevice*>(device);
        const bool led = input != nullptr && output != nullptr && output->followsCapture() && output->sharesServerWith(*input);
        follows.store(led);
        if (input != nullptr)
            input->lead(slot, led ? output : nullptr);
    };
    follow(0, startingCable != nullptr ? startingCable : cableManager.getCurrentAudioDevice(), cableFollows);
    follow(1, startingMonitor != nullptr ? startingMonitor : monitorManager.getCurrentAudioDevice(), monitorFollows);
}

void AudioEngine::inputError(const juce::String& message)
{
    inputFault.store(true);
    juce::Logger::writeToLog("Eingangsfehler: " + message);
}

void AudioEngine::processInput(const float* const* in, int numIn, float* const* out, int numOut, int n)
{
    zero(out, numOut, n);
    // The outputs that follow take this block after the callback (none when no samples came).
    cycleLength = 0;
    if (!inputActive.load() || n <= 0)
        return;

    // Envelopes decaying in silence must not turn into slow subnormal numbers.
    const juce::ScopedNoDenormals noDenormals;
    const double start = juce::Time::getMillisecondCounterHiRes();
    callbackCount.fetch_add(1);
    if (const ChainParams* p = paramMailbox.takeNew())
        chain->setParams(*p);
    if (const NoiseProfile* np = noiseMailbox->takeNew())
        chain->setNoiseProfile(np->values.data(), np->count);
    const double now = clockSeconds();

    const float* a = numIn >= 1 ? in[0] : nullptr;
    const float* b = numIn >= 2 ? in[1] : nullptr;
    const int channel = chain->getParams().input.channel;

    for (int offset = 0; offset < n; offset += maxChunk)
    {
        const int length = std::min(maxChunk, n - offset);
        float* original = originalScratch.data();
        float* processed = processedScratch.data();

        // The mono voice: one channel as it is, two by the chosen channel or their mean.
        if (a != nullptr && b != nullptr)
        {
            for (int i = 0; i < length; ++i)
                original[i] = channel == 1 ? a[offset + i] : channel == 2 ? b[offset + i] : (a[offset + i] + b[offset + i]) * 0.5f;
        }
        else if (a != nullptr || b != nullptr)
        {
            const float* only = a != nullptr ? a : b;
            std::copy(only + offset, only + offset + length, original);
        }
        else
        {
            std::fill(original, original + length, 0.0f);
        }

        capture.write(original, length);
        const bool silent = std::all_of(original, original + length, [](float v) { return v == 0.0f; });
        silentSamples.store(silent ? silentSamples.load() + length : 0);

        std::copy(original, original + length, processed);
        chain->process(processed, length);
        history->write(original, processed, length);

        if (cableRouting.load() && !cableFollows.load())
            cableBridge->write(processed, length, now);
        if (monitoring.load() && !monitorFollows.load())
            monitorBridge->write(monitorProcessed.load() ? processed : original, length, now);
        cycleOriginal = original;
        cycleProcessed = processed;
        cycleLength = length;
    }

    // The chain's delay moves with its settings, and by a frame of the noise suppression when a
    // device stops delivering whole frames: published when it changes.
    if (const int latency = chain->latencySamples(); latency != chainLatency.load(std::memory_order_relaxed))
        chainLatency.store(latency);

    // The measurer only records when its lock is free; it never waits.
    loadMeasurer.registerRenderTime(juce::Time::getMillisecondCounterHiRes() - start, n);
}

const float* AudioEngine::cycleBlock(bool processed, int n)
{
    // A follower runs from the input's callback with the block it has just processed; a block
    // of another length is a miss (none at all: the input had no samples this cycle).
    if (cycleLength != n)
    {
        if (cycleLength > 0)
            cycleMisses.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return processed ? cycleProcessed : cycleOriginal;
}

void AudioEngine::processCable(float* const* out, int numOut, int n)
{
    const juce::ScopedNoDenormals noDenormals;
    if (!(cableRouting.load() && inputActive.load() && cableMatches.load() && n <= maxChunk))
    {
        zero(out, numOut, n);
        return;
    }
    const float* source = cableScratch.data();
    if (cableFollows.load())
    {
        source = cycleBlock(true, n);
        if (source == nullptr)
        {
            zero(out, numOut, n);
            return;
        }
    }
    else
    {
        cableBridge->read(cableScratch.data(), n, clockSeconds());
    }
    for (int c = 0; c < numOut; ++c)
        if (out[c] != nullptr)
            std::copy(source, source + n, out[c]);
}

void AudioEngine::processMonitor(float* const* out, int numOut, int n)
{
    const juce::ScopedNoDenormals noDenormals;
    zero(out, numOut, n);
    if (n > maxChunk || !monitorMatches.load() || monitorIsCable.load())
        return;
    const float volume = monitorVolume.load();
    // A playing preview takes the place of the live voice.
    if (preview.render(monitorScratch.data(), n, monitorOutputRate.load(), volume))
    {
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                std::copy(monitorScratch.begin(), monitorScratch.begin() + n, out[c]);
        return;
    }
    if (!monitoring.load() || !inputActive.load())
        return;
    const float* source = monitorScratch.data();
    if (monitorFollows.load())
    {
        source = cycleBlock(monitorProcessed.load(), n);
        if (source == nullptr)
            return;
    }
    else
    {
        monitorBridge->read(monitorScratch.data(), n, clockSeconds());
    }
    for (int c = 0; c < numOut; ++c)
        if (out[c] != nullptr)
            for (int i = 0; i < n; ++i)
                out[c][i] = source[i] * volume;
}

// ---------------------------------------------------------------------------------------------
// Watchdog, change notifications and status (message thread)

bool AudioEngine::isRunning(juce::AudioDeviceManager& manager, const juce::String& name)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && device->getName() == name;
}

void AudioEngine::timerCallback()
{
    if (demoMode)
        return;

    // The device lists once per tick: the status needs to know whether a cable exists, and the
    // reopen rules whether a missing device is back (after a server restart this scan is what
    // connects to the new server).
    const auto outputs = getOutputDeviceNames();
    figures.cableListed = std::any_of(outputs.begin(), outputs.end(), isCableName);

    Watchdog::Observation seen;
    seen.inputConfigured = inputDeviceName.isNotEmpty();
    seen.inputRunning = isRunning(inputManager, inputDeviceName);
    seen.inputFault = inputFault.load();
    seen.callbackCount = callbackCount.load();
    seen.cableConfigured = cableDeviceName.isNotEmpty();
    seen.cableRunning = isRunning(cableManager, cableDeviceName);
    seen.monitorConfigured = monitorDeviceName.isNotEmpty();
    seen.monitorRunning = isRunning(monitorManager, monitorDeviceName);
    if (auto* monitor = dynamic_cast<PipeWireDevice*>(monitorManager.getCurrentAudioDevice()); monitor != nullptr && monitor->lostServer())
        monitorLostWithServer = true;
    seen.monitorLostWithServer = monitorLostWithServer;
    const auto actions = watchdog.tick(seen);

    if (!seen.inputRunning)
    {
        if (status.inputRunning && seen.inputConfigured)
            status.inputLost = true;
        status.inputRunning = false;
        if (actions.retryInput && getInputDeviceNames().contains(inputDeviceName))
        {
            juce::Logger::writeToLog(juce::String::fromUTF8("Mikrofon wieder verfügbar – verbinde neu: ") + inputDeviceName);
            setInputDevice(inputDeviceName);
        }
    }
    else
    {
        auto* device = inputManager.getCurrentAudioDevice();
        status.inputRunning = true;
        status.inputLost = false;
        status.inputDeviceName = device->getName();
        status.inputSampleRate = device->getCurrentSampleRate();
        status.inputBufferSize = device->getCurrentBufferSizeSamples();
        // A PipeWire stream always carries two channels; the device's own count is what it has.
        auto* pipeWire = dynamic_cast<PipeWireDevice*>(device);
        status.inputChannels = pipeWire != nullptr && pipeWire->deviceChannels() > 0
                                   ? pipeWire->deviceChannels()
                                   : device->getActiveInputChannels().countNumberOfSetBits();
        status.inputBitDepth = device->getCurrentBitDepth();
        if (actions.reopenStalledInput)
        {
            juce::Logger::writeToLog(juce::String::fromUTF8("Eingang reagiert nicht – Gerät wird neu geöffnet."));
            setInputDevice(inputDeviceName);
        }
    }

    reconsiderFollowing();
    seen.cableRunning = isRunning(cableManager, cableDeviceName);
    seen.monitorRunning = isRunning(monitorManager, monitorDeviceName);

    // A cable that appears while none is chosen (made by the program or a tool after the start)
    // is connected at once: sending never shows on while nothing is sent. A chosen cable that
    // went away is waited for, never replaced by another device.
    if (cableRouting.load() && cableDeviceName.isEmpty())
        for (const auto& name : outputs)
            if (isCableName(name))
            {
                juce::Logger::writeToLog(juce::String::fromUTF8("Virtuelles Kabel gefunden – verbinde: ") + name);
                setCableDevice(name);
                seen.cableRunning = isRunning(cableManager, cableDeviceName);
                if (onCableConnected)
                    onCableConnected(name);
                break;
            }

    status.cableRunning = seen.cableRunning;
    status.cableDeviceName = cableDeviceName;
    status.cableSampleRate = seen.cableRunning ? cableManager.getCurrentAudioDevice()->getCurrentSampleRate() : 0.0;
    if (actions.retryCable && outputs.contains(cableDeviceName))
        setCableDevice(cableDeviceName);

    status.monitorRunning = seen.monitorRunning;
    status.monitorDeviceName = monitorDeviceName;
    status.monitorSampleRate = seen.monitorRunning ? monitorManager.getCurrentAudioDevice()->getCurrentSampleRate() : 0.0;
    if (actions.retryMonitor && outputs.contains(monitorDeviceName))
    {
        juce::Logger::writeToLog(juce::String::fromUTF8("Soundserver wieder da – Mithören wird neu geöffnet: ") + monitorDeviceName);
        setMonitorDevice(monitorDeviceName);
    }
    refreshDeviceFigures();
}

void AudioEngine::refreshDeviceFigures()
{
    auto* input = inputManager.getCurrentAudioDevice();
    figures.inputRate = input != nullptr ? input->getCurrentSampleRate() : 0.0;
    figures.xruns = input != nullptr ? std::max(0, input->getXRunCount()) : 0;
    const bool inputInCycle = dynamic_cast<PipeWireDevice*>(input) != nullptr;
    const double inputDelayMs = input != nullptr && figures.inputRate > 0.0
                                    ? input->getInputLatencyInSamples() * 1000.0 / figures.inputRate
                                    : 0.0;
    const double inputBlockMs = input != nullptr && figures.inputRate > 0.0
                                    ? input->getCurrentBufferSizeSamples() * 1000.0 / figures.inputRate
                                    : 0.0;

    // PipeWire runs capture, chain and playback of this process in one graph cycle: the delay
    // is the server's own on each side, plus, for an output that keeps its own schedule, what
    // waits in the bridge when it reads. Elsewhere each side adds a device block, as
    // double-buffering drivers do.
    auto outputPart = [&](juce::AudioDeviceManager& manager, const std::atomic<bool>& follows, OutputPath& path) {
        auto* device = manager.getCurrentAudioDevice();
        path = follows.load() ? OutputPath::followsInput
               : inputInCycle && dynamic_cast<PipeWireDevice*>(device) != nullptr ? OutputPath::bridgedInCycle
                                                                                   : OutputPath::bridged;
        if (device == nullptr || device->getCurrentSampleRate() <= 0.0)
            return 0.0;
        const double delayMs = device->getOutputLatencyInSamples() * 1000.0 / device->getCurrentSampleRate();
        return path != OutputPath::bridged ? delayMs : delayMs + device->getCurrentBufferSizeSamples() * 1000.0 / device->getCurrentSampleRate();
    };
    figures.cableMs = outputPart(cableManager, cableFollows, figures.cablePath);
    figures.monitorMs = outputPart(monitorManager, monitorFollows, figures.monitorPath);
    figures.inputDelayMs = inputDelayMs;
    figures.inputBlockMs = inputBlockMs;
}

void AudioEngine::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    auto* manager = dynamic_cast<juce::AudioDeviceManager*>(source);
    if (manager != nullptr)
    {
        const juce::String& configured = manager == &inputManager ? inputDeviceName
                                         : manager == &cableManager ? cableDeviceName
                                                                    : monitorDeviceName;
        auto* device = manager->getCurrentAudioDevice();
        // A device the manager or the sound server switched to on its own is closed at once:
        // processed audio never reaches, and the chain never hears, a device nobody chose.
        if (device != nullptr && device->getName().isNotEmpty() && device->getName() != configured)
        {
            manager->closeAudioDevice();
            if (manager == &inputManager)
            {
                status.inputLost = true;
                inputActive.store(false);
            }
        }
    }
    devicesChanged();
}

EngineStatus AudioEngine::getStatus()
{
    EngineStatus s = status;
    s.inputError = inputOpenMessage;
    s.cableError = cableOpenMessage;
    s.cableInstalled = demoMode || figures.cableListed;
    s.cpuLoad = static_cast<float>(std::clamp(loadMeasurer.getLoadAsProportion(), 0.0, 1.0));
    s.dropouts = cableBridge->underruns() + monitorBridge->underruns() + cycleMisses.load(std::memory_order_relaxed);
    s.inputSilent = s.inputRunning && s.inputSampleRate > 0.0 && static_cast<double>(silentSamples.load()) > s.inputSampleRate * 10.0;
    s.xruns = figures.xruns;

    const double rate = s.inputSampleRate > 0.0 ? s.inputSampleRate : 48000.0;
    s.processingLatencyMs = static_cast<float>(chainLatency.load() * 1000.0 / rate);

    // An output that follows the input adds only the server's delays on both sides. The
    // bridge's smoothed fill counts the input block in flight (captured, not yet written): in
    // one graph cycle that block is the input's whole contribution besides the server's own
    // delay, so it is counted once; elsewhere the input's block comes on top, as drivers that
    // double-buffer have it.
    auto path = [&](OutputPath kind, const DeviceBridge& bridge, double outputMs) {
        double inputMs = figures.inputDelayMs;
        if (kind == OutputPath::bridgedInCycle)
            inputMs = std::max(0.0, inputMs - figures.inputBlockMs + bridge.fillMilliseconds());
        else if (kind == OutputPath::bridged)
            inputMs += figures.inputBlockMs + bridge.fillMilliseconds();
        return inputMs + s.processingLatencyMs + outputMs;
    };
    s.cableBufferMs = figures.cablePath == OutputPath::followsInput ? 0.0f : static_cast<float>(cableBridge->fillMilliseconds());
    s.latencyMs = static_cast<float>(path(figures.cablePath, *cableBridge, figures.cableMs));
    s.monitorLatencyMs = static_cast<float>(path(figures.monitorPath, *monitorBridge, figures.monitorMs));
    return s;
}

// ---------------------------------------------------------------------------------------------
// Demo feed (message thread, no device open)

void AudioEngine::runDemoFeed(double seconds)
{
    constexpr int block = 480;
    // The demo calls the input callback on this thread: a real input must not run it too, also
    // not one opened since the last call (its start prepared the chain for its own rate).
    const bool realInputWasOpen = inputManager.getCurrentAudioDevice() != nullptr;
    if (realInputWasOpen)
    {
        inputManager.removeAudioCallback(&inputCallback);
        inputManager.closeAudioDevice();
    }
    if (!demoMode || realInputWasOpen)
    {
        demoMode = true;
        status.inputRunning = true;
        status.inputLost = false;
        status.inputDeviceName = "USB-Mikrofon (Demo)";
        status.inputSampleRate = 48000.0;
        status.inputBufferSize = block;
        status.inputChannels = 1;
        status.inputBitDepth = 24;
        status.cableRunning = true;
        status.cableDeviceName = "CABLE Input (VB-Audio Virtual Cable)";
        status.cableSampleRate = 48000.0;
        inputRate.store(48000.0);
        startChain(48000.0, block);
        loadMeasurer.reset(48000.0, block);
        cableBridge->configure(48000.0, 48000.0, cableMarginMs);
        monitorBridge->configure(48000.0, 48000.0, monitorMarginMs);
    }
    inputActive.store(true);

    demoVoice.start();
    std::vector<float> input(block), output(block);
    const float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    const auto blocks = static_cast<long>(seconds * 48000.0 / block);
    for (long i = 0; i < blocks; ++i)
    {
        demoVoice.render(input.data(), block);
        processInput(inputs, 1, outputs, 1, block);
    }
}

}  // namespace vrn
