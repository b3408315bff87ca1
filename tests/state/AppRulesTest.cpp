// Per-program switching and the default microphone in the state, with the desktop replaced by
// stand-ins: a list of running programs the test chooses, a default microphone the test sets.

#include "tests/state/StateTestSupport.h"

#include "state/Documents.h"
#include "tests/support/LiveStack.h"

namespace vrn
{
namespace
{

class AppRulesTest : public testing::Test
{
protected:
    AppRulesTest()
    {
        state = std::make_unique<AppState>(engine, paths);
        state->desktopForTests().runningProcesses = [this] { return running; };
        EXPECT_EQ(state->savePreset("Mein Stream", "eigenes"), "");
    }

    // What the timer's scan does, on this thread.
    void programsRun(juce::StringArray names)
    {
        running = std::move(names);
        state->scanProcessesForTests();
    }

    void rules(std::vector<AppRule> list, bool on = true)
    {
        state->setAppAutoSwitch(on);
        state->saveRules(list);
    }

    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    std::unique_ptr<AppState> state;
    juce::StringArray running;
};

TEST(AppRules, StoredAsOneLineJsonAndReadForgivingly)
{
    const std::vector<AppRule> rules{{true, "discord.exe", "Gaming Pro"}, {false, "obs", "Mein \"Stream\""}};
    const auto text = rulesText(rules);
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_EQ(parseRules(text), rules);

    struct Case
    {
        const char* json;
        std::vector<AppRule> expected;
    };
    const Case cases[] = {
        {R"([{"process": "obs"}])", {{true, "obs", ""}}},  // missing enabled is true, missing preset empty
        {R"([{"enabled": false, "preset": "X"}])", {{false, "", "X"}}},
        {R"({"enabled": true})", {}},  // not an array
        {"kaputt", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRules(c.json), c.expected) << c.json;
}

TEST(AppRules, TheFirstUsableRuleWhoseProgramRunsIsWanted)
{
    const std::vector<AppRule> rules{
        {false, "discord.exe", "Gaming Pro"},  // switched off
        {true, "", "Gaming Pro"},              // no program
        {true, "steam", ""},                   // no preset
        {true, "OBS64.EXE", "Gone"},           // its preset was deleted: skipped, not blocking
        {true, "Discord.EXE", "Radio Host"},
        {true, "obs64.exe", "Voiceover"},
        {true, juce::String::fromUTF8("ÄRGER.EXE"), "Voiceover"},
    };
    const auto exists = [](const juce::String& name) { return name != "Gone"; };
    struct Case
    {
        juce::StringArray running;
        int wanted;
    };
    const Case cases[] = {
        {{}, -1},
        {{"steam"}, -1},
        {{"discord.exe"}, 4},               // any case in the rule matches the lower-case name
        {{"discord.exe", "obs64.exe"}, 4},  // the rule listed first wins
        {{"obs64.exe"}, 5},                 // the deleted preset's rule does not hide the next one
        {{"discord"}, -1},                  // a native "discord" is not "discord.exe"
        {{juce::String::fromUTF8("Ärger.exe")}, 6},  // only ASCII letters are lowered, on both sides
    };
    for (const auto& c : cases)
        EXPECT_EQ(wantedRule(rules, c.running, exists), c.wanted) << c.running.joinIntoString(",");
}

TEST_F(AppRulesTest, ARuleSwitchesWhileItsProgramRunsAndTheSoundBeforeComesBack)
{
    state->editParams([](ChainParams& p) {
        p.comp.ratio = 7.0f;
        p.input.gainDb = 5.0f;
        p.input.mute = true;
    });
    state->setMacros({60, 50, 50, 50, 50, 50, 50, 50});
    const auto before = toParamMap(state->getParams());
    const auto beforeName = state->getPresetName();
    rules({{true, "discord.exe", "Gaming Pro"}, {true, "obs64.exe", "Mein Stream"}});

    test::LogCapture log;
    programsRun({"discord.exe", "obs64.exe"});
    EXPECT_EQ(state->getActiveProcess(), "discord.exe");
    EXPECT_EQ(state->getPresetName(), "Gaming Pro");
    EXPECT_EQ(state->getParams().input.gainDb, 5.0f);  // presets keep the input and the smart controls
    EXPECT_EQ(state->getParams().macros.warmth, 60.0f);
    EXPECT_TRUE(log.lines.contains("Programm-Profil aktiv: discord.exe -> Gaming Pro"));

    // An edit during the rule is dropped at the end; the other rule takes over first.
    state->editParams([](ChainParams& p) { p.comp.ratio = 2.0f; });
    programsRun({"obs64.exe"});
    EXPECT_EQ(state->getPresetName(), "Mein Stream");
    programsRun({});
    EXPECT_EQ(state->getActiveProcess(), "");
    EXPECT_EQ(toParamMap(state->getParams()), before);
    EXPECT_EQ(state->getPresetName(), beforeName);
    EXPECT_TRUE(state->isModified());
    EXPECT_TRUE(log.lines.contains("Programm-Profil beendet: obs64.exe"));
}

TEST_F(AppRulesTest, APresetChosenByHandStaysWhileTheRuleRunsAndSwitchingOffRestoresAtOnce)
{
    const auto before = state->getPresetName();
    rules({{true, "discord.exe", "Gaming Pro"}});
    programsRun({"discord.exe"});
    Preset radio;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Radio Host", radio));
    state->applyPreset(radio);
    programsRun({"discord.exe"});
    EXPECT_EQ(state->getPresetName(), "Radio Host");

    state->setAppAutoSwitch(false);  // no scan needed: the sound is back at once
    EXPECT_EQ(state->getActiveProcess(), "");
    EXPECT_EQ(state->getPresetName(), before);
}

TEST_F(AppRulesTest, ARuleWhosePresetWasDeletedNeverAppliesNorBlocksTheRest)
{
    EXPECT_EQ(state->savePreset("Bald weg", ""), "");
    rules({{true, "obs64.exe", "Bald weg"}, {true, "discord.exe", "Gaming Pro"}});
    Preset doomed;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Bald weg", doomed));
    ASSERT_TRUE(state->deletePreset(doomed));
    Preset natural;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Natural Studio", natural));
    state->applyPreset(natural);

    programsRun({"obs64.exe"});
    EXPECT_EQ(state->getActiveProcess(), "");
    EXPECT_EQ(state->getPresetName(), "Natural Studio");
    programsRun({"obs64.exe", "discord.exe"});
    EXPECT_EQ(state->getActiveProcess(), "discord.exe");
    programsRun({"obs64.exe"});
    EXPECT_EQ(state->getActiveProcess(), "");
    EXPECT_EQ(state->getPresetName(), "Natural Studio");
}

TEST_F(AppRulesTest, AMicrophoneSwitchedDuringARuleNeverGetsTheOldMicrophonesSound)
{
    // Microphone A at +18 dB; the rule starts; the user picks microphone B (never used: 0 dB).
    state->setInputDevice("Mikrofon A");
    state->editParams([](ChainParams& p) { p.input.gainDb = 18.0f; });
    rules({{true, "discord.exe", "Gaming Pro"}});
    programsRun({"discord.exe"});
    ASSERT_EQ(state->getActiveProcess(), "discord.exe");

    state->setInputDevice("Mikrofon B");
    EXPECT_EQ(state->getParams().input.gainDb, 0.0f);
    const auto onB = toParamMap(state->getParams());

    // The program ends: B keeps its own sound, A's +18 dB never lands on it.
    programsRun({});
    EXPECT_EQ(state->getActiveProcess(), "");
    EXPECT_EQ(toParamMap(state->getParams()), onB);
    EXPECT_EQ(state->getParams().input.gainDb, 0.0f);

    // A kept its own sound from before the rule, not the rule's preset.
    state->setInputDevice("Mikrofon A");
    EXPECT_EQ(state->getParams().input.gainDb, 18.0f);
    EXPECT_EQ(state->getPresetName(), "Mein Stream");
}

TEST_F(AppRulesTest, ARuleAfterAMicrophoneSwitchBringsTheNewMicrophonesSoundBack)
{
    rules({{true, "discord.exe", "Gaming Pro"}, {true, "obs64.exe", "Radio Host"}});
    programsRun({"discord.exe"});
    state->setInputDevice("Mikrofon B");
    state->editParams([](ChainParams& p) { p.comp.ratio = 6.0f; });
    const auto onB = toParamMap(state->getParams());
    programsRun({"obs64.exe"});  // another rule takes over: B's sound is the one to come back
    EXPECT_EQ(state->getPresetName(), "Radio Host");
    programsRun({});
    EXPECT_EQ(toParamMap(state->getParams()), onB);
}

// ---------------------------------------------------------------------------------------------
// Default microphone

class DefaultMicrophoneTest : public testing::Test
{
protected:
    DefaultMicrophoneTest()
    {
        auto& desktop = state.desktopForTests();
        desktop.defaultMicrophoneId = [this] { return currentId; };
        desktop.defaultMicrophoneName = [this] { return currentName; };
        desktop.setDefaultMicrophoneByName = [this](const juce::StringArray& patterns) {
            lastPatterns = patterns;
            currentId = "cable-output";
            currentName = "CABLE Output";
            return juce::String();
        };
        desktop.setDefaultEndpoint = [this](const juce::String& id) {
            if (failSetting)
                return juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden.");
            currentId = id;
            return juce::String();
        };
    }

    // Runs an operation and waits for its answer on the message thread.
    juce::String run(void (AppState::*operation)(std::function<void(const juce::String&)>))
    {
        std::optional<juce::String> answer;
        (state.*operation)([&](const juce::String& message) { answer = message; });
        for (int i = 0; i < 500 && !answer; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or("(none)");
    }

    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};
    juce::String currentId = "alsa_input.usb-mic", currentName = "USB Mikrofon";
    juce::StringArray lastPatterns;
    bool failSetting = false;
};

TEST_F(DefaultMicrophoneTest, TheCableBecomesTheDefaultAndTheRealMicrophoneComesBack)
{
    EXPECT_EQ(run(&AppState::makeCableDefaultMicrophone), "");
    EXPECT_EQ(lastPatterns, juce::StringArray({"CABLE Output", "VB-Audio Virtual Cable", "Varanel Pro Microphone"}));
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "alsa_input.usb-mic");
    EXPECT_EQ(state.settings().getValue("prevDefaultMicName"), "USB Mikrofon");

    // Pressed again while the cable is the default: the real microphone stays remembered.
    EXPECT_EQ(run(&AppState::makeCableDefaultMicrophone), "");
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "alsa_input.usb-mic");

