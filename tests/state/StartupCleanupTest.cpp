/*
 * Checks what constructing AppState does with the files it finds on startup. A damaged settings
 * file is moved aside byte for byte, and its new path is reported both in the recovery message and
 * in the log. Sound, empty or missing settings files stay in place. Of the files left in the data
 * and presets folders, only the temporaries an interrupted save left behind are deleted. The
 * fixture gives every test its own temporary AppPaths; each test prepares files, constructs
 * AppState and then inspects the disk, the message and the captured log.
 */
#include "state/Presets.h"
#include "state/StartupCleanup.h"
#include "tests/state/StateTestSupport.h"

namespace vrn
{
namespace
{

// Drops the literal's terminating zero: size counts it, so bytesOf("ab") has size 3 and yields a
// 2-byte block.
template <size_t size>
juce::MemoryBlock bytesOf(const char (&text)[size])
{
    return juce::MemoryBlock(text, size - 1);
}

class Startup : public testing::Test
{
protected:
    // The presets folder must exist before the cleanup test writes its preset leftovers and
    // near-miss files into it.
    Startup() { paths.presetsFolder().createDirectory(); }

    // A settings file as the program writes it, with a microphone profile and preferences.
    juce::MemoryBlock writeSoundSettings()
    {
        {
            // The inner block ends the PropertiesFile's life before the bytes are read back, so
            // the returned block is exactly what is on disk.
            auto settings = test::readSettingsFile(paths);
            settings.setValue("inputDevice", juce::String::fromUTF8("Mikrofon ä"));
            settings.setValue("profile_41", R"({"mic": "A", "params": {"comp.ratio": 4}, "preset": "Mein Klang"})");
            settings.setValue("theme", "dark");
            EXPECT_TRUE(settings.save());
        }
        juce::MemoryBlock bytes;
        paths.settingsFile().loadFileAsData(bytes);
        return bytes;
    }

    juce::Array<juce::File> asideFiles() const
    {
        // Only copies moved aside match this pattern; it is not recursive, so it searches the data
        // folder alone.
        return paths.dataFolder.findChildFiles(juce::File::findFiles, false, "Varanel Pro.settings.damaged-*");
    }

    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
};

TEST_F(Startup, ADamagedSettingsFileIsMovedAsideWithItsBytesAndNamedInTheNotice)
{
    const auto sound = writeSoundSettings();
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // Three ways a file can fail to load: well-formed XML cut off halfway, bytes that are not
    // text, and valid XML with the wrong root element.
    const Case cases[] = {
        {"cut short", juce::MemoryBlock(sound.getData(), sound.getSize() / 2)},
        {"not XML", bytesOf("\x01\x02 garbage \xff")},
        {"another XML document", bytesOf("<html><body/></html>")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts with no aside copy, because the previous one is deleted at the end of
        // the loop; that keeps the count of exactly one meaningful.
        ASSERT_TRUE(paths.settingsFile().replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        test::LogCapture log;
        {
            // The state lives only inside this block, so the theme it changed is read back from
            // disk after it is gone.
            AppState state(engine, paths);
            const auto aside = asideFiles();
            ASSERT_EQ(aside.size(), 1);
            juce::MemoryBlock kept;
            ASSERT_TRUE(aside[0].loadFileAsData(kept));
            EXPECT_EQ(kept, c.bytes);
            const auto notice = juce::String::fromUTF8("Die Einstellungen waren beschädigt und wurden unter ")
                                + aside[0].getFullPathName() + " gesichert.";
            EXPECT_EQ(state.settingsRecoveryMessage(), notice);
            EXPECT_TRUE(log.lines.contains(notice)) << log.lines.joinIntoString("\n");

            // The fresh settings work and are saved beside the kept copy.
            EXPECT_EQ(state.getTheme(), "light");
            state.setTheme("system");
        }
        EXPECT_EQ(test::readSettingsFile(paths).getValue("theme"), "system");
        EXPECT_EQ(asideFiles().size(), 1);
        // Removing the copy lets the next case expect a single aside file again.
        asideFiles()[0].deleteFile();
    }
}

TEST_F(Startup, SoundEmptyOrMissingSettingsFilesStayWhereTheyAre)
{
    // The sound file written here is loaded as is, so its theme "dark" comes back and no recovery
    // message is set.
    writeSoundSettings();
    {
        AppState state(engine, paths);
        EXPECT_EQ(state.settingsRecoveryMessage(), "");
        EXPECT_EQ(state.getTheme(), "dark");
    }
    for (const bool empty : {true, false})
    {
        SCOPED_TRACE(empty ? "empty" : "missing");
        if (empty)
            ASSERT_TRUE(paths.settingsFile().replaceWithText(""));
        else
            ASSERT_TRUE(paths.settingsFile().deleteFile());
        AppState state(engine, paths);
        EXPECT_EQ(state.settingsRecoveryMessage(), "");
    }
    EXPECT_TRUE(asideFiles().isEmpty());
}

// The names of leftovers come from juce::TemporaryFile itself, made as our saves make them: the
// framework's settings writer without a leading dot, the preset writer hidden.
TEST_F(Startup, TemporariesACrashLeftAreRemovedAndNothingElse)
{
    // The TemporaryFile is used only for the name it picks beside the target; the file is written
    // afterwards, once the TemporaryFile is gone, so it stands for a leftover.
    const auto leftover = [](const juce::File& target, int flags) {
        const auto name = juce::TemporaryFile(target, flags).getFile();
        EXPECT_TRUE(name.replaceWithText("half"));
        return name;
    };
    const auto presets = paths.presetsFolder();
    const juce::File ours[] = {
        leftover(paths.settingsFile(), 0),
        leftover(presets / "Podcast.vrnpreset", juce::TemporaryFile::useHiddenFile),
        leftover(presets / juce::String::fromUTF8("Stimme ä 2.vrnpreset"), juce::TemporaryFile::useHiddenFile),
        paths.dataFolder / "Varanel Pro_temp7fa0c3e1_2.settings",  // the counter of a name that was taken
        presets / ".Podcast_temp9b2.vrnpreset",
    };
    // Near misses that must survive: the aside copy, temp-like names with another base or
    // extension, a visible preset, a hidden name whose suffix is not hex digits, and a plain
    // hidden file.
    const juce::File others[] = {
        paths.dataFolder / "Varanel Pro.settings.damaged-20240501-101500",
        paths.dataFolder / "notes_temp12.txt",
        paths.dataFolder / "Other_temp12ab.settings",
        presets / "Podcast.vrnpreset",
        presets / "Mein_temp1.vrnpreset",  // a visible file is a user's preset, whatever its name
        presets / ".Podcast_tempXYZ.vrnpreset",
        presets / ".Podcast_temp12ab.json",
        presets / ".hidden",
    };
    for (const auto& file : ours)
        ASSERT_TRUE(file.replaceWithText("half"));
    for (const auto& file : others)
        ASSERT_TRUE(file.replaceWithText("keep"));
    writeSoundSettings();

    test::LogCapture log;
    AppState state(engine, paths);
    // Exactly one log line per removed leftover, and none for the files kept.
    EXPECT_EQ(log.lines.size(), static_cast<int>(std::size(ours)));
    for (const auto& file : ours)
        EXPECT_FALSE(file.exists()) << file.getFileName();
    for (const auto& file : others)
        EXPECT_TRUE(file.existsAsFile()) << file.getFileName();
    EXPECT_EQ(state.settingsRecoveryMessage(), "");
    EXPECT_EQ(state.getTheme(), "dark");
}

}  // namespace
}  // namespace vrn
