#pragma once

// The presets page's rules for per-program switching: five rows (on/off, program, a menu of
// the programs running now, preset), the switch that turns switching on, and a status line.
// Any change in a row saves all five rows. Message thread only.

#include "state/AppState.h"
#include "ui/components/Section.h"

#include <array>

namespace vrn::ui
{

class AppRulesEditor : public Section
{
public:
    static constexpr int rowCount = 5;

    explicit AppRulesEditor(AppState& state);

    // Shows the stored rules when they changed elsewhere (a restore, the cloud), except in a
    // row being edited; fills the preset lists.
    void refresh(const std::vector<Preset>& presets);
    // The status line from the state (repainted only when its text changes).
    void updateStatus();

    int heightFor(int width) const;
    void resized() override;

    juce::ToggleButton& switchButton() { return autoSwitch; }
    juce::ToggleButton& rowSwitch(int row) { return rows[static_cast<size_t>(row)].enabled; }
    juce::ComboBox& programBox(int row) { return rows[static_cast<size_t>(row)].program; }
    juce::ComboBox& presetBox(int row) { return rows[static_cast<size_t>(row)].preset; }
    juce::TextButton& runningButton(int row) { return rows[static_cast<size_t>(row)].running; }
    const juce::String& statusText() const { return statusShown; }

    // Writes a program into a row, switches it on and saves (what choosing from the menu does).
    void chooseProgram(int row, const juce::String& program);

private:
    struct Row
    {
        juce::ToggleButton enabled;
        juce::ComboBox program, preset;
        juce::TextButton running;
    };

    void save();
    void showRunningMenu(int row);
    bool isEditing() const;

    AppState& state;
    juce::ToggleButton autoSwitch;
    std::array<Row, rowCount> rows;
    juce::Label status;
    juce::String statusShown;
    std::vector<AppRule> shownRules;  // what the rows were last filled with or saved as
};

}  // namespace vrn::ui
