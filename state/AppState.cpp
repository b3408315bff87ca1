#include "state/AppState.h"

#include "platform/DefaultMicrophone.h"
#include "platform/PipeWireConnection.h"
#include "platform/RunningProcesses.h"
#include "platform/VirtualCable.h"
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

// A microphone that is the cable's own output, or this program's: never remembered as the
// microphone to go back to.
bool isVirtualMicrophone(const juce::String& name)
{
    return containsAny(name, {"CABLE Output", "VB-Audio", "Varanel"});
}

AppState::Desktop systemDesktop()
{
    AppState::Desktop d;
    d.defaultMicrophoneId = [] { return getDefaultMicrophoneId(); };
    d.defaultMicrophoneName = [] { return getDefaultMicrophoneName(); };
    d.setDefaultEndpoint = [](const juce::String& id) { return setDefaultEndpoint(id); };
    d.setDefaultMicrophoneByName = [](const juce::StringArray& patterns) { return setDefaultMicrophoneByName(patterns); };
    d.runningProcesses = [] { return vrn::getRunningProcesses(); };
    d.createCable = [] { return cable::create(*PipeWireConnection::shared()).error; };
    d.removeCable = [] { return cable::remove(*PipeWireConnection::shared()); };
    return d;
}

}  // namespace

AppState::AppState(AudioEngine& audioEngine, const AppPaths& appPaths)
    : engine(audioEngine), paths(appPaths), desktop(systemDesktop()), worker(std::make_unique<juce::ThreadPool>(1))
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
    engine.onCableConnected = [this](const juce::String& name) { settings().setValue("cableDevice", name); };
    paths.presetsFolder().createDirectory();
    startTimer(1000);
}

