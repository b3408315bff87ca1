#include "state/Presets.h"

#include "dsp/ParamJson.h"
#include "state/Documents.h"
#include "state/TextFile.h"

#include <algorithm>

namespace vrn
{
namespace
{

juce::var parseFile(const juce::File& file)
{
    juce::var value;
    if (juce::JSON::parse(file.loadFileAsString(), value).failed() || value.isArray())
        return {};
    return value.getDynamicObject() != nullptr ? value : juce::var();
}

Preset asPreset(const FactoryPreset& factory)
{
    return {factory.name, factory.description, true, {}, factory.params};
}

// A file name holds at most 255 bytes. The longest name made from a preset file's stem is the
// hidden temporary of an import's numbered sibling: "." + stem + counter + "_temp" + eight hex
// digits + counter + ".vrnpreset", about 35 bytes besides the stem at most.
constexpr int maxStemBytes = 200;

// The longest start of text that fits into the bytes in UTF-8; cut between characters.
juce::String firstUtf8Bytes(const juce::String& text, int maxBytes)
{
    int bytes = 0, characters = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p, ++characters)
    {
        bytes += static_cast<int>(juce::CharPointer_UTF8::getBytesRequiredFor(*p));
        if (bytes > maxBytes)
            return text.substring(0, characters);
    }
    return text;
}

}  // namespace

juce::var presetObject(const juce::String& name, const juce::String& description, const ChainParams& params)
{
    juce::var object(new juce::DynamicObject);
    auto* o = object.getDynamicObject();
    o->setProperty("format", presetFormat);
    o->setProperty("version", 1);
    o->setProperty("name", name);
    o->setProperty("description", description);
    o->setProperty("params", paramsToJson(params));
    return object;
}

bool writePresetFile(const juce::File& target, const juce::var& object)
{
    return writeTextFileAtomically(target, multiLineJson(object));
}

juce::File presetFileFor(const juce::File& folder, const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName(name).trimCharactersAtStart(". ");
    auto base = firstUtf8Bytes(legal, maxStemBytes).trimEnd();
    if (base.isEmpty())
        base = "Preset";
    return folder.getChildFile(base + presetExtension);
}

juce::String readPresetParams(const juce::var& object, ChainParams& out)
{
    return readParamsValue(object.getProperty("params", juce::var()), out);
}

std::vector<Preset> listPresets(const juce::File& folder)
{
    std::vector<Preset> list;
    for (const auto& factory : getFactoryPresets())
        list.push_back(asPreset(factory));

    // Hidden files are a save in progress (or one a crash interrupted); never a preset.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                                  juce::String("*") + presetExtension))
    {
        const auto object = parseFile(file);
        Preset preset;
        if (object.isVoid() || readPresetParams(object, preset.params).isNotEmpty())
            continue;
        // A nameless file (an import keeps the file's own, possibly empty, name) shows under its
        // file name rather than as an empty line.
        preset.name = object.getProperty("name", {}).toString();
        if (preset.name.trim().isEmpty())
            preset.name = file.getFileNameWithoutExtension();
        preset.description = object.getProperty("description", {}).toString();
        preset.file = file;
        list.push_back(std::move(preset));
    }
    // The folder's own order differs between file systems: user presets follow the factory
    // ones sorted by name, ignoring case (then by file name, so that equal names keep one order).
    const auto firstUser = list.begin() + static_cast<std::ptrdiff_t>(getFactoryPresets().size());
    std::sort(firstUser, list.end(), [](const Preset& a, const Preset& b) {
        if (const int order = a.name.compareIgnoreCase(b.name); order != 0)
            return order < 0;
        return a.file.getFileName() < b.file.getFileName();
    });
    return list;
}

bool findPreset(const juce::File& folder, const juce::String& nameOrIdentifier, Preset& out)
{
    for (const auto& factory : getFactoryPresets())
        if (factory.identifier.equalsIgnoreCase(nameOrIdentifier))
        {
            out = asPreset(factory);
            return true;
        }
    for (const auto& preset : listPresets(folder))
        if (preset.name.equalsIgnoreCase(nameOrIdentifier.trim()))
        {
            out = preset;
            return true;
        }
    return false;
}

juce::String exportPreset(const Preset& preset, const juce::File& target)
{
    if (writePresetFile(target, presetObject(preset.name, preset.description, preset.params)))
        return {};
    return "Export fehlgeschlagen.";
}

juce::String importPreset(const juce::File& folder, const juce::File& source)
{
    const juce::String invalid = juce::String::fromUTF8("Keine gültige Varanel-Pro-Presetdatei.");
    const auto object = parseFile(source);
    if (object.isVoid() || object.getProperty("format", {}) != juce::var(presetFormat)
        || !object.getProperty("format", {}).isString())
        return invalid;

    ChainParams params;
    if (readPresetParams(object, params).isNotEmpty())
        return invalid;
    object.getDynamicObject()->setProperty("params", paramsToJson(params));

    auto baseName = object.getProperty("name", {}).toString().trim();
    if (baseName.isEmpty())
        baseName = source.getFileNameWithoutExtension();

    folder.createDirectory();
    auto target = presetFileFor(folder, baseName);
    if (target.exists())
        target = target.getNonexistentSibling(false);
    if (!writePresetFile(target, object))
        return "Import fehlgeschlagen.";
    return {};
}

bool deletePreset(const Preset& preset)
{
    if (preset.isFactory || preset.file == juce::File() || preset.file.isDirectory())
        return false;
    return preset.file.deleteFile() && !preset.file.exists();
}

}  // namespace vrn
