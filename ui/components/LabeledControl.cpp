/*
 * Puts a caption above a control that it only refers to and does not own. Two helpers serve hint
 * labels in sections: one styles a label, and the other measures the height its wrapped text needs
 * as drawn, so a layout can size it.
 */
#include "ui/components/LabeledControl.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

LabeledControl::LabeledControl(const juce::String& text, juce::Component& target) : control(target)
{
    caption.setText(text, juce::dontSendNotification);
    caption.setFont(uiFont(13.0f));
    caption.setColour(juce::Label::textColourId, palette().textDim);
    caption.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(caption);
    addAndMakeVisible(control);
    // A title already set on the control is kept; only an untitled control gets the caption's
    // translation.
    if (control.getTitle().isEmpty())
        control.setTitle(tr(text));  // what a screen reader announces for the control
}

void LabeledControl::resized()
{
    const int h = getHeight();
    // The caption gets up to 18 px, then a gap of up to 8 px, then the control at most 30 px high;
    // e.g. a height of 70 gives 18, 8 and 30, leaving 14 px empty.
    const int t = std::min(h, 18);
    const int u = std::min(h - t, 8);
    caption.setBounds(0, 0, getWidth(), t);
    control.setBounds(0, t + u, getWidth(), std::min(h - t - u, 30));
}

void styleHintLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(uiFont(13.0f));
    label.setColour(juce::Label::textColourId, palette().textDim);
    label.setJustificationType(juce::Justification::topLeft);
    label.setMinimumHorizontalScale(1.0f);
}

int labelHeightFor(const juce::Label& label, int width)
{
    // Editable labels, and labels marked with shownAsIsProperty, are measured with their text as
    // it stands. All others are measured with the translation, which is what they draw.
    const bool asIs = label.isEditable() || static_cast<bool>(label.getProperties().getWithDefault(shownAsIsProperty, false));
    const auto text = asIs ? label.getText() : tr(label.getText());
    if (text.isEmpty() || width <= 0)
        return 0;
    juce::AttributedString attributed;
    attributed.append(text, label.getFont());
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    const auto border = label.getBorderSize();
    // The text wraps at the width inside the label's border. The layout height is rounded up, then
    // the border's top and bottom plus 2 px are added.
    layout.createLayout(attributed, static_cast<float>(width - border.getLeftAndRight()));
    return static_cast<int>(std::ceil(layout.getHeight())) + border.getTopAndBottom() + 2;
}

}  // namespace vrn::ui
