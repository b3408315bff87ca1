#pragma once

// Before/after bars of figures measured on a recording (calibration result, studio): one row
// per figure with its label, a faint "before" bar and an accent "after" bar with their texts.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vrn::ui
{

class ImprovementView : public juce::Component
{
public:
    struct Item
    {
        juce::String label;       // German; translated when drawn
        juce::String beforeText;  // e.g. "−45,3 dB"; drawn after "vorher "
        juce::String afterText;   // drawn after "nachher "
        float beforeFraction = 0.0f, afterFraction = 0.0f;  // bar lengths, 0 … 1
    };

    ImprovementView();
    void setItems(std::vector<Item> items);
    const std::vector<Item>& getItems() const { return items; }
    void paint(juce::Graphics& g) override;

private:
    std::vector<Item> items;
};

}  // namespace vrn::ui
