#pragma once

// A rotary control with its title above and an editable value box below, and the text forms
// of frequencies that frequency knobs show and accept.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

// 250 -> "250 Hz", 1000 -> "1.00 kHz", 12500 -> "12.5 kHz".
juce::String formatFrequency(double hz);
// "2,5 kHz" -> 2500, "800 Hz" -> 800; digits, "." and "," only, times 1000 with a "k".
double parseFrequency(const juce::String& text);

class Knob : public juce::Component
{
public:
    struct Options
    {
        juce::String title;  // German; translated when drawn
        double minimum = 0.0, maximum = 1.0, step = 0.0;
        juce::String suffix;  // after the number, e.g. " dB"
        double midpoint = 0.0;  // at the middle of the travel when strictly inside the range
        int decimals = 1;
        bool frequency = false;
    };

    explicit Knob(const Options& options);

    juce::Slider& slider() { return dial; }
    juce::Label& titleLabel() { return title; }
    // The value a double click returns to: 0 for a range across 0, else the midpoint when above
    // 0, else the minimum; always inside the range.
    double resetValue() const { return dial.getDoubleClickReturnValue(); }

    void resized() override;

private:
    // Arrow keys move by a hundredth of the travel (at least one step), Page Up and Page Down by
    // a tenth, Home and End to the ends: the framework's one step of 1 Hz would take a keyboard
    // user thousands of presses across a frequency knob.
    class Dial : public juce::Slider
    {
    public:
        Dial() : juce::Slider(RotaryHorizontalVerticalDrag, TextBoxBelow) {}
        bool keyPressed(const juce::KeyPress& key) override;
        // While the page is being scrolled the wheel goes on scrolling it.
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void focusGained(FocusChangeType) override { repaint(); }
        void focusLost(FocusChangeType) override { repaint(); }
    };

    juce::Label title;
    Dial dial;
};

}  // namespace vrn::ui
