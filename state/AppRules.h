#pragma once

// Per-program preset switching: the rules ("while this program runs, use that preset"), how
// they are stored (the setting "appRules", a one-line JSON array) and which rule a list of
// running programs calls for. The switching itself (remembering and restoring the sound) is
// AppState's. Message thread.

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vrn
{

struct AppRule
{
    bool enabled = true;
    juce::String process;  // executable file name, compared without regard to case
    juce::String preset;   // display name of a factory or user preset

    bool operator==(const AppRule&) const = default;
};

// A missing "enabled" counts as true, a missing "process" or "preset" as empty; a text that
// is not a JSON array gives no rules.
std::vector<AppRule> parseRules(const juce::String& json);
juce::String rulesText(const std::vector<AppRule>& rules);

// The index of the first rule in list order that is enabled, names a program and a preset,
// whose program (lower-cased) is among the running names and whose preset exists; -1 when
// none. A rule whose preset was deleted never applies, so it does not hide the rules below it.
int wantedRule(const std::vector<AppRule>& rules, const juce::StringArray& runningNames,
               const std::function<bool(const juce::String& preset)>& presetExists);

}  // namespace vrn
