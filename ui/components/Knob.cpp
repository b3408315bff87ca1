/*
 * A rotary control made of a title label above a slider with an editable value box below. The
 * options set the range, the skew around a midpoint, the decimals, the suffix and the value a
 * double click resets to. Frequency knobs also get Hz/kHz text conversions. The nested Dial steps
 * by fractions of the travel on key presses and hands the wheel to its parents while the page is
 * scrolling.
 */
#include "ui/components/Knob.h"

#include "ui/components/WheelScroll.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

juce::String formatFrequency(double hz)
{
    if (hz >= 1000.0)
        return juce::String(hz / 1000.0, hz >= 10000.0 ? 1 : 2) + " kHz";
    return juce::String(juce::roundToInt(hz)) + " Hz";
}

double parseFrequency(const juce::String& text)
{
    // Units and spaces are dropped first and a decimal comma becomes a point: "2,5 kHz" → "2.5" →
    // 2500. A "k" anywhere in the text multiplies by 1000.
    const auto number = text.retainCharacters("0123456789.,").replaceCharacter(',', '.');
    const double value = number.getDoubleValue();
    return text.containsIgnoreCase("k") ? value * 1000.0 : value;
}

Knob::Knob(const Options& options)
{
    title.setText(options.title, juce::dontSendNotification);
    title.setFont(uiFont(13.0f));
    title.setColour(juce::Label::textColourId, palette().textDim);
    title.setJustificationType(juce::Justification::centred);
    title.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(title);

    dial.setRange(options.minimum, options.maximum, options.step);
    // The skew applies only when the midpoint is strictly inside the range; otherwise the travel
    // stays linear.
    if (options.midpoint > options.minimum && options.midpoint < options.maximum)
        dial.setSkewFactorFromMidPoint(options.midpoint);
    dial.setNumDecimalPlacesToDisplay(std::max(0, options.decimals));
    dial.setTextValueSuffix(options.suffix);
    dial.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 18);

    // Picks 0 for a range that crosses 0, else a positive midpoint, else the minimum. The result
    // is then clamped into the range.
    double reset = options.minimum;
    if (options.minimum < 0.0 && options.maximum > 0.0)
        reset = 0.0;
    else if (options.midpoint > 0.0)
        reset = options.midpoint;
    dial.setDoubleClickReturnValue(true, juce::jlimit(options.minimum, options.maximum, reset));

    if (options.frequency)
    {
        dial.textFromValueFunction = [](double value) { return formatFrequency(value); };
        dial.valueFromTextFunction = [](const juce::String& text) { return parseFrequency(text); };
    }
    // Screen readers and keyboard users meet the knob by its title.
    dial.setTitle(tr(options.title));
    dial.setWantsKeyboardFocus(true);
    addAndMakeVisible(dial);
}

void Knob::Dial::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheelScroll::isScrolling())
        juce::Component::mouseWheelMove(e, wheel);  // to the parents, up to the page's scroll area
    else
        juce::Slider::mouseWheelMove(e, wheel);
}

bool Knob::Dial::keyPressed(const juce::KeyPress& key)
{
    // Keys with Ctrl, Alt or Command return false, so those shortcuts reach other components.
    if (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown() || key.getModifiers().isCommandDown())
        return false;
    const int code = key.getKeyCode();
    // Movement is measured in proportion of the travel, not in value, so a skewed frequency knob
    // moves evenly along its visible arc.
    const double position = valueToProportionOfLength(getValue());
    double target = position;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = position + 0.01;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = position - 0.01;
    else if (code == juce::KeyPress::pageUpKey)
        target = position + 0.1;
    else if (code == juce::KeyPress::pageDownKey)
        target = position - 0.1;
    else if (code == juce::KeyPress::homeKey)
        target = 0.0;
    else if (code == juce::KeyPress::endKey)
        target = 1.0;
    else
        return false;

    const double current = getValue();
    double value = proportionOfLengthToValue(juce::jlimit(0.0, 1.0, target));
    // At least one step in the key's direction, so that a fine step never swallows the press.
    if (getInterval() > 0.0 && std::abs(snapValue(value, notDragging) - current) < getInterval() * 0.5)
        value = current + (target > position ? getInterval() : -getInterval());
    // The value is clamped to the range, and listeners are notified before keyPressed returns.
    setValue(juce::jlimit(getMinimum(), getMaximum(), value), juce::sendNotificationSync);
    return true;
}

void Knob::resized()
{
    auto area = getLocalBounds();
    // The title takes up to 18 px at the top, and the dial with its value box fills the rest.
    title.setBounds(area.removeFromTop(std::min(getHeight(), 18)));
    dial.setBounds(area);
}

}  // namespace vrn::ui
