/*
 * Packs a preset into a pasteable code and unpacks such a code into a new user preset file.
 * makeShareCode keeps only the parameters that differ from the defaults, apart from the input and
 * macro keys, and rounds them to thousandths. It writes them with the name and description as
 * compact JSON ending in a zero byte, deflates that at level 9 and Base64-encodes it after the
 * prefix. importShareCode runs the same path backwards, rejecting the code at any failed step. It
 * rebuilds the parameters over the defaults, then picks a name and file that collide with neither
 * factory presets nor existing files.
 */
#include "state/ShareCode.h"

#include "state/TextFile.h"

#include <zlib.h>

#include <cmath>

namespace vrn
{
namespace
{

constexpr const char* prefix = "VRN1-";
constexpr size_t maxDecompressedBytes = 1 << 20;  // far more than any preset needs

// Window bits 15 give a zlib-wrapped stream with a checksum. The output is sized by deflateBound
// so that a single Z_FINISH call holds all the data, and it is then shrunk to the bytes actually
// written.
juce::MemoryBlock compress(const juce::MemoryBlock& input)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    juce::MemoryBlock output(deflateBound(&stream, static_cast<uLong>(input.getSize())));
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input.getData()));
    stream.avail_in = static_cast<uInt>(input.getSize());
    stream.next_out = static_cast<Bytef*>(output.getData());
    stream.avail_out = static_cast<uInt>(output.getSize());
    deflate(&stream, Z_FINISH);
    output.setSize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

// Only a complete stream counts: it must reach its end marker with a matching checksum and
// stay within the size cap; anything else is a damaged code.
bool decompress(const juce::MemoryBlock& input, juce::MemoryBlock& output)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input.getData()));
    stream.avail_in = static_cast<uInt>(input.getSize());
    // One 64 KiB buffer is reused for every pass; each pass's output is appended to the result.
    std::vector<Bytef> chunk(65536);
    int result = Z_OK;
    while (result == Z_OK)
    {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = chunk.size() - stream.avail_out;
        // The cap is checked before appending. With 1,040,000 bytes already held, a full
        // 65,536-byte chunk would pass 1,048,576, so the whole decode fails.
        if (output.getSize() + produced > maxDecompressedBytes)
        {
            result = Z_MEM_ERROR;
            break;
        }
        output.append(chunk.data(), produced);
        // Getting Z_OK with no new output and no input left means the stream was cut short;
        // turning that into an error ends the loop as a failure.
        if (result == Z_OK && produced == 0 && stream.avail_in == 0)
            result = Z_BUF_ERROR;  // input ended before the end marker
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

double roundToThousandths(double v)
{
    // For example, 1.23456 becomes 1234.56, rounds to 1235 and comes back as 1.235.
    return std::round(v * 1000.0) / 1000.0;  // halves away from zero
}

}  // namespace

juce::String makeShareCode(const Preset& preset)
{
    const auto defaults = toParamMap(standardParams());
    juce::var changed(new juce::DynamicObject);
    for (const auto& [key, value] : toParamMap(preset.params))
    {
        // rfind with position 0 is a prefix test.
        if (key.rfind("input.", 0) == 0 || key.rfind("macros.", 0) == 0)
            continue;
        const auto standard = defaults.find(key);
        // Keys unknown to the defaults are always kept; known ones only when they differ by more
        // than 0.000001.
        if (standard == defaults.end() || std::abs(value - standard->second) > 0.000001)
            changed.getDynamicObject()->setProperty(juce::Identifier(key), roundToThousandths(value));
    }

    juce::var object(new juce::DynamicObject);
    object.getDynamicObject()->setProperty("n", preset.name);
    object.getDynamicObject()->setProperty("d", preset.description);
    object.getDynamicObject()->setProperty("p", changed);

    const auto text = oneLineJson(object);
    juce::MemoryBlock bytes(text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The importer reads up to the first zero byte, or the whole buffer when there is none.
    bytes.append("", 1);  // the terminating zero byte
    const auto compressed = compress(bytes);
    return prefix + juce::Base64::toBase64(compressed.getData(), compressed.getSize());
}

ShareImport importShareCode(const juce::String& text, const juce::File& presetsFolder)
{
    const juce::String damaged = juce::String::fromUTF8("Der Code ist unvollständig oder beschädigt. Bitte komplett kopieren.");
    // All whitespace is removed first, so a code broken across lines or padded with blanks still
    // decodes.
    const auto compact = text.removeCharacters(" \t\r\n");
    // Any text before the prefix is ignored.
    const int start = compact.indexOf(prefix);
    if (start < 0)
        return {juce::String::fromUTF8("Das ist kein Varanel-Pro-Code. Er beginnt immer mit \"VRN1-\"."), {}, {}};

    juce::MemoryOutputStream decoded;
    // Five characters skip the "VRN1-" prefix.
    if (!juce::Base64::convertFromBase64(decoded, compact.substring(start + 5)) || decoded.getDataSize() == 0)
        return {damaged, {}, {}};

    juce::MemoryBlock inflated;
    if (!decompress(decoded.getMemoryBlock(), inflated))
        return {damaged, {}, {}};
    const auto* bytes = static_cast<const char*>(inflated.getData());
    const size_t length = std::find(bytes, bytes + inflated.getSize(), '\0') - bytes;
    if (!juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(length)))
        return {damaged, {}, {}};

    juce::var object;
    if (juce::JSON::parse(juce::String::fromUTF8(bytes, static_cast<int>(length)), object).failed()
        || object.getDynamicObject() == nullptr || object.isArray())
        return {damaged, {}, {}};
    const juce::var changes = object.getProperty("p", {});
    if (changes.getDynamicObject() == nullptr || changes.isArray())
        return {damaged, {}, {}};

    // Starts from the full default map and overrides it with the code's keys, so parameters the
    // code leaves out stay at their defaults. Input keys in a code are ignored, but macro keys are
    // accepted.
    auto map = toParamMap(standardParams());
    for (const auto& property : changes.getDynamicObject()->getProperties())
    {
        const auto key = property.name.toString();
        if (!key.startsWith("input."))
            map[key.toStdString()] = static_cast<double>(property.value);
    }
    const ChainParams params = fromParamMap(map, standardParams());

    // Trimmed and cut to 60 characters; an empty name gets the standard shared-preset name.
    auto name = object.getProperty("n", {}).toString().trim().substring(0, 60);
    if (name.isEmpty())
        name = "Geteiltes Preset";
    for (const auto& factory : getFactoryPresets())
        if (name.equalsIgnoreCase(factory.name))
            name += " (geteilt)";
    const auto description = object.getProperty("d", {}).toString().substring(0, 200);

    presetsFolder.createDirectory();
    auto target = presetFileFor(presetsFolder, name);
    // Only an existing file is avoided here.
    if (target.exists() && !target.isDirectory())
    {
        target = target.getNonexistentSibling(false);
        // The display name takes the sibling's extra part. For example, if the name is "Warm" and
        // the sibling's stem is "Warm2", the name becomes "Warm 2". When the name is not found in
        // the stem (for instance because it was cut or made legal), the whole new stem is
        // appended.
        const auto newBase = target.getFileNameWithoutExtension();
        const int at = newBase.indexOf(name);
        name = name + " " + (at >= 0 ? newBase.substring(at + name.length()).trim() : newBase);
    }
    if (!writePresetFile(target, presetObject(name, description, params)))
        return {"Preset konnte nicht gespeichert werden.", {}, {}};
    // On success the message is empty and the trimmed name and file are returned.
    return {{}, name.trim(), target};
}

}  // namespace vrn