AppState::~AppState()
{
    stopTimer();
    // A job waits on the sound server for a few seconds at most; its result is dropped.
    worker->removeAllJobs(true, 10000);
    worker.reset();
    writeState();
    engine.onDevicesChanged = nullptr;
    engine.onCableConnected = nullptr;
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

juce::String AppState::restoreBackup(const juce::File& source, bool takeServerUrl)
{
    auto message = vrn::restoreBackup(settings(), paths.presetsFolder(), source, takeServerUrl);
    ++presetsVersion;
    if (message.isEmpty())
        reloadFromSettings();
    return message;
}

void AppState::reloadFromSettings()
{
    forgetRememberedSound();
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
        requestProcessScan();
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
    // A rule's preset is the program's sound, not the microphone's: while one is active, the
    // microphone that goes keeps the sound it had before the rule.
    if (remembered)
    {
        const auto current = SoundState{params, presetName, modified};
        params = remembered->params;
        presetName = remembered->presetName;
        modified = remembered->modified;
        saveProfile(getInputDeviceName());
        params = current.params;
        presetName = current.presetName;
        modified = current.modified;
    }
    else
        saveProfile(getInputDeviceName());
    settings().setValue("inputDevice", name);
    forgetRememberedSound();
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
    auto usable = [&](const juce::String& name) {
        return name.isNotEmpty() && outputs.contains(name) && !AudioEngine::isCableName(name) && name != getCableDeviceName();
    };
    // The stored choice, else the desktop's default output (where the user hears the desktop),
    // else headphones by name, else the first output that is not the cable.
    juce::String choice = getMonitorDeviceName();
    if (!usable(choice))
        choice = engine.getDefaultOutputDeviceName();
    if (!usable(choice))
    {
        choice = {};
        for (const auto& name : outputs)
            if (usable(name) && containsAny(name, {"Kopfh", "Headphone", "Headset", "HyperX"}))
            {
                choice = name;
                break;
            }
    }
    if (choice.isEmpty())
        for (const auto& name : outputs)
            if (usable(name))
            {
                choice = name;
                break;
            }
    if (choice.isEmpty())
        return false;
    setMonitorDevice(choice);
    return engine.isMonitorRunning();  // listed is not enough: it must have opened
}

juce::String AppState::startMonitoring()
{
    if (!ensureMonitorDevice())
    {
        setMonitoring(false);
        return getMonitorDeviceName().isEmpty()
                   ? juce::String::fromUTF8("Kein Ausgabegerät zum Mithören gefunden. Schließe Kopfhörer an oder wähle sie unter \"Mikrofon & Geräte\".")
                   : juce::String::fromUTF8("Das Ausgabegerät zum Mithören lässt sich nicht öffnen: ") + getMonitorDeviceName();
    }
    if (!setMonitoring(true))
        return juce::String::fromUTF8("Das virtuelle Mikrofon kann nicht zum Mithören dienen. Wähle unter \"Mikrofon & Geräte\" deine Kopfhörer.");
    return {};
}

juce::String AppState::playPreview(PreviewSource source, bool loop)
{
    if (!ensureMonitorDevice())
        return juce::String::fromUTF8("Kein Ausgabegerät zum Abspielen gefunden. Schließe Kopfhörer an oder wähle sie unter \"Mithören\".");
    auto& preview = engine.previewPlayer();
    preview.setSource(source);
    preview.start(loop);
    return {};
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

    // First start: the desktop's default microphone, which heads the device list, unless it is
    // the cable's own output or a sink's monitor (the voice would loop or be the desktop's sound).
    auto input = getInputDeviceName();
    if (input.isEmpty())
        for (const auto& name : engine.getInputDeviceNames())
            if (!containsAny(name, {"CABLE Output", "VB-Audio", "Monitor of", "Monitor von"}))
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
// Default microphone and the virtual cable

void AppState::makeCableDefaultMicrophone(std::function<void(const juce::String&)> done)
{
    struct Outcome
    {
        juce::String previousId, previousName, message;
    };
    auto readId = desktop.defaultMicrophoneId;
    auto readName = desktop.defaultMicrophoneName;
    auto set = desktop.setDefaultMicrophoneByName;
    ++defaultMicrophoneOperations;
    inBackground<Outcome>(
        [readId, readName, set] {
            Outcome outcome{readId(), readName(), {}};
            outcome.message = set({"CABLE Output", "VB-Audio Virtual Cable", "Varanel Pro Microphone"});
            return outcome;
        },
        [this, done = std::move(done)](Outcome outcome) {
            --defaultMicrophoneOperations;
            // The microphone in use before is remembered, unless it is already the cable (a
            // second press keeps the real one) or could not be read (an empty name must not
            // wipe it).
            const auto& id = outcome.previousId;
            if (id.isNotEmpty() && !isVirtualMicrophone(outcome.previousName) && !isVirtualMicrophone(id)
                && !id.startsWith("varanel-cable"))
            {
                settings().setValue("prevDefaultMicId", id);
                settings().setValue("prevDefaultMicName", outcome.previousName);
            }
            defaultMicrophoneReadAt = -1.0e9;  // the label reads the new default at once
            refreshDefaultMicrophone();
            if (done)
                done(outcome.message);
        });
}

void AppState::refreshDefaultMicrophone()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (defaultMicrophonePending || now - defaultMicrophoneReadAt < 5000.0)
        return;
    defaultMicrophonePending = true;
    defaultMicrophoneReadAt = now;
    auto read = desktop.defaultMicrophoneName;
    inBackground<juce::String>([read] { return read(); }, [this](juce::String name) {
        defaultMicrophonePending = false;
        defaultMicrophone = name;
    });
}

void AppState::restorePreviousDefaultMicrophone(std::function<void(const juce::String&)> done)
{
    const auto id = settings().getValue("prevDefaultMicId");
    if (id.isEmpty())
    {
        if (done)
            done(juce::String::fromUTF8("Es wurde kein früheres Standardmikrofon gespeichert."));
        return;
    }
    auto set = desktop.setDefaultEndpoint;
    ++defaultMicrophoneOperations;
    inBackground<juce::String>([set, id] { return set(id); },
                               [this, id, done = std::move(done)](juce::String message) {
                                   --defaultMicrophoneOperations;
                                   // Only a restore that worked forgets the microphone: a failed
                                   // one can be repeated.
                                   if (message.isEmpty() && settings().getValue("prevDefaultMicId") == id)
                                       settings().removeValue("prevDefaultMicId");
                                   defaultMicrophoneReadAt = -1.0e9;
                                   refreshDefaultMicrophone();
                                   if (done)
                                       done(message);
                               });
}

void AppState::createCable(std::function<void(const juce::String&)> done)
{
    juce::Logger::writeToLog("Virtuelles Kabel wird angelegt.");
    inBackground<juce::String>(desktop.createCable, [this, done = std::move(done)](juce::String message) {
        if (message.isEmpty())
        {
            // The engine sends to the new cable at once.
            message = autoConnectCable();
            juce::Logger::writeToLog("Virtuelles Kabel angelegt.");
        }
        else
            juce::Logger::writeToLog("Virtuelles Kabel: " + message);
        notifyDevices();
        if (done)
            done(message);
    });
}

void AppState::removeCable(std::function<void(const juce::String&)> done)
{
    inBackground<juce::String>(desktop.removeCable, [this, done = std::move(done)](juce::String message) {
        if (message.isEmpty())
        {
            juce::Logger::writeToLog("Virtuelles Kabel entfernt.");
            if (AudioEngine::isCableName(getCableDeviceName()))
                engine.setCableDevice({});  // nothing to send to; the setting stays for a new cable
        }
        notifyDevices();
        if (done)
            done(message);
    });
}

// ---------------------------------------------------------------------------------------------
// Per-program switching

void AppState::saveRules(const std::vector<AppRule>& rules)
{
    settings().setValue("appRules", rulesText(rules));
    checkAppRules(nullptr);
    requestProcessScan();
}

void AppState::setAppAutoSwitch(bool on)
{
    settings().setValue("appAutoSwitch", on);
    checkAppRules(nullptr);
    requestProcessScan();
}

void AppState::checkAppRules()
{
    checkAppRules(nullptr);
}

void AppState::requestProcessScan()
{
    const auto rules = loadRules();
    const bool usable = isAppAutoSwitch()
                        && std::any_of(rules.begin(), rules.end(), [](const AppRule& r) {
                               return r.enabled && r.process.isNotEmpty() && r.preset.isNotEmpty();
                           });
    if (!usable)
    {
        // Nothing to look for: at most a sound to restore. The list of running programs is not
        // kept up to date meanwhile, so it is dropped, never used stale.
        runningProcesses.clear();
        checkAppRules(nullptr);
        return;
    }
    if (scanPending)
        return;
    scanPending = true;

    // The scan and, when a rule's program runs, the preset listing are read off the message
    // thread (a few hundred small files).
    struct Scan
    {
        juce::StringArray names;
        std::optional<std::vector<Preset>> presets;
    };
    auto lister = desktop.runningProcesses;
    const auto folder = paths.presetsFolder();
    inBackground<Scan>(
        [lister, folder, rules] {
            Scan scan;
            scan.names = lister();
            for (const auto& rule : rules)
                if (rule.enabled && scan.names.contains(programNameForm(rule.process)))
                {
                    scan.presets = vrn::listPresets(folder);
                    break;
                }
            return scan;
        },
        [this](Scan scan) {
            scanPending = false;
            runningProcesses = scan.names;
            checkAppRules(scan.presets ? &*scan.presets : nullptr);
        });
}

void AppState::scanProcessesForTests()
{
    runningProcesses = desktop.runningProcesses();
    checkAppRules(nullptr);
}

void AppState::checkAppRules(const std::vector<Preset>* given)
{
    // The preset listing is read at most once per check, and only when a rule's program runs.
    std::optional<std::vector<Preset>> read;
    auto listing = [&]() -> const std::vector<Preset>& {
        if (given != nullptr)
            return *given;
        if (!read)
            read = listPresets();
        return *read;
    };
    auto findPreset = [&](const juce::String& name) -> const Preset* {
        for (const auto& preset : listing())
            if (preset.name == name)
                return &preset;
        return nullptr;
    };

    const auto rules = loadRules();
    const int wanted = isAppAutoSwitch()
                           ? wantedRule(rules, runningProcesses, [&](const juce::String& name) { return findPreset(name) != nullptr; })
                           : -1;
    if (wanted >= 0)
    {
        const auto& rule = rules[static_cast<size_t>(wanted)];
        if (rule.process == activeProcess)
            return;  // a preset chosen by hand meanwhile stays
        const Preset* preset = findPreset(rule.preset);
        if (preset == nullptr)
            return;
        // The sound from before the first rule is kept through changes from rule to rule; after
        // a microphone switch (which forgot it) the new microphone's sound is the one to keep.
        if (!remembered)
            remembered = Remembered{params, presetName, modified};
        activeProcess = rule.process;
        applyPreset(*preset);
        juce::Logger::writeToLog("Programm-Profil aktiv: " + rule.process + " -> " + preset->name);
        return;
    }

    if (activeProcess.isNotEmpty() && remembered)
    {
        params = remembered->params;
        presetName = remembered->presetName;
        modified = remembered->modified;
        stateDirty = true;
        send();
        notifyState();
        juce::Logger::writeToLog("Programm-Profil beendet: " + activeProcess);
    }
    else if (activeProcess.isNotEmpty())
        notifyState();  // the status line changes
    activeProcess.clear();
    remembered.reset();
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
