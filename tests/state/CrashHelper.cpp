// A child process for the crash tests: it saves state files in a loop (or edits the state and
// waits) until the test kills it at a random moment.
//
//   state_crash_helper save ROOT preset|settings|backup
//   state_crash_helper edit ROOT

#include "state/AppState.h"
#include "state/Backup.h"
#include "state/Presets.h"

#include <cstdio>

namespace
{

constexpr int textLength = 200000;  // large enough that a write takes a while

juce::String uniformText(int round)
{
    return juce::String::repeatedString(juce::String::charToString(static_cast<juce::juce_wchar>('a' + round % 26)), textLength);
}

juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

int saveLoop(const vrn::AppPaths& paths, const juce::String& kind)
{
    paths.presetsFolder().createDirectory();
    juce::PropertiesFile settings(paths.settingsFile(), xmlOptions());
    const auto ready = paths.dataFolder.getChildFile("ready");
    for (int round = 0;; ++round)
    {
        bool ok = false;
        if (kind == "preset")
            ok = vrn::writePresetFile(paths.presetsFolder().getChildFile("Loop.vrnpreset"),
                                      vrn::presetObject("Loop", uniformText(round), vrn::standardParams()));
        else if (kind == "settings" || kind == "backup")
        {
            settings.setValue("state", uniformText(round));
            ok = kind == "settings" ? settings.save()
                                    : vrn::createBackup(settings, paths.presetsFolder(), paths.dataFolder.getChildFile("backup.json")).isEmpty();
        }
        if (!ok)
            return 1;
        if (round == 0)
            ready.create();
    }
}

int editAndWait(const vrn::AppPaths& paths)
{
    vrn::AudioEngine engine;
    vrn::AppState state(engine, paths);
    state.applyStartupDevices();
    state.editParams([](vrn::ChainParams& p) { p.comp.ratio = 6.5f; });
    // Runs the timers (state tick, delayed settings save) until the test kills the process.
    for (int i = 0; i < 600; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    return 2;  // never killed: the test gave up
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode = argv[1];
    const auto paths = vrn::AppPaths::under(juce::File(juce::String::fromUTF8(argv[2])));
    paths.dataFolder.createDirectory();
    if (mode == "save" && argc == 4)
        return saveLoop(paths, argv[3]);
    if (mode == "edit")
        return editAndWait(paths);
    return 64;
}
