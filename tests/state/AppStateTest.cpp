/*
 * Drives AppState end to end against a temporary folder and a real AudioEngine. The tests cover
 * first-start defaults, edits and the modified mark, saving presets, per-microphone profiles,
 * surviving a restart, keeping the cable and the monitor apart, and restoring a backup. Each test
 * builds its state through the fixture's start(), which constructs AppState and then applies the
 * startup devices, as at a program start. Snapshot gathers the sound and noise data that a restart
 * or a microphone switch must bring back, and its defaulted equality compares a whole state in one
 * step. Destroying a state writes its settings, which several tests use to act as a program exit.
 */
#include "tests/state/StateTestSupport.h"

#include "state/Documents.h"
#include "tests/support/MessageManagerEnvironment.h"

namespace vrn
{
namespace
{

// The environment is registered with googletest during static initialisation, before any test
// runs; the pointer exists only so the call has somewhere to go.
const auto* const environment = testing::AddGlobalTestEnvironment(new test::MessageManagerEnvironment);

// Counts each callback kind separately, so a test can check how many notifications a sequence of
// calls produced, e.g. that one setUiMode fires uiModeChanged exactly once.
struct CountingListener : AppState::Listener
{
    void stateChanged() override { ++state; }
    void devicesChanged() override { ++devices; }
    void uiModeChanged() override { ++uiMode; }
    int state = 0, devices = 0, uiMode = 0;
};

// Builds a valid calibration result on top of the standard parameters, with the given input gain,
// a fixed -70 dB noise floor and a 513-value noise profile. The profile repeats a five-step
// pattern scaled by noiseLevel: with noiseLevel 1.0, index 0 gives 0.001, index 4 gives 0.005 and
// index 5 starts again at 0.001, so calls with different levels give profiles that compare
// unequal.
CalibrationReport calibration(float gainDb, float noiseLevel)
{
    CalibrationReport report;
    report.valid = true;
    report.params = standardParams();
    report.params.input.gainDb = gainDb;
    report.params.input.channel = 2;
    report.params.comp.ratio = 3.3f;
    report.noiseFloorDb = -70.0f;
    report.inputGainDb = gainDb;
    for (int i = 0; i < 513; ++i)
        report.noiseProfile.push_back(noiseLevel * static_cast<float>(1 + i % 5) * 1e-3f);
    return report;
}

// Everything AppState remembers about the current sound and microphone.
struct Snapshot
{
    // Stored as a ParamMap so that two snapshots compare parameter by parameter.
    ParamMap params;
    juce::String preset;
    bool modified;
    float noiseFloor;
    std::vector<float> noiseProfile;
    double noiseRate;
    // Defaulted equality compares every field, including each noise profile value and the rate, so
    // a switch or restart must restore them exactly.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const AppState& state)
{
    return {toParamMap(state.getParams()), state.getPresetName(), state.isModified(), state.getNoiseFloor(),
            state.getNoiseProfile(), state.getNoiseRate()};
}

class AppStateTest : public testing::Test
{
protected:
    // Construction reads the stored settings, and applyStartupDevices runs afterwards, so device
    // names seen by the tests are what the startup step left.
    std::unique_ptr<AppState> start()
    {
        auto state = std::make_unique<AppState>(engine, paths);
        state->applyStartupDevices();
        return state;
    }
    test::TempFolder root;
    // Relies on root being declared first: members initialise in declaration order, so root.file()
    // is already valid here.
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
};

TEST_F(AppStateTest, FirstStartShowsNaturalStudioUnmodifiedWithTheFolders)
{
    auto state = start();
    EXPECT_EQ(state->getPresetName(), "Natural Studio");
    EXPECT_FALSE(state->isModified());
    EXPECT_EQ(toParamMap(state->getParams()), toParamMap(getFactoryPresets().front().params));
    EXPECT_TRUE(paths.presetsFolder().isDirectory());
    EXPECT_FALSE(state->isMonitoring());
    EXPECT_TRUE(state->isCableRouting());
    EXPECT_EQ(state->getMonitorVolume(), 0.8f);
    EXPECT_EQ(state->getRecordingsFolder(), paths.documentsFolder.getChildFile("Varanel Pro Aufnahmen"));
    state->setRecordingsFolder(root.file());
    EXPECT_EQ(state->getRecordingsFolder(), root.file());
    // A folder that does not exist is not kept; the getter falls back to the default child of the
    // documents folder.
    state->setRecordingsFolder(root / "gone");
    EXPECT_EQ(state->getRecordingsFolder(), paths.documentsFolder.getChildFile("Varanel Pro Aufnahmen"));
}

TEST_F(AppStateTest, EditsMarkModifiedPresetsKeepInputAndSmartControls)
{
    auto state = start();
    CountingListener listener;
    state->addListener(&listener);

    // The out-of-range threshold is clamped, so -500 ends up as -60, as the next check expects;
    // the whole edit produces a single stateChanged.
    state->editParams([](ChainParams& p) {
        p.input.gainDb = 6.0f;
        p.input.channel = 1;
        p.input.mute = true;
        p.comp.thresholdDb = -500.0f;  // clamped on the way in
    });
    EXPECT_TRUE(state->isModified());
    EXPECT_EQ(state->getParams().comp.thresholdDb, -60.0f);
    EXPECT_EQ(listener.state, 1);

    MacroPositions macros{60, 40, 70, 30, 80, 20, 90, 10};
    state->setMacros(macros);
    EXPECT_EQ(macroPositions(state->getParams()), macros);
    EXPECT_TRUE(state->isModified());  // still: smart controls never touch the mark

    Preset gaming;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Gaming Pro", gaming));
    // Applying a preset clears the modified mark and takes the preset's sound, but keeps the input
    // settings (gain 6, channel 1, mute) and the macro positions. The listener reaches 3: one for
    // the edit, one for setMacros and one for the preset.
    state->applyPreset(gaming);
    EXPECT_FALSE(state->isModified());
    EXPECT_EQ(state->getPresetName(), "Gaming Pro");
    EXPECT_EQ(state->getParams().input.gainDb, 6.0f);
    EXPECT_EQ(state->getParams().input.channel, 1);
    EXPECT_TRUE(state->getParams().input.mute);
    EXPECT_EQ(macroPositions(state->getParams()), macros);
    EXPECT_EQ(state->getParams().highPass.freq, 120.0f);
    EXPECT_EQ(listener.state, 3);

    // The engine gets the record with the smart controls applied, the base keeps the positions.
    EXPECT_EQ(toParamMap(state->effectiveParams()), toParamMap(applyMacros(state->getParams(), macros)));
    // The inequality shows that the chosen positions actually change the record the engine
    // receives.
    EXPECT_NE(toParamMap(state->effectiveParams()), toParamMap(state->getParams()));

    state->setMacros({50, 50, 50, 50, 50, 50, 50, 50});
    state->setUiMode(2);
    state->setCableRouting(false);
    EXPECT_EQ(listener.uiMode, 1);
    // Only at least one devicesChanged is required after the routing change, not an exact count.
    EXPECT_GE(listener.devices, 1);
    state->removeListener(&listener);
}

TEST_F(AppStateTest, SavingPresetsTrimsNamesAndProtectsFactoryNames)
{
    auto state = start();
    state->editParams([](ChainParams& p) { p.output.gainDb = 4.0f; });
    // Empty and whitespace-only names are refused with the same message, and the failed saves
    // leave the modified mark set.
    EXPECT_EQ(state->savePreset("", ""), "Bitte einen Namen eingeben.");
    EXPECT_EQ(state->savePreset("   ", ""), "Bitte einen Namen eingeben.");
    // Factory names are matched regardless of case: "natural studio" collides with "Natural
    // Studio".
    EXPECT_EQ(state->savePreset("natural studio", ""),
              juce::String::fromUTF8("Werkspresets können nicht überschrieben werden – bitte einen anderen Namen wählen."));
    EXPECT_TRUE(state->isModified());

    // Surrounding spaces are trimmed before the name is used for the file, and an empty return
    // value means success.
    ASSERT_EQ(state->savePreset("  Mein Preset  ", "Beschreibung"), "");
    EXPECT_EQ(state->getPresetName(), "Mein Preset");
    EXPECT_FALSE(state->isModified());
    Preset saved;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Mein Preset", saved));
    EXPECT_EQ(saved.file, paths.presetsFolder().getChildFile("Mein Preset.vrnpreset"));
    EXPECT_EQ(saved.params.output.gainDb, 4.0f);

    // A second save under the same file name replaces the file.
    state->editParams([](ChainParams& p) { p.output.gainDb = 5.0f; });
    ASSERT_EQ(state->savePreset("Mein Preset", ""), "");
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Mein Preset", saved));
    EXPECT_EQ(saved.params.output.gainDb, 5.0f);
    // 13 entries means the second save replaced the file instead of adding another entry.
    EXPECT_EQ(state->listPresets().size(), 13u);

    // Saving into a Presets "folder" that is a file fails with the path.
    paths.presetsFolder().deleteRecursively();
    paths.presetsFolder().replaceWithText("in the way");
    // The error message carries the full path of the file that could not be written.
    EXPECT_EQ(state->savePreset("Neu", ""),
              "Speichern fehlgeschlagen: " + paths.presetsFolder().getChildFile("Neu.vrnpreset").getFullPathName());
}

TEST_F(AppStateTest, EverythingSurvivesARestart)
{
    // Filled inside the inner scope, whose state is destroyed at the closing brace; that writes
    // the settings that the second start reads.
    Snapshot before;
    {
        auto state = start();
        state->setInputDevice("Mic A");
        state->applyCalibration(calibration(6.0f, 1.0f));
        state->editParams([](ChainParams& p) { p.eq.band[5].gainDb = -3.5f; });
        state->setMacros({55, 50, 50, 50, 50, 45, 50, 50});
        state->setCableDevice("Cable X");
        state->setMonitorDevice("Phones Y");
        state->setCableRouting(false);
        state->setMonitorProcessed(false);
        state->setMonitorVolume(0.5f);
        state->setAudioSettings(96000.0, 128);
        state->setDeviceType("ALSA");
        state->setUiMode(2);
        state->setMonitoring(true);
        before = snapshot(*state);
    }
    auto state = start();
    EXPECT_EQ(snapshot(*state), before);
    // The preset name set by calibration and the modified mark from the later edit both survive
    // the restart.
    EXPECT_EQ(state->getPresetName(), "Kalibriert");
    EXPECT_TRUE(state->isModified());
    EXPECT_EQ(state->getInputDeviceName(), "Mic A");   // not present here: kept for later starts
    EXPECT_EQ(state->getCableDeviceName(), "Cable X");
    EXPECT_EQ(state->getMonitorDeviceName(), "Phones Y");
    EXPECT_FALSE(state->isCableRouting());
    EXPECT_FALSE(state->isMonitorProcessed());
    EXPECT_EQ(state->getMonitorVolume(), 0.5f);
    // The audio settings are checked in the settings store directly, by key.
    EXPECT_EQ(state->settings().getDoubleValue("sampleRate"), 96000.0);
    EXPECT_EQ(state->settings().getIntValue("bufferSize"), 128);
    EXPECT_EQ(state->settings().getValue("deviceType"), "ALSA");
    EXPECT_EQ(state->getUiMode(), 2);
    EXPECT_FALSE(state->isMonitoring());  // monitoring is always off after a start
}

TEST_F(AppStateTest, SwitchingMicrophonesRestoresEachOneExactly)
{
    auto state = start();
    state->setInputDevice("Mic A");
    // The helper's floor is -70 dB, so at 9 dB gain the check below expects -70 + 9 = -61 dB.
    state->applyCalibration(calibration(9.0f, 1.0f));
    state->editParams([](ChainParams& p) { p.comp.ratio = 5.5f; });
    const auto a = snapshot(*state);
    EXPECT_EQ(a.noiseFloor, -61.0f);  // the floor as it will be after the gain

    // A microphone never used before keeps the sound at 0 dB input gain, without noise data.
    state->setInputDevice(juce::String::fromUTF8("Mic B – neu"));
    EXPECT_EQ(state->getParams().input.gainDb, 0.0f);
    // Only the input gain and the noise data are reset; the sound edits and the preset name carry
    // over from the previous microphone.
    EXPECT_EQ(state->getParams().comp.ratio, 5.5f);
    EXPECT_EQ(state->getPresetName(), "Kalibriert");
    EXPECT_EQ(state->getNoiseFloor(), 0.0f);
    EXPECT_TRUE(state->getNoiseProfile().empty());
    Preset warm;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "warm-voice", warm));
    state->applyPreset(warm);
    state->applyCalibration(calibration(3.0f, 0.5f));
    state->editParams([](ChainParams& p) { p.output.gainDb = -2.0f; });
    const auto b = snapshot(*state);

