#pragma once

// The single owner of everything the user can change and everything that survives a restart:
// the chain parameters with their preset name and "modified" mark, the per-microphone
// profiles and the settings file. Every change goes through here to the engine and is told to
// the listeners (the pages). Message thread only.

#include "dsp/CalibrationReport.h"
#include "dsp/SmartControls.h"
#include "engine/AudioEngine.h"
#include "state/AppPaths.h"
#include "state/AppRules.h"
#include "state/Presets.h"
#include "state/ShareCode.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vrn
{

class AppState : private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stateChanged() = 0;
        virtual void devicesChanged() {}
        virtual void uiModeChanged() {}
    };

    explicit AppState(AudioEngine& engine, const AppPaths& paths = AppPaths::standard());
    ~AppState() override;

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    // Parameters.
    const ChainParams& getParams() const { return params; }
    ChainParams effectiveParams() const;
    const juce::String& getPresetName() const { return presetName; }
    bool isModified() const { return modified; }
    void editParams(const std::function<void(ChainParams&)>& change);
    void setMacros(const MacroPositions& positions);
    void applyPreset(const Preset& preset);
    void applyParams(const ChainParams& newParams, const juce::String& name);
    void pushParams();

    // Presets, share codes, calibration, backups.
    std::vector<Preset> listPresets() const { return vrn::listPresets(paths.presetsFolder()); }
    juce::String savePreset(const juce::String& name, const juce::String& description);
    juce::String exportPreset(const Preset& preset, const juce::File& target) const { return vrn::exportPreset(preset, target); }
    juce::String importPreset(const juce::File& source)
    {
        ++presetsVersion;
        return vrn::importPreset(paths.presetsFolder(), source);
    }
    bool deletePreset(const Preset& preset)
    {
        ++presetsVersion;
        return vrn::deletePreset(preset);
    }
    ShareImport importShareCode(const juce::String& text)
    {
        ++presetsVersion;
        return vrn::importShareCode(text, paths.presetsFolder());
    }
    // Counts the changes this program made to the preset folder, so that a page keeps its
    // listing until the folder may have changed instead of reading it on every notification.
    int getPresetsVersion() const { return presetsVersion; }
    void applyCalibration(const CalibrationReport& report);
    juce::String createBackup(const juce::File& target);
    // After a successful restore the restored state and microphone profile become the running
    // state, so that nothing written at exit replaces them.
    juce::String restoreBackup(const juce::File& source, bool takeServerUrl = false);

    // The current microphone's noise data.
    float getNoiseFloor() const { return noiseFloor; }
    const std::vector<float>& getNoiseProfile() const { return noiseProfile; }
    double getNoiseRate() const { return noiseRate; }

    // Devices (each writes its key, then acts on the engine).
    void setDeviceType(const juce::String& name);
    void setAudioSettings(double sampleRate, int bufferSize);
    void setInputDevice(const juce::String& name);
    juce::String setCableDevice(const juce::String& name);
    void setMonitorDevice(const juce::String& name);
    void setCableRouting(bool on);
    bool setMonitoring(bool on);  // false when refused (the monitor device is the cable)
    void setMonitorProcessed(bool processed);
    void setMonitorVolume(float gain);
    juce::String autoConnectCable();
    bool ensureMonitorDevice();
    // Monitoring on, on a device that is there (when none is set or it is gone: the desktop's
    // default output, else headphones by name, else the first output that is not the cable):
    // the empty text, or why it stays off.
    juce::String startMonitoring();
    void applyStartupDevices();
    // Plays the preview's take on the monitoring output, which is opened first (chosen as for
    // monitoring when none is set); the empty text, or why nothing plays. Never on the cable.
    juce::String playPreview(PreviewSource source, bool loop);

    // The desktop's default microphone: the cable made the default, and the one before it put
    // back. Both run on the worker thread; done receives the message ("" on success) on the
    // message thread, unless this state has gone.
    void makeCableDefaultMicrophone(std::function<void(const juce::String&)> done);
    void restorePreviousDefaultMicrophone(std::function<void(const juce::String&)> done);
    // The default microphone's name as last read (empty before the first reading or when the
    // desktop names none); refreshDefaultMicrophone asks for a new reading on the worker thread,
    // at most every five seconds (and at once after the two operations above).
    const juce::String& getDefaultMicrophoneName() const { return defaultMicrophone; }
    void refreshDefaultMicrophone();
    // One of the two operations above runs.
    bool isChangingDefaultMicrophone() const { return defaultMicrophoneOperations > 0; }

    // The virtual cable made (and removed) by the program, on the worker thread; once made, the
    // engine sends to it at once. done as above.
    void createCable(std::function<void(const juce::String&)> done);
    void removeCable(std::function<void(const juce::String&)> done);
    bool isWorking() const { return pendingJobs > 0; }

    // Runs work on the state's worker thread (one job after the other) and hands its result to
    // then on the message thread, unless this state has gone by then.
    template <typename Result>
    void inBackground(std::function<Result()> work, std::function<void(Result)> then)
    {
        ++pendingJobs;
        worker->addJob([work = std::move(work), then = std::move(then), self = juce::WeakReference<AppState>(this)]() mutable {
            auto result = work();
            juce::MessageManager::callAsync([self, then = std::move(then), result = std::move(result)]() mutable {
                if (self == nullptr)
                    return;
                --self->pendingJobs;
                then(std::move(result));
            });
        });
    }

    // Per-program switching: while a program of a rule runs, that rule's preset is in use, and
    // the sound from before returns when none runs. The running programs are read on the worker
    // thread every three seconds.
    std::vector<AppRule> loadRules() const { return parseRules(settings().getValue("appRules")); }
    void saveRules(const std::vector<AppRule>& rules);
    bool isAppAutoSwitch() const { return settings().getBoolValue("appAutoSwitch", false); }
    void setAppAutoSwitch(bool on);
    void checkAppRules();
    const juce::String& getActiveProcess() const { return activeProcess; }
    const juce::StringArray& getRunningProcesses() const { return runningProcesses; }

    // What the state asks of the desktop; the tests put stand-ins in.
    struct Desktop
    {
        std::function<juce::String()> defaultMicrophoneId, defaultMicrophoneName;  // the worker asks these
        std::function<juce::String(const juce::String&)> setDefaultEndpoint;
        std::function<juce::String(const juce::StringArray&)> setDefaultMicrophoneByName;
        std::function<juce::StringArray()> runningProcesses;
        std::function<juce::String()> createCable, removeCable;
    };
    Desktop& desktopForTests() { return desktop; }
    // One process scan and check now, on this thread.
    void scanProcessesForTests();

    juce::String getInputDeviceName() const { return settings().getValue("inputDevice"); }
    juce::String getCableDeviceName() const { return settings().getValue("cableDevice"); }
    juce::String getMonitorDeviceName() const { return settings().getValue("monitorDevice"); }
    bool isCableRouting() const { return settings().getBoolValue("cableRouting", true); }
    bool isMonitoring() const { return monitoring; }
    bool isMonitorProcessed() const { return settings().getBoolValue("monitorProcessed", true); }
    float getMonitorVolume() const { return static_cast<float>(settings().getDoubleValue("monitorVolume", 0.8)); }

    // Plain one-key settings.
    int getUiMode() const { return settings().getIntValue("uiMode", 0); }
    void setUiMode(int mode);
    juce::String getTheme() const { return settings().getValue("theme", "light"); }
    void setTheme(const juce::String& theme) { settings().setValue("theme", theme); }
    juce::String getAccentColour() const { return settings().getValue("accentColour"); }
    void setAccentColour(const juce::String& colour) { settings().setValue("accentColour", colour); }
    juce::String getLanguage() const { return settings().getValue("language"); }
    void setLanguage(const juce::String& code) { settings().setValue("language", code); }
    juce::File getRecordingsFolder() const;
    void setRecordingsFolder(const juce::File& folder) { settings().setValue("recordingsFolder", folder.getFullPathName()); }

    // Set when the settings file was damaged at start and has been moved aside: the German
    // notice that names the saved copy, for the window to show. Empty otherwise.
    const juce::String& settingsRecoveryMessage() const { return settingsNotice; }

    juce::PropertiesFile& settings() const { return *properties.getUserSettings(); }
    const AppPaths& getPaths() const { return paths; }
    AudioEngine& getEngine() const { return engine; }

    // Writes the state document, the microphone's profile and the settings file now (the display
    // went away and the process ends without the usual shutdown).
    void saveNow();

    void timerTickForTests() { timerCallback(); }

    JUCE_DECLARE_WEAK_REFERENCEABLE(AppState)

