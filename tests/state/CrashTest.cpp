#include "state/Documents.h"
#include "tests/state/StateTestSupport.h"

#include <random>
#include <thread>

namespace vrn
{
namespace
{

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A complete text of the helper: one letter repeated, as long as it writes them.
bool uniform(const juce::String& text)
{
    return text.length() == 200000 && text.containsOnly(text.substring(0, 1));
}

juce::StringArray visibleFiles(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
        names.add(f.getFileName());
    return names;
}

class Crash : public testing::TestWithParam<const char*>
{
};

// The helper saves in a loop and is killed at a random moment; what is on disk must always be
// one complete version, never a half-written or empty file.
TEST_P(Crash, KillingASaveAtAnyMomentLeavesACompleteFile)
{
    const juce::String kind = GetParam();
    std::mt19937 random(7);
    for (int round = 0; round < 15; ++round)
    {
        SCOPED_TRACE(round);
        test::TempFolder root;
        const auto paths = AppPaths::under(root.file());
        juce::ChildProcess child;
        ASSERT_TRUE(child.start(juce::StringArray{VARANEL_CRASH_HELPER, "save", root.file().getFullPathName(), kind}, 0));
        ASSERT_TRUE(waitFor([&] { return paths.dataFolder.getChildFile("ready").exists(); }, 20000));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        ASSERT_TRUE(child.kill());
        child.waitForProcessToFinish(5000);

        if (kind == "preset")
        {
            const auto list = listPresets(paths.presetsFolder());
            ASSERT_EQ(list.size(), 13u);
            EXPECT_EQ(list.back().name, "Loop");
            EXPECT_TRUE(uniform(list.back().description));
            EXPECT_EQ(visibleFiles(paths.presetsFolder()), juce::StringArray{"Loop.vrnpreset"});
        }
        else if (kind == "settings")
        {
            EXPECT_TRUE(uniform(test::readSettingsFile(paths).getValue("state")));
        }
        else
        {
            const auto backup = juce::JSON::parse(paths.dataFolder.getChildFile("backup.json").loadFileAsString());
            EXPECT_EQ(backup["format"].toString(), "VaranelPro-Backup");
            EXPECT_TRUE(uniform(backup["settings"]["state"].toString()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Crash, testing::Values("preset", "settings", "backup"));

// An edit followed by a crash (the process is killed, nothing runs at exit) is there at the
// next start, although the microphone's profile held an older sound.
TEST(KilledProcess, AnEditIsThereAtTheNextStart)
{
    test::TempFolder root;
    const auto paths = AppPaths::under(root.file());
    {
        AudioEngine engine;
        AppState state(engine, paths);
        state.applyStartupDevices();
        state.setInputDevice("Mic A");
        state.editParams([](ChainParams& p) { p.comp.ratio = 3.0f; });
        state.setInputDevice("Mic B");  // a switch stores Mic A's profile with ratio 3
        state.setInputDevice("Mic A");
    }

    juce::ChildProcess child;
    ASSERT_TRUE(child.start(juce::StringArray{VARANEL_CRASH_HELPER, "edit", root.file().getFullPathName()}, 0));
    const bool saved = waitFor([&] {
        SoundState document;
        return readStateDocument(test::readSettingsFile(paths).getValue("state"), document)
               && document.params.comp.ratio == 6.5f;
    }, 30000);
    child.kill();
    child.waitForProcessToFinish(5000);
    ASSERT_TRUE(saved) << "the helper never saved its edit";

    AudioEngine engine;
    AppState state(engine, paths);
    state.applyStartupDevices();
    EXPECT_EQ(state.getParams().comp.ratio, 6.5f);
    EXPECT_TRUE(state.isModified());
}

}  // namespace
}  // namespace vrn
