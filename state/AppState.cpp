#include "state/AppState.h"

#include "state/Backup.h"
#include "state/Documents.h"
#include "state/StartupCleanup.h"
#include "state/TextFile.h"

namespace vrn
{
namespace
{

juce::PropertiesFile::Options settingsOptions(const AppPaths& paths)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Varanel Pro";
    options.folderName = paths.dataFolder.getFullPathName();  // an absolute folder: used as it is
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 1000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    return options;
}

bool containsAny(const juce::String& name, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (name.containsIgnoreCase(part))
            return true;
    return false;
}

}  // namespace

AppState::AppState(AudioEngine& audioEngine, const AppPaths& appPaths) : engine(audioEngine), paths(appPaths)
{
    // Before the settings are read: a damaged file would otherwise load as defaults and be
    // overwritten by them at the next save.
    settingsNotice = setAsideDamagedSettings(paths.settingsFile());
    removeLeftoverTemporaries(paths);
    properties.setStorageParameters(settingsOptions(paths));
    params = getFactoryPresets().front().params;
    presetName = getFactoryPresets().front().name;

    SoundState saved;
    if (readStateDocument(settings().getValue("state"), saved))
    {
        params = saved.params;
        presetName = saved.presetName;
        modified = saved.modified;
    }

    engine.onDevicesChanged = [this] { notifyDevices(); };
    paths.presetsFolder().createDirectory();
    startTimer(1000);
}

AppState::~AppState()
{
    stopTimer();
    writeState();
    engine.onDevicesChanged = nullptr;
    if (settings().needsToBeSaved() && settings().save())
        syncFolder(paths.dataFolder);
}

void AppState::saveNow()
{
    writeState();
    if (settings().needsToBeSaved() && settings().save())
        syncFolder(paths.dataFolder);
}

// ---------------------------------------------------------------------------------------------
// Parameters

ChainParams AppState::effectiveParams() const
{
    return applyMacros(params, macroPositions(params));
}

void AppState::send()
{
    engine.setParams(effectiveParams());
}

void AppState::editParams(const std::function<void(ChainParams&)>& change)
{
    change(params);
    params.sanitize();
    modified = true;
    stateDirty = true;
    send();
    notifyState();
}

void AppState::setMacros(const MacroPositions& positions)
{
    for (size_t i = 0; i < positions.size(); ++i)
        params.macros.*smartControls()[i].position = positions[i];
    params.sanitize();
    stateDirty = true;
    send();
    notifyState();
}

void AppState::applyPreset(const Preset& preset)
{
    applyParams(preset.params, preset.name);
}

void AppState::applyParams(const ChainParams& newParams, const juce::String& name)
{
    ChainParams next = newParams;
    next.input = params.input;  // presets never change the input level, channel or mute
    next.macros = params.macros;
    next.sanitize();
    params = next;
    presetName = name;
    modified = false;
    stateDirty = true;
    send();
    notifyState();
}

void AppState::pushParams()
{
    send();
}

// ---------------------------------------------------------------------------------------------
// Presets, calibration, backups

juce::String AppState::savePreset(const juce::String& name, const juce::String& description)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return "Bitte einen Namen eingeben.";
    if (isFactoryName(trimmed))
        return juce::String::fromUTF8(
            "Werkspresets können nicht überschrieben werden – bitte einen anderen Namen wählen.");

    paths.presetsFolder().createDirectory();
    ++presetsVersion;
    const auto target = presetFileFor(paths.presetsFolder(), trimmed);
    if (!writePresetFile(target, presetObject(trimmed, description, params)))
        return "Speichern fehlgeschlagen: " + target.getFullPathName();
    presetName = trimmed;
    modified = false;
    stateDirty = true;
    notifyState();
    return {};
}

void AppState::applyCalibration(const CalibrationReport& report)
{
    if (!report.valid)
        return;
    ChainParams next = report.params;
    next.macros = params.macros;
    next.sanitize();
    params = next;
    presetName = "Kalibriert";
    modified = false;
    noiseFloor = report.noiseFloorDb + report.inputGainDb;
    noiseProfile = report.noiseProfile;
    noiseRate = engine.getStatus().inputSampleRate;
    engine.setNoiseProfile(noiseProfile.data(), static_cast<int>(noiseProfile.size()));
    stateDirty = true;
    send();
    writeState();
    notifyState();
}

