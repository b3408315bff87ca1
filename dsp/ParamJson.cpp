/*
 * Converts the chain's parameter record to and from a flat JSON object keyed by parameter key.
 * Reading gathers the keys present into a ParamMap, which fromParamMap lays over the base record.
 */
#include "dsp/ParamJson.h"

namespace vrn
{

juce::var paramsToJson(const ChainParams& params)
{
    // toParamMap is ordered by key bytes, the order every stored document uses.
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : toParamMap(params))
        object->setProperty(juce::Identifier(key), value);
    return juce::var(object.release());
}

juce::String paramsFromJson(const juce::var& json, const ChainParams& base, ChainParams& out)
{
    const auto* object = json.getDynamicObject();
    if (object == nullptr || json.isArray())
        return "Die Parameter sind kein JSON-Objekt.";

    ParamMap map;
    // Only the table's keys are looked up, so unknown properties never reach the map.
    for (const auto& field : fields())
    {
        const juce::var* value = object->getProperties().getVarPointer(juce::Identifier(field.key));
        if (value == nullptr)
            continue;
        // Strings are refused even when they spell a number; booleans pass and convert to 1 and 0.
        if (!(value->isInt() || value->isInt64() || value->isDouble() || value->isBool()))
            return "Der Parameter \"" + juce::String(field.key) + "\" ist keine Zahl.";
        map[field.key] = static_cast<double>(*value);
    }
    // out is written only here, so each early return above leaves it as it was.
    out = fromParamMap(map, base);
    return {};
}

juce::String paramsFromJsonText(const juce::String& text, const ChainParams& base, ChainParams& out)
{
    juce::var json;
    const auto result = juce::JSON::parse(text, json);
    if (result.failed())
        return juce::String::fromUTF8("Die Parameter sind kein gültiges JSON: ") + result.getErrorMessage();
    return paramsFromJson(json, base, out);
}

}  // namespace vrn
