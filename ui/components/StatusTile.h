#pragma once

// A small titled card with a coloured dot and a value, for the dashboard's status overview.
// Repaints only when what it shows changes. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

class StatusTile : public juce::Component
{
public:
    explicit StatusTile(juce::String title);

    // The value (German; translated when drawn) and the dot's colour.
    void setStatus(const juce::String& value, juce::Colour colour);
    const juce::String& getValue() const { return value; }
    juce::Colour getColour() const { return colour; }

    void paint(juce::Graphics& g) override;

private:
    juce::String title, value;
    juce::Colour colour;
};

}  // namespace vrn::ui
