#pragma once

// The program's one look and feel: the palette mapped onto the framework's colours, and the
// interface font. Owned by the application, installed as the default for every component.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

// The framework's default sans-serif typeface, regular or bold.
juce::Font uiFont(float height, bool bold = false);

class VaranelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VaranelLookAndFeel();

    // Makes the colour scheme and colour table match the palette in force.
    void applyColours();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int) override { return uiFont(14.0f, true); }
    // The translated text, in a colour that stays readable on the button's own background.
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool over, bool down) override;
    // The framework's box with translated texts, 25 px more room on every side.
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3, juce::MessageBoxIconType icon, int buttons,
                                         juce::Component* associated) override;
};

}  // namespace vrn::ui