    // Switching back and forth twice checks that each microphone's profile is stored at every
    // switch and restored unchanged, not only the first time.
    state->setInputDevice("Mic A");
    EXPECT_EQ(snapshot(*state), a);
    state->setInputDevice(juce::String::fromUTF8("Mic B – neu"));
    EXPECT_EQ(snapshot(*state), b);
    state->setInputDevice("Mic A");
    EXPECT_EQ(snapshot(*state), a);
}

TEST_F(AppStateTest, TheCableIsNeverMonitoredFromEitherSide)
{
    auto state = start();
    state->setMonitorDevice("Same");
    // setMonitoring reports whether monitoring was turned on; it is refused whenever the monitor
    // and the cable name the same device.
    EXPECT_TRUE(state->setMonitoring(true));
    EXPECT_TRUE(state->isMonitoring());
    state->setCableDevice("Same");  // the monitored device becomes the cable
    EXPECT_FALSE(state->isMonitoring());
    EXPECT_FALSE(state->setMonitoring(true));
    EXPECT_FALSE(state->isMonitoring());

    // A different cable name makes monitoring possible again.
    state->setCableDevice("Cable");
    EXPECT_TRUE(state->setMonitoring(true));
    state->setMonitorDevice("Cable");  // the cable chosen as the monitor
    EXPECT_FALSE(state->isMonitoring());
    EXPECT_FALSE(state->setMonitoring(true));
}

TEST_F(AppStateTest, WithoutAnyDeviceTheCableAndMonitorCannotBeFound)
{
    auto state = start();
    // The expected results below depend on there being no output devices, so the test skips on any
    // machine that has one.
    if (!engine.getOutputDeviceNames().isEmpty())
        GTEST_SKIP() << "this machine has output devices";
    // With no outputs at all, auto-connect returns its not-found message and ensureMonitorDevice
    // reports failure.
    EXPECT_EQ(state->autoConnectCable(), "Kein VB-CABLE gefunden. Bitte zuerst installieren und den PC neu starten.");
    EXPECT_FALSE(state->ensureMonitorDevice());
}

TEST_F(AppStateTest, EachTickWritesTheStateAndTheCurrentMicrophonesProfileTogether)
{
    auto state = start();
    state->setInputDevice("Mic A");
    state->editParams([](ChainParams& p) { p.comp.ratio = 6.5f; });
    // The tick puts the sound state and the current microphone's profile into the settings store;
    // saveIfNeeded then writes them to disk so the file can be read back.
    state->timerTickForTests();
    ASSERT_TRUE(state->settings().saveIfNeeded());

    const auto onDisk = test::readSettingsFile(paths);
    SoundState document;
    ASSERT_TRUE(readStateDocument(onDisk.getValue("state"), document));
    MicProfile profile;
    ASSERT_TRUE(readProfile(onDisk.getValue(profileKey("Mic A")), profile));
    EXPECT_EQ(document.params.comp.ratio, 6.5f);
    // The profile must hold the same parameters and modified mark as the state document written by
    // the same tick.
    EXPECT_EQ(toParamMap(profile.sound.params), toParamMap(document.params));
    EXPECT_EQ(profile.sound.modified, document.modified);
    EXPECT_EQ(profile.mic, "Mic A");
}

TEST_F(AppStateTest, BadOrForeignStoredStateLeavesTheDefaults)
{
    {
        // Writes the settings file directly, before any AppState exists, so the first start reads
        // these values.
        auto settings = test::readSettingsFile(paths);
        // A non-numeric comp.ratio rejects the whole state document, not just that key: the preset
        // name stored with it is not taken either.
        settings.setValue("state", "{\"params\": {\"comp.ratio\": \"x\"}, \"preset\": \"Kaputt\"}");
        settings.setValue("inputDevice", "Mic A");
        // The remembered microphone's profile is not JSON and an unknown key is present; neither
        // may disturb the start.
        settings.setValue(profileKey("Mic A"), "not json");
        settings.setValue("unknownKey", "whatever");
        ASSERT_TRUE(settings.save());
    }
    auto state = start();
    EXPECT_EQ(state->getPresetName(), "Natural Studio");
    EXPECT_EQ(toParamMap(state->getParams()), toParamMap(getFactoryPresets().front().params));

    // A document whose "params" lacks keys gives those keys their defaults.
    state.reset();
    {
        auto settings = test::readSettingsFile(paths);
        settings.setValue("state", R"({"params": {"comp.ratio": 7}, "preset": "Alt", "modified": false})");
        settings.removeValue(profileKey("Mic A"));
        // With the input device emptied and its profile removed, only the state document decides
        // the sound.
        settings.setValue("inputDevice", "");
        ASSERT_TRUE(settings.save());
    }
    state = start();
    // Missing keys fall back to the standard parameters, unlike the rejected document above, which
    // left the first factory preset.
    ChainParams expected = standardParams();
    expected.comp.ratio = 7.0f;
    EXPECT_EQ(toParamMap(state->getParams()), toParamMap(expected));
    EXPECT_EQ(state->getPresetName(), "Alt");
}

TEST_F(AppStateTest, ARestoredBackupWinsOverTheRunningStateAtExit)
{
    // The backup: made on "another computer" with Mic R, its own sound and noise data.
    test::TempFolder otherRoot;
    const auto backupFile = otherRoot / "backup.json";
    Snapshot restoredSound;
    {
        AudioEngine otherEngine;
        AppState other(otherEngine, AppPaths::under(otherRoot.file()));
        other.applyStartupDevices();
        other.setInputDevice("Mic R");
        other.applyCalibration(calibration(4.0f, 2.0f));
        Preset radio;
        ASSERT_TRUE(findPreset(other.getPaths().presetsFolder(), "radio-host", radio));
        other.applyPreset(radio);
        other.editParams([](ChainParams& p) { p.limiter.ceilingDb = -2.0f; });
        restoredSound = snapshot(other);
        // createBackup returns an empty string on success.
        ASSERT_EQ(other.createBackup(backupFile), "");
    }

    {
        auto state = start();
        state->setInputDevice("Mic Here");
        state->editParams([](ChainParams& p) { p.comp.ratio = 9.0f; });
        // The tick stores the running sound for "Mic Here" before the restore, so the exit write
        // must not bring that sound back.
        state->timerTickForTests();
        // The restore replaces the running sound, the noise data and the input device with those
        // from the backup.
        ASSERT_EQ(state->restoreBackup(backupFile), "");
        EXPECT_EQ(snapshot(*state), restoredSound);
        EXPECT_EQ(state->getInputDeviceName(), "Mic R");
    }  // the program ends and writes its state

    // Reading the file after the scope shows the exit write kept the restored sound, both as the
    // state and under the restored microphone's profile key.
    const auto onDisk = test::readSettingsFile(paths);
    SoundState document;
    ASSERT_TRUE(readStateDocument(onDisk.getValue("state"), document));
    EXPECT_EQ(toParamMap(document.params), restoredSound.params);
    EXPECT_EQ(document.presetName, restoredSound.preset);
    MicProfile profile;
    ASSERT_TRUE(readProfile(onDisk.getValue(profileKey("Mic R")), profile));
    EXPECT_EQ(toParamMap(profile.sound.params), restoredSound.params);
    EXPECT_EQ(profile.noiseProfile, restoredSound.noiseProfile);
    EXPECT_EQ(profile.noiseFloor, restoredSound.noiseFloor);

    // And the next start shows it.
    auto state = start();
    EXPECT_EQ(snapshot(*state), restoredSound);
}

TEST_F(AppStateTest, AFailedRestoreIsReportedAndTheRunningStateStays)
{
    test::TempFolder otherRoot;
    const auto backupFile = otherRoot / "backup.json";
    // A backup that names its format and carries only a state document, so the failure below comes
    // from writing the settings.
    backupFile.replaceWithText(R"({"format": "VaranelPro-Backup", "settings": {"state": "{\"preset\": \"B\"}"}})");
    auto state = start();
    state->editParams([](ChainParams& p) { p.comp.ratio = 9.0f; });
    const auto before = snapshot(*state);
    // Saved first, then the settings file is replaced by a folder so that the restore's write
    // fails.
    ASSERT_TRUE(state->settings().save());
    paths.settingsFile().deleteFile();
    paths.settingsFile().createDirectory();
    EXPECT_EQ(state->restoreBackup(backupFile), "Wiederherstellung fehlgeschlagen.");
    // After the failed restore the running state is exactly as before.
    EXPECT_EQ(snapshot(*state), before);
    // The folder is removed while the state still exists, so its write at destruction does not run
    // into it.
    paths.settingsFile().deleteRecursively();
}

}  // namespace
}  // namespace vrn