juce::String AppState::createBackup(const juce::File& target)
{
    writeState();  // the backup carries the newest state
    return vrn::createBackup(settings(), paths.presetsFolder(), target);
}

juce::String AppState::restoreBackup(const juce::File& source)
{
    auto message = vrn::restoreBackup(settings(), paths.presetsFolder(), source);
    ++presetsVersion;
    if (message.isEmpty())
        reloadFromSettings();
    return message;
}

void AppState::reloadFromSettings()
{
    SoundState restored;
    if (readStateDocument(settings().getValue("state"), restored))
    {
        params = restored.params;
        presetName = restored.presetName;
        modified = restored.modified;
    }
    if (!loadProfile(getInputDeviceName()))
    {
        // The restored microphone has no noise data; the running one's must not be kept for it.
        noiseFloor = 0.0f;
        noiseProfile.clear();
        noiseRate = 0.0;
        send();
        notifyState();
    }
    stateDirty = false;
}

// ---------------------------------------------------------------------------------------------
// State document and microphone profiles

void AppState::timerCallback()
{
    if (stateDirty)
    {
        stateDirty = false;
        writeState();
    }
    // The framework saves the settings on its own timer and does not sync the folder after its
    // rename; a save is seen here as the pending changes going away.
    const bool pending = settings().needsToBeSaved();
    if (settingsPending && !pending)
        syncFolder(paths.dataFolder);
    settingsPending = pending;
    if (++ticks % 3 == 0)
        checkPrograms();
}

void AppState::writeState()
{
    settings().setValue("state", stateDocumentText({params, presetName, modified}));
    saveProfile(getInputDeviceName());
}

void AppState::saveProfile(const juce::String& deviceName)
{
    if (deviceName.isEmpty())
        return;
    settings().setValue(profileKey(deviceName),
                        profileText({deviceName, {params, presetName, modified}, noiseFloor, noiseRate, noiseProfile}));
}

