/*
 * Backs up the settings and the user's presets into one JSON file, restores from such a file, and
 * tells whether a backup carries a different server address. createBackup copies every settings
 * property and each non-factory preset whose file parses as JSON. It tags the document with
 * backupFormat and version 1. restoreBackup accepts only that format and copies the settings
 * first, holding back a differing server address unless takeServerUrl is set; it then writes the
 * presets. differingServerUrl lets a caller ask about the address before restoring.
 */
#include "state/Backup.h"

#include "state/Presets.h"
#include "state/TextFile.h"

namespace vrn
{
namespace
{

juce::String normalisedUrl(const juce::String& url)
{
    // Surrounding spaces and trailing slashes are ignored, so an address ending in "/" compares
    // equal to the same address without it.
    return url.trim().trimCharactersAtEnd("/");
}

}  // namespace

juce::String createBackup(juce::PropertiesFile& settings, const juce::File& presetsFolder,
                          const juce::File& target)
{
    juce::var values(new juce::DynamicObject);
    const auto& all = settings.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        values.getDynamicObject()->setProperty(all.getAllKeys()[i], all.getAllValues()[i]);

    juce::Array<juce::var> presets;
    for (const auto& preset : listPresets(presetsFolder))
    {
        // Factory presets are left out, and a user preset whose file does not parse is dropped
        // without notice.
        if (preset.isFactory)
            continue;
        juce::var object;
        if (juce::JSON::parse(preset.file.loadFileAsString(), object).wasOk())
            presets.add(object);
    }

    juce::var backup(new juce::DynamicObject);
    backup.getDynamicObject()->setProperty("format", backupFormat);
    backup.getDynamicObject()->setProperty("version", 1);
    backup.getDynamicObject()->setProperty("settings", values);
    backup.getDynamicObject()->setProperty("presets", presets);
    if (writeTextFileAtomically(target, multiLineJson(backup)))
        return {};
    return "Sicherung fehlgeschlagen.";
}

juce::String differingServerUrl(const juce::PropertiesFile& settings, const juce::File& source)
{
    const auto backup = juce::JSON::parse(source.loadFileAsString());
    // An empty result means there is nothing to ask: the file is not a backup, or it holds no
    // server address.
    if (backup.getDynamicObject() == nullptr || backup.getProperty("format", {}).toString() != backupFormat)
        return {};
    const auto* values = backup.getProperty("settings", {}).getDynamicObject();
    if (values == nullptr || !values->hasProperty("serverUrl"))
        return {};
    const auto url = values->getProperty("serverUrl").toString();
    // The backup's address is returned as written, not normalised.
    return normalisedUrl(url) != normalisedUrl(settings.getValue("serverUrl")) ? url : juce::String();
}

juce::String restoreBackup(juce::PropertiesFile& settings, const juce::File& presetsFolder, const juce::File& source,
                           bool takeServerUrl)
{
    juce::var backup;
    if (juce::JSON::parse(source.loadFileAsString(), backup).failed() || backup.getDynamicObject() == nullptr
        || backup.isArray() || !backup.getProperty("format", {}).isString()
        || backup.getProperty("format", {}).toString() != backupFormat)
        return juce::String::fromUTF8("Keine gültige Sicherungsdatei.");

    const juce::StringPairArray before = settings.getAllProperties();
    if (const auto* values = backup.getProperty("settings", {}).getDynamicObject();
        values != nullptr && !backup.getProperty("settings", {}).isArray())
    {
        for (const auto& property : values->getProperties())
        {
            const auto key = property.name.toString();
            const auto value = property.value.toString();
            // A differing server address is only logged and skipped; an address equal after
            // normalising is still written.
            if (key == "serverUrl" && !takeServerUrl
                && normalisedUrl(value) != normalisedUrl(settings.getValue("serverUrl")))
            {
                juce::Logger::writeToLog(juce::String::fromUTF8("Sicherung: Serveradresse nicht übernommen: ") + value);
                continue;
            }
            // Every value is stored as its text form.
            settings.setValue(key, value);
        }
    }

    // The settings are saved before any preset is written: a restore that reports failure
    // has changed nothing on disk.
    if (!settings.saveIfNeeded())
    {
        // The save failed, so the file on disk still holds the old values; this puts the in-memory
        // settings back to the snapshot taken before.
        settings.clear();
        for (int i = 0; i < before.size(); ++i)
            settings.setValue(before.getAllKeys()[i], before.getAllValues()[i]);
        return "Wiederherstellung fehlgeschlagen.";
    }
    syncFolder(settings.getFile().getParentDirectory());

    if (const auto* presets = backup.getProperty("presets", {}).getArray())
    {
        presetsFolder.createDirectory();
        for (const auto& element : *presets)
        {
            // Arrays and plain values in the list are not preset objects and are skipped.
            if (element.getDynamicObject() == nullptr || element.isArray())
                continue;  // not a preset object: skipped like a preset that cannot be written
            const auto name = element.hasProperty("name") ? element.getProperty("name", {}).toString()
                                                           : juce::String("Preset");
            writePresetFile(presetFileFor(presetsFolder, name), element);
        }
    }
    // The result of each writePresetFile call is not checked here, so an empty return reflects the
    // settings save only.
    return {};
}

}  // namespace vrn
