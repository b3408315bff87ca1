/*
 * Tests the free backup functions on JUCE PropertiesFile settings and a presets folder.
 * createBackup writes all settings and the user presets into one JSON file, and restoreBackup
 * reads such a file into another settings store and presets folder. The tests cover a full round
 * trip, where preset entries with odd or path-like names end up, which files are refused, how a
 * differing server address is handled, and that a failed settings save leaves settings and presets
 * as they were. The Backups fixture gives each test a fresh root with an existing presets folder,
 * plus a second folder for backup files.
 */
#include "state/Backup.h"
#include "state/Presets.h"
#include "tests/state/StateTestSupport.h"

namespace vrn
{
namespace
{

class Backups : public testing::Test
{
protected:
    // root is declared before paths, so it is constructed first and root.file() is ready here; the
    // presets folder is created so that each test starts from an existing empty folder.
    Backups() : paths(AppPaths::under(root.file()))
    {
        paths.presetsFolder().createDirectory();
    }
    juce::PropertiesFile::Options options() const
    {
        juce::PropertiesFile::Options o;
        // Every settings store in these tests is built with these same XML options.
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        return o;
    }
    test::TempFolder root, elsewhere;
    AppPaths paths;
};

TEST_F(Backups, CarryEverySettingAndUserPresetToAnotherComputer)
{
    juce::PropertiesFile settings(paths.settingsFile(), options());
    settings.setValue("inputDevice", juce::String::fromUTF8("Mikrofon (USB Audio) ä"));
    settings.setValue("sampleRate", 44100.0);
    settings.setValue("cableRouting", false);
    settings.setValue("state", R"({"params": {"comp.ratio": 4}, "preset": "X", "modified": true})");
    // Keys of every kind go in: a non-ASCII device name, a number, a boolean, a state document and
    // a profile entry.
    settings.setValue("profile_41", R"({"mic": "A", "params": {}})");
    ChainParams params = standardParams();
    params.output.gainDb = -3.0f;
    ASSERT_TRUE(writePresetFile(paths.presetsFolder() / "Eins.vrnpreset", presetObject("Eins", "erste", params)));
    ASSERT_TRUE(writePresetFile(paths.presetsFolder() / "Zwei.vrnpreset", presetObject("Zwei", "", standardParams())));

    const auto file = elsewhere / "VaranelPro-Sicherung.json";
    ASSERT_EQ(createBackup(settings, paths.presetsFolder(), file), "");
    const auto text = file.loadFileAsString();
    // The backup text is written with CRLF line endings.
    EXPECT_TRUE(text.contains("\r\n"));
    const auto backup = juce::JSON::parse(text);
    EXPECT_EQ(backup["format"].toString(), "VaranelPro-Backup");
    EXPECT_EQ(static_cast<int>(backup["version"]), 1);
    EXPECT_EQ(backup["presets"].size(), 2);  // factory presets are not part of a backup
    // Settings values are stored as the same strings the settings store returns.
    EXPECT_EQ(backup["settings"]["sampleRate"].toString(), settings.getValue("sampleRate"));

    // Restored on another computer.
    test::TempFolder other;
    const auto otherPaths = AppPaths::under(other.file());
    juce::PropertiesFile target(otherPaths.settingsFile(), options());
    // A key that exists only on the target must survive the restore.
    target.setValue("theme", "dark");  // not in the backup: stays
    ASSERT_EQ(restoreBackup(target, otherPaths.presetsFolder(), file), "");
    const auto restored = test::readSettingsFile(otherPaths);
    // Every key of the source store must arrive with the same string value.
    for (const auto& key : settings.getAllProperties().getAllKeys())
        EXPECT_EQ(restored.getValue(key), settings.getValue(key)) << key;
    EXPECT_EQ(restored.getValue("theme"), "dark");

    const auto list = listPresets(otherPaths.presetsFolder());
    // 14 entries: the two restored user presets plus what listPresets shows for an otherwise empty
    // folder.
    ASSERT_EQ(list.size(), 14u);
    Preset eins;
    ASSERT_TRUE(findPreset(otherPaths.presetsFolder(), "Eins", eins));
    EXPECT_EQ(eins.description, "erste");
    EXPECT_EQ(eins.params.output.gainDb, -3.0f);
    EXPECT_TRUE(otherPaths.presetsFolder().getChildFile("Zwei.vrnpreset").existsAsFile());
}

TEST_F(Backups, RestoreReplacesSameNamedPresetsKeepsOthersAndNeverWritesOutside)
{
    ASSERT_TRUE(writePresetFile(paths.presetsFolder() / "Gleich.vrnpreset", presetObject("Gleich", "alt", standardParams())));
    ASSERT_TRUE(writePresetFile(paths.presetsFolder() / "Andere.vrnpreset", presetObject("Andere", "", standardParams())));
    const auto file = elsewhere / "b.json";
    // Version 99 is accepted, and only object entries become files. The one with an existing name
    // replaces that file, the path-like name is stored as its last part inside the presets folder,
    // the nameless one becomes "Preset", and 5, "text" and [1] are skipped.
    file.replaceWithText(R"({"format": "VaranelPro-Backup", "version": 99, "presets": [)"
                         R"({"format": "VaranelPro-Preset", "name": "Gleich", "description": "neu"},)"
                         R"({"name": "../../../ausbruch", "description": "x"},)"
                         R"({"description": "ohne Namen"}, 5, "text", [1]]})");
    juce::PropertiesFile settings(paths.settingsFile(), options());
    ASSERT_EQ(restoreBackup(settings, paths.presetsFolder(), file), "");

    Preset gleich;
    ASSERT_TRUE(findPreset(paths.presetsFolder(), "Gleich", gleich));
    EXPECT_EQ(gleich.description, "neu");
    EXPECT_TRUE((paths.presetsFolder() / "Andere.vrnpreset").existsAsFile());
    EXPECT_TRUE((paths.presetsFolder() / "Preset.vrnpreset").existsAsFile());  // missing name
    EXPECT_TRUE((paths.presetsFolder() / "ausbruch.vrnpreset").existsAsFile());
    // The recursive search over the whole root shows that no preset file was written anywhere but
    // the presets folder.
    for (const auto& f : root.file().findChildFiles(juce::File::findFiles, true, "*.vrnpreset"))
        EXPECT_EQ(f.getParentDirectory(), paths.presetsFolder()) << f.getFullPathName();
    // Four files: the two written before plus the two new names.
    EXPECT_EQ(test::fileNames(paths.presetsFolder()).size(), 4);
}

TEST_F(Backups, BadFilesAreRefusedAndChangeNothing)
{
    juce::PropertiesFile settings(paths.settingsFile(), options());
    settings.setValue("theme", "dark");
    ASSERT_TRUE(settings.save());
    const auto before = paths.settingsFile().loadFileAsString();
    // Empty text, broken JSON, an array, a wrong format name, a format that is not a string and a
    // missing format are each refused with the same message.
    const char* texts[] = {
        "",
        "{",
        "[]",
        R"({"format": "VaranelPro-Preset", "settings": {"theme": "light"}})",
        R"({"format": ["VaranelPro-Backup"], "settings": {"theme": "light"}})",
        R"({"settings": {"theme": "light"}})",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const auto file = elsewhere / "bad.json";
        file.replaceWithText(text);
        EXPECT_EQ(restoreBackup(settings, paths.presetsFolder(), file), juce::String::fromUTF8("Keine gültige Sicherungsdatei."));
    }
    EXPECT_EQ(settings.getValue("theme"), "dark");
    // The refused restores leave the settings file exactly as saved and add no presets.
    EXPECT_EQ(paths.settingsFile().loadFileAsString(), before);
    EXPECT_TRUE(test::fileNames(paths.presetsFolder()).isEmpty());

    // An empty presets array restores only the settings.
    const auto file = elsewhere / "settings-only.json";
    // A valid file with an empty presets array still restores its settings and writes them to
    // disk.
    file.replaceWithText(R"({"format": "VaranelPro-Backup", "settings": {"theme": "light", "uiMode": "2"}, "presets": []})");
    EXPECT_EQ(restoreBackup(settings, paths.presetsFolder(), file), "");
    EXPECT_EQ(test::readSettingsFile(paths).getValue("uiMode"), "2");
    EXPECT_TRUE(test::fileNames(paths.presetsFolder()).isEmpty());
}

TEST_F(Backups, AnotherServerAddressIsNotTakenOverSilently)
{
    juce::PropertiesFile settings(paths.settingsFile(), options());
    settings.setValue("serverUrl", "https://service.example");
    const auto file = elsewhere / "b.json";
    // Writes a backup holding a server address and one other key, then restores it into the same
    // settings store.
    const auto restoreWith = [&](const char* url) {
        file.replaceWithText(juce::String(R"({"format": "VaranelPro-Backup", "settings": {"serverUrl": ")") + url
                             + R"(", "theme": "dark"}})");
        return restoreBackup(settings, paths.presetsFolder(), file);
    };