bool AppState::loadProfile(const juce::String& deviceName)
{
    MicProfile profile;
    if (deviceName.isEmpty() || !readProfile(settings().getValue(profileKey(deviceName)), profile))
        return false;
    params = profile.sound.params;
    presetName = profile.sound.presetName;
    modified = profile.sound.modified;
    noiseFloor = profile.noiseFloor;
    noiseRate = profile.noiseRate;
    noiseProfile = profile.noiseProfile;
    if (!noiseProfile.empty())
        engine.setNoiseProfile(noiseProfile.data(), static_cast<int>(noiseProfile.size()));
    stateDirty = true;
    send();
    notifyState();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Devices

void AppState::setDeviceType(const juce::String& name)
{
    settings().setValue("deviceType", name);
    engine.setDeviceType(name);
}

void AppState::setAudioSettings(double sampleRate, int bufferSize)
{
    settings().setValue("sampleRate", sampleRate);
    settings().setValue("bufferSize", bufferSize);
    engine.setAudioSettings(sampleRate, bufferSize);
}

void AppState::setInputDevice(const juce::String& name)
{
    if (name == getInputDeviceName() && engine.isInputRunning())
        return;
    saveProfile(getInputDeviceName());
    settings().setValue("inputDevice", name);
    if (!loadProfile(name))
    {
        // A microphone never used before keeps the current sound at its own, neutral level.
        params.input.gainDb = 0.0f;
        noiseFloor = 0.0f;
        noiseProfile.clear();
        noiseRate = 0.0;
        stateDirty = true;
        send();
        notifyState();
    }
    engine.setInputDevice(name);
    notifyDevices();
}

juce::String AppState::setCableDevice(const juce::String& name)
{
    settings().setValue("cableDevice", name);
    // The cable must never be monitored: choosing the monitored device as the cable ends
    // monitoring (the engine also keeps that output silent while the two are one device).
    if (name.isNotEmpty() && name == getMonitorDeviceName())
        setMonitoring(false);
    return engine.setCableDevice(name);
}

void AppState::setMonitorDevice(const juce::String& name)
{
    settings().setValue("monitorDevice", name);
    if (name.isNotEmpty() && name == getCableDeviceName())
        setMonitoring(false);
    engine.setMonitorDevice(name);
}

void AppState::setCableRouting(bool on)
{
    settings().setValue("cableRouting", on);
    engine.setCableRouting(on);
    notifyDevices();
}

bool AppState::setMonitoring(bool on)
{
    const bool refused = on && getMonitorDeviceName().isNotEmpty() && getMonitorDeviceName() == getCableDeviceName();
    monitoring = on && !refused;
    engine.setMonitoring(monitoring);
    notifyDevices();
    return !refused;
}

void AppState::setMonitorProcessed(bool processed)
{
    settings().setValue("monitorProcessed", processed);
    engine.setMonitorProcessed(processed);
}

void AppState::setMonitorVolume(float gain)
{
    settings().setValue("monitorVolume", static_cast<double>(gain));
    engine.setMonitorVolume(gain);
}

juce::String AppState::autoConnectCable()
{
    const auto cable = engine.findCableDevice();
    if (cable.isEmpty())
        return "Kein VB-CABLE gefunden. Bitte zuerst installieren und den PC neu starten.";
    const auto message = setCableDevice(cable);
    setCableRouting(true);
    return message;
}

bool AppState::ensureMonitorDevice()
{
    if (engine.isMonitorRunning())
        return true;
    const auto outputs = engine.getOutputDeviceNames();
    juce::String choice = getMonitorDeviceName();
    if (choice.isEmpty() || !outputs.contains(choice) || choice == getCableDeviceName())
    {
        choice = {};
        for (const auto& name : outputs)
            if (!AudioEngine::isCableName(name) && containsAny(name, {"Kopfh", "Headphone", "Headset", "HyperX"}))
            {
                choice = name;
                break;
            }
    }
    if (choice.isEmpty())
        for (const auto& name : outputs)
            if (!AudioEngine::isCableName(name))
            {
                choice = name;
                break;
            }
    if (choice.isEmpty())
        return false;
    setMonitorDevice(choice);
    return engine.isMonitorRunning();  // listed is not enough: it must have opened
}

void AppState::applyStartupDevices()
{
    if (const auto type = settings().getValue("deviceType"); type.isNotEmpty())
        engine.setDeviceType(type);
    engine.setAudioSettings(settings().getDoubleValue("sampleRate", 48000.0), settings().getIntValue("bufferSize", 256));
    engine.setMonitorVolume(getMonitorVolume());
    engine.setMonitorProcessed(isMonitorProcessed());
    engine.setCableRouting(isCableRouting());
    monitoring = false;
    engine.setMonitoring(false);

    auto input = getInputDeviceName();
    if (input.isEmpty())
        for (const auto& name : engine.getInputDeviceNames())
            if (!containsAny(name, {"CABLE Output", "VB-Audio"}))
            {
                input = name;
                break;
            }
    if (input.isNotEmpty())
    {
        loadProfile(input);
        settings().setValue("inputDevice", input);
        engine.setInputDevice(input);
    }
    send();

    const auto outputs = engine.getOutputDeviceNames();
    auto cable = getCableDeviceName();
    if (cable.isEmpty() || !outputs.contains(cable))
        cable = engine.findCableDevice();
    if (cable.isNotEmpty())
    {
        settings().setValue("cableDevice", cable);
        engine.setCableDevice(cable);
    }

    const auto monitor = getMonitorDeviceName();
    if (monitor.isNotEmpty() && outputs.contains(monitor))
        engine.setMonitorDevice(monitor);
}

// ---------------------------------------------------------------------------------------------
// Plain settings

void AppState::setUiMode(int mode)
{
    settings().setValue("uiMode", mode);
    listeners.call([](Listener& l) { l.uiModeChanged(); });
}

juce::File AppState::getRecordingsFolder() const
{
    const auto stored = settings().getValue("recordingsFolder");
    if (juce::File::isAbsolutePath(stored) && juce::File(stored).isDirectory())
        return juce::File(stored);
    return paths.documentsFolder.getChildFile("Varanel Pro Aufnahmen");
}

}  // namespace vrn
