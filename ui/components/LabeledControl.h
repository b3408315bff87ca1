#pragma once

// A caption above any control, and the hint text block used inside sections.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

class LabeledControl : public juce::Component
{
public:
    // The control is not owned; the caption (German) is translated when drawn.
    LabeledControl(const juce::String& caption, juce::Component& control);

    juce::Label& captionLabel() { return caption; }
    void resized() override;

private:
    juce::Label caption;
    juce::Component& control;
};

// A label for a hint inside a section: 13 pt in the dim text colour, top left, never squeezed.
void styleHintLabel(juce::Label& label, const juce::String& text);

// The height a label needs to show its text (translated, as it is drawn) wrapped at the width.
int labelHeightFor(const juce::Label& label, int width);

}  // namespace vrn::ui