private:
    void timerCallback() override;
    void send();
    void notifyState() { listeners.call([](Listener& l) { l.stateChanged(); }); }
    void notifyDevices() { listeners.call([](Listener& l) { l.devicesChanged(); }); }
    // Writes the state document and the current microphone's profile together, so that a crash
    // can never bring back an older profile over newer edits.
    void writeState();
    void saveProfile(const juce::String& deviceName);
    bool loadProfile(const juce::String& deviceName);
    void reloadFromSettings();
    // Per-program switching: the check with a given preset listing (read when null).
    void checkAppRules(const std::vector<Preset>* listing);
    void requestProcessScan();
    // A microphone's own sound came in (a switch, a restore): the sound remembered by an
    // active rule belonged to the microphone before and must not come back on this one.
    void forgetRememberedSound() { remembered.reset(); }


    AudioEngine& engine;
    AppPaths paths;
    mutable juce::ApplicationProperties properties;
    juce::ListenerList<Listener> listeners;

    ChainParams params;
    juce::String presetName;
    bool modified = false;
    bool stateDirty = false;
    bool monitoring = false;
    float noiseFloor = 0.0f;
    std::vector<float> noiseProfile;
    double noiseRate = 0.0;
    int ticks = 0;
    int presetsVersion = 0;
    bool settingsPending = false;
    juce::String settingsNotice;

    Desktop desktop;
    std::unique_ptr<juce::ThreadPool> worker;
    juce::String defaultMicrophone;
    double defaultMicrophoneReadAt = -1.0e9;
    bool defaultMicrophonePending = false;
    int defaultMicrophoneOperations = 0;
    int pendingJobs = 0;

    struct Remembered
    {
        ChainParams params;
        juce::String presetName;
        bool modified = false;
    };
    juce::String activeProcess;
    std::optional<Remembered> remembered;
    juce::StringArray runningProcesses;
    bool scanPending = false;
};

}  // namespace vrn