    // A restore that fails keeps it for another try; one that works forgets the id.
    failSetting = true;
    EXPECT_EQ(run(&AppState::restorePreviousDefaultMicrophone), juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden."));
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "alsa_input.usb-mic");
    failSetting = false;
    EXPECT_EQ(run(&AppState::restorePreviousDefaultMicrophone), "");
    EXPECT_EQ(currentId, "alsa_input.usb-mic");
    EXPECT_FALSE(state.settings().containsKey("prevDefaultMicId"));
    EXPECT_EQ(state.settings().getValue("prevDefaultMicName"), "USB Mikrofon");  // the name key stays

    EXPECT_EQ(run(&AppState::restorePreviousDefaultMicrophone),
              juce::String::fromUTF8("Es wurde kein früheres Standardmikrofon gespeichert."));
}

TEST_F(DefaultMicrophoneTest, AnUnreadableDefaultNeverWipesTheRememberedMicrophone)
{
    EXPECT_EQ(run(&AppState::makeCableDefaultMicrophone), "");
    ASSERT_EQ(state.settings().getValue("prevDefaultMicId"), "alsa_input.usb-mic");

    // The server names no default (the session manager is starting): nothing is overwritten.
    currentId = {};
    currentName = {};
    EXPECT_EQ(run(&AppState::makeCableDefaultMicrophone), "");
    EXPECT_EQ(state.settings().getValue("prevDefaultMicId"), "alsa_input.usb-mic");
    EXPECT_EQ(state.settings().getValue("prevDefaultMicName"), "USB Mikrofon");
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

// The real scan of /proc on the worker thread, with programs the test starts under chosen names:
// a native one whose file is a copy of sleep, and one whose command line names a Windows program.
TEST(AppRulesWithRealPrograms, ARunningProgramSwitchesThePresetAndItsEndBringsTheSoundBack)
{
    test::TempFolder root;
    AudioEngine engine;
    AppState state(engine, AppPaths::under(root.file()));
    const auto before = state.getPresetName();
    state.saveRules({{true, "Discord", "Gaming Pro"}, {true, "obs64.exe", "Radio Host"}});
    state.setAppAutoSwitch(true);

    // Three ticks of the state's one-second timer make one scan; its answer comes back here.
    auto checkUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 40 && !condition(); ++i)
        {
            for (int t = 0; t < 3; ++t)
                state.timerTickForTests();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        }
        return condition();
    };

    const auto copy = root / "discord";
    ASSERT_TRUE(juce::File("/bin/sleep").copyFileTo(copy));
    copy.setExecutePermission(true);
    {
        test::Process discord({copy.getFullPathName().toStdString(), "60"});
        EXPECT_TRUE(checkUntil([&] { return state.getActiveProcess() == "Discord"; }));
        EXPECT_EQ(state.getPresetName(), "Gaming Pro");
        discord.stop(9);
    }
    EXPECT_TRUE(checkUntil([&] { return state.getActiveProcess().isEmpty(); }));
    EXPECT_EQ(state.getPresetName(), before);

    test::Process game({"bash", "-c", "exec -a 'C:\\Games\\OBS\\obs64.exe' sleep 60"});
    EXPECT_TRUE(checkUntil([&] { return state.getActiveProcess() == "obs64.exe"; }));
    EXPECT_EQ(state.getPresetName(), "Radio Host");
}

}  // namespace
}  // namespace vrn
