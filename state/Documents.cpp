/*
 * Turns the current sound state and each microphone profile into one-line JSON and reads them
 * back. soundObject and readSound are the shared core. stateDocumentText writes only the sound
 * fields. profileText writes the microphone and noise fields onto the same object. Both readers go
 * through parseObject and then readSound, and they fill their output only when everything parsed.
 * Profile keys come from a 64-bit polynomial hash of the device name, and a noise spectrum is
 * stored as one comma-joined string field.
 */
#include "state/Documents.h"

#include "dsp/ParamJson.h"
#include "state/TextFile.h"

#include <charconv>

namespace vrn
{
namespace
{

// Writes onto the caller's object, so profileText can add its own fields beside these three; the
// returned var wraps that same object.
juce::var soundObject(const SoundState& state, juce::DynamicObject& object)
{
    object.setProperty("params", paramsToJson(state.params));
    object.setProperty("preset", state.presetName);
    object.setProperty("modified", state.modified);
    return juce::var(&object);
}

bool readSound(const juce::DynamicObject& object, SoundState& out)
{
    // Reads into a fresh state and copies it out only at the end, so a failed read leaves out
    // untouched.
    SoundState state;
    if (readParamsValue(object.getProperty("params"), state.params).isNotEmpty())
        return false;
    state.presetName = object.getProperty("preset").toString();
    // A missing "modified" field is read as false.
    state.modified = static_cast<bool>(object.getProperty("modified"));
    out = state;
    return true;
}

juce::DynamicObject* parseObject(const juce::String& text, juce::var& holder)
{
    if (juce::JSON::parse(text, holder).failed() || holder.isArray())
        return nullptr;
    return holder.getDynamicObject();
}

}  // namespace

juce::String readParamsValue(const juce::var& value, ChainParams& out)
{
    // A missing "params" or one that is not an object counts as success with the defaults.
    if (value.getDynamicObject() == nullptr || value.isArray())
    {
        out = standardParams();
        return {};
    }
    return paramsFromJson(value, standardParams(), out);
}

juce::String stateDocumentText(const SoundState& state)
{
    // The new object is owned by the var that soundObject returns.
    return oneLineJson(soundObject(state, *new juce::DynamicObject));
}

bool readStateDocument(const juce::String& text, SoundState& out)
{
    juce::var holder;
    const auto* object = parseObject(text, holder);
    return object != nullptr && readSound(*object, out);
}

std::uint64_t deviceNameHash(const juce::String& name)
{
    // Unsigned arithmetic wraps modulo 2^64. For "ab": h = 97, then 97 * 101 + 98 = 9895, which is
    // "26a7" in hexadecimal.
    std::uint64_t h = 0;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        h = h * 101u + static_cast<std::uint64_t>(*p);
    return h;
}

juce::String profileKey(const juce::String& deviceName)
{
    // Sixteen hexadecimal digits cover any 64-bit value; an empty name hashes to 0 and gives
    // "profile_0".
    char digits[17] = {};
    const auto result = std::to_chars(digits, digits + 16, deviceNameHash(deviceName), 16);
    return "profile_" + juce::String(digits, static_cast<size_t>(result.ptr - digits));
}

juce::String profileText(const MicProfile& profile)
{
    juce::var object(new juce::DynamicObject);
    auto* o = object.getDynamicObject();
    o->setProperty("mic", profile.mic);
    // The returned var is not needed here because soundObject has already written into o.
    soundObject(profile.sound, *o);
    o->setProperty("noiseFloor", static_cast<double>(profile.noiseFloor));
    o->setProperty("noiseRate", profile.noiseRate);
    o->setProperty("noiseProfile", noiseProfileText(profile.noiseProfile));
    return oneLineJson(object);
}

bool readProfile(const juce::String& text, MicProfile& out)
{
    juce::var holder;
    const auto* object = parseObject(text, holder);
    MicProfile profile;
    if (object == nullptr || !readSound(*object, profile.sound))
        return false;
    profile.mic = object->getProperty("mic").toString();
    // A missing noise field converts to 0.
    profile.noiseFloor = static_cast<float>(static_cast<double>(object->getProperty("noiseFloor")));
    profile.noiseRate = static_cast<double>(object->getProperty("noiseRate"));
    profile.noiseProfile = parseNoiseProfile(object->getProperty("noiseProfile").toString());
    out = std::move(profile);
    return true;
}

juce::String noiseProfileText(const std::vector<float>& values)
{
    std::string text;
    char number[32];
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += ',';
        // Shortest round-trip form of each float. An empty vector gives an empty text.
        const auto result = std::to_chars(number, number + sizeof(number), values[i]);
        text.append(number, result.ptr);
    }
    return juce::String(text);
}

std::vector<float> parseNoiseProfile(const juce::String& text)
{
    std::vector<float> values;
    for (const auto& part : juce::StringArray::fromTokens(text, ",", ""))
    {
        const auto trimmed = part.trim().toStdString();
        // Empty pieces are skipped, so "1.5, ,+2" gives {1.5, 2}.
        if (trimmed.empty())
            continue;
        float value = 0.0f;
        const char* begin = trimmed.c_str();
        if (*begin == '+')
            ++begin;  // from_chars takes no plus sign
        // When from_chars fails, value keeps its 0, so an unreadable piece adds a zero rather than
        // being dropped.
        std::from_chars(begin, trimmed.c_str() + trimmed.size(), value);
        values.push_back(value);
    }
    return values;
}

}  // namespace vrn
