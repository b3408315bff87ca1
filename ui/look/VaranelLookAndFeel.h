#pragma once

// The program's one look and feel: the palette mapped onto the framework's colours, the interface
// font, and the drawing of the standard controls. Every text a standard control draws goes
// through tr. Owned by the application, installed as the default for every component.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

// The framework's default sans-serif typeface, regular or bold.
juce::Font uiFont(float height, bool bold = false);

// A label with this property set shows its text as it is: the page composed it from texts
// already translated around a name that must stay as it is (a device's name).
inline const juce::Identifier shownAsIsProperty{"shownAsIs"};

class VaranelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VaranelLookAndFeel();

    // Makes the colour scheme and colour table match the palette in force.
    void applyColours();

    // Only the thumb, slim and rounded; no track.
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool over, bool down) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int) override { return uiFont(14.0f, true); }
    // The translated text, in a colour that stays readable on the button's own background.
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool over, bool down) override;
    // A switch: a rounded track with a white knob, the translated text to its right.
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool over, bool down) override;

    // The framework's box with translated texts, 25 px more room on every side.
    static constexpr int alertMargin = 25;
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3, juce::MessageBoxIconType icon, int buttons,
                                         juce::Component* associated) override;
    // The box's card with its icon wholly inside it (the framework lets it run over the
    // corner) and the text where the larger box has it.
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;

    // The framework's items, laid out and drawn with the translated text.
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool separator, bool active,
                           bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcut, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool separator, int standardHeight, int& idealWidth,
                                   int& idealHeight) override;

    // A rounded box with a chevron; the selected text is the box's own label. The framework
    // gives that label the combo box font.
    void drawComboBox(juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override { return uiFont(14.0f); }
    // The hint shown while nothing is chosen, translated.
    void drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;

    // The label's own font, never squeezed; texts the user cannot edit are translated (unless
    // marked to be shown as they are).
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override { return label.getFont(); }

    // A thin track filled up to a round thumb, across or upright.
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position, float minPosition,
                          float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    // An arc filled from the start, or from 0 for ranges on both sides of it, round a knob with a
    // pointer.
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                          float endAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;

    // The framework's tip, measured and drawn with the translated text.
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> screenPosition,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
};

}  // namespace vrn::ui
