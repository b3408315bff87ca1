#pragma once

// A titled card that lays out its controls in rows, with an optional "Aktiv" switch, a chart
// above the controls and a side component on the right; and the column layout that places
// sections on a page.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vrn::ui
{

class Section : public juce::Component
{
public:
    Section(juce::String title, juce::String description, bool withSwitch);

    // Changes the painted title (German; translated when drawn).
    void setHeading(juce::String text);
    const juce::String& heading() const { return title; }

    // The switch labelled "Aktiv"; null for a section without one.
    juce::ToggleButton* enableSwitch() { return toggle.get(); }

    // Controls are laid out in the order added, each with its width; not owned.
    void addControl(juce::Component& control, int width);
    void setChart(juce::Component* chart, int desiredHeight);
    void setSide(juce::Component* side, int desiredWidth);

    // The area below the title and description and above the bottom margin, 16 px in from
    // each side, where a page places children that the section does not lay out itself.
    juce::Rectangle<int> innerArea() const;

    // The height this section needs at the given column width.
    int heightFor(int columnWidth) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    struct Control
    {
        juce::Component* component;
        int width;
    };

    juce::String title, description;
    std::unique_ptr<juce::ToggleButton> toggle;
    std::vector<Control> controls;
    juce::Component* chart = nullptr;
    int chartHeight = 0;
    juce::Component* side = nullptr;
    int sideWidth = 0;
};

// Places the sections in columns (0 = one column below 1151 px, else two): each goes into the
// column whose bottom is highest up (the left one on a tie). Returns the lowest column bottom.
int layoutColumns(const std::vector<Section*>& sections, int width, int startY, int columns = 0);

}  // namespace vrn::ui
