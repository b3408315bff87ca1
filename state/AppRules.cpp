/*
 * Converts per-program rules between the stored one-line JSON array and AppRule values, and picks
 * the rule a list of running programs calls for. Names are compared in the lower-cased form the
 * process scan produces.
 */
#include "state/AppRules.h"

#include "platform/RunningProcesses.h"
#include "state/TextFile.h"

namespace vrn
{

std::vector<AppRule> parseRules(const juce::String& json)
{
    std::vector<AppRule> rules;
    const auto parsed = juce::JSON::parse(json);
    const auto* array = parsed.getArray();
    if (array == nullptr)
        return rules;
    for (const auto& element : *array)
    {
        AppRule rule;
        // Read only when present, so a missing key keeps the default true; an element that is not
        // an object still becomes a rule, with empty process and preset, which wantedRule skips.
        if (element.hasProperty("enabled"))
            rule.enabled = static_cast<bool>(element.getProperty("enabled", true));
        rule.process = element.getProperty("process", {}).toString();
        rule.preset = element.getProperty("preset", {}).toString();
        rules.push_back(rule);
    }
    return rules;
}

juce::String rulesText(const std::vector<AppRule>& rules)
{
    juce::Array<juce::var> array;
    for (const auto& rule : rules)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty("enabled", rule.enabled);
        object->setProperty("process", rule.process);
        object->setProperty("preset", rule.preset);
        array.add(juce::var(object.release()));
    }
    return oneLineJson(array);
}

int wantedRule(const std::vector<AppRule>& rules, const juce::StringArray& runningNames,
               const std::function<bool(const juce::String&)>& presetExists)
{
    for (size_t i = 0; i < rules.size(); ++i)
    {
        const auto& rule = rules[i];
        if (!rule.enabled || rule.process.isEmpty() || rule.preset.isEmpty())
            continue;
        // Only the rule's process is lower-cased, since the running names already are:
        // "Discord.EXE" matches "discord.exe". The && order calls presetExists only for rules
        // whose program runs, and the first such rule in list order wins.
        if (runningNames.contains(programNameForm(rule.process)) && presetExists(rule.preset))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vrn