    test::LogCapture log;
    // A different address is not taken and is logged with its value, while the rest of the backup
    // is applied and the call still reports success.
    EXPECT_EQ(restoreWith("https://attacker.example"), "");
    EXPECT_EQ(settings.getValue("serverUrl"), "https://service.example");
    EXPECT_EQ(settings.getValue("theme"), "dark");
    EXPECT_TRUE(log.lines.contains(juce::String::fromUTF8("Sicherung: Serveradresse nicht übernommen: https://attacker.example")));

    // An address that differs only by a trailing slash counts as the same, and the backup's
    // spelling is then stored.
    EXPECT_EQ(restoreWith("https://service.example/"), "");  // the same address
    EXPECT_EQ(settings.getValue("serverUrl"), "https://service.example/");
}

TEST_F(Backups, ASettingsFileThatCannotBeSavedFailsAndLeavesSettingsAndPresetsAsTheyWere)
{
    juce::PropertiesFile settings(paths.settingsFile(), options());
    settings.setValue("theme", "dark");
    ASSERT_TRUE(settings.save());
    const auto gleich = paths.presetsFolder() / "Gleich.vrnpreset";
    ASSERT_TRUE(writePresetFile(gleich, presetObject("Gleich", "alt", standardParams())));
    const auto presetsBefore = gleich.loadFileAsString();
    // Something in the way of the settings file: a folder where it must be written.
    paths.settingsFile().deleteFile();
    paths.settingsFile().createDirectory();

    const auto file = elsewhere / "b.json";
    file.replaceWithText(R"({"format": "VaranelPro-Backup", "settings": {"theme": "light", "new": "1"}, "presets": [)"
                         R"({"format": "VaranelPro-Preset", "name": "Gleich", "description": "neu"},)"
                         R"({"format": "VaranelPro-Preset", "name": "Neu"}]})");
    // On failure the in-memory settings keep their old values, the new key is absent, the existing
    // preset is unchanged and the new preset is not written.
    EXPECT_EQ(restoreBackup(settings, paths.presetsFolder(), file), "Wiederherstellung fehlgeschlagen.");
    EXPECT_EQ(settings.getValue("theme"), "dark");
    EXPECT_FALSE(settings.containsKey("new"));
    EXPECT_EQ(gleich.loadFileAsString(), presetsBefore);
    EXPECT_EQ(test::fileNames(paths.presetsFolder()), juce::StringArray{"Gleich.vrnpreset"});
}

}  // namespace
}  // namespace vrn
