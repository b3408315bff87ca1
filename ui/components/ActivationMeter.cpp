/*
 * Shows an input level against a movable threshold on a bar that maps -80 … 0 dB linearly between
 * 2 px insets on each side. The owner pushes level, threshold and gate state in through setValues.
 * The level is smoothed there so that it rises at once and decays gradually. Mouse presses, drags
 * and arrow keys go through setThreshold. It rounds to 0.5 dB and calls onThresholdChanged on
 * every move. onThresholdCommitted fires once on mouse release and once per key press, so a drag
 * yields many changes but one commit.
 */
#include "ui/components/ActivationMeter.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

ActivationMeter::ActivationMeter()
{
    setTitle(tr("Schwelle"));
    setWantsKeyboardFocus(true);
}

void ActivationMeter::setValues(float levelDb, float newThreshold, bool isOpen, bool isEnabled)
{
    raw = levelDb;
    // The smoothed level jumps up to a louder reading but closes only the fraction fall of the gap
    // to a quieter one; with smoothed -20, level -40 and fall 0.35 it becomes -20 + (-20) × 0.35 =
    // -27.
    smoothed = levelDb > smoothed ? levelDb : smoothed + (levelDb - smoothed) * fall;
    // A threshold set from outside is taken as given, neither rounded nor reported through
    // onThresholdChanged.
    thresholdDb = newThreshold;
    open = isOpen;
    enabled = isEnabled;
    repaint();
}

float ActivationMeter::xOf(float db) const
{
    const float inner = static_cast<float>(std::max(0, getWidth() - 4));
    // Readings outside -80 … 0 dB pin to the bar's ends; with width 84 (inner 80) -40 dB lands at
    // 2 + 40 × 80 / 80 = 42.
    return 2.0f + (std::clamp(db, -80.0f, 0.0f) + 80.0f) * inner / 80.0f;
}

void ActivationMeter::dragTo(int x)
{
    const int inner = std::max(0, getWidth() - 4);
    if (inner == 0)
        return;  // no bar to point at
    const float clamped = static_cast<float>(std::clamp(x, 2, inner + 2));
    // Inverse of xOf after clamping the pointer to the bar: x 42 with inner 80 gives 40 × 80 / 80
    // - 80 = -40 dB.
    setThreshold((clamped - 2.0f) * 80.0f / static_cast<float>(inner) - 80.0f);
}

void ActivationMeter::setThreshold(float db)
{
    // Rounds to the nearest 0.5 dB before clamping: -40.3 → -80.6 → -81 → -40.5. The callback runs
    // on every call, even when the value did not change.
    thresholdDb = std::clamp(std::round(db * 2.0f) / 2.0f, -80.0f, 0.0f);
    if (onThresholdChanged)
        onThresholdChanged(thresholdDb);
    repaint();
}

void ActivationMeter::mouseUp(const juce::MouseEvent&)
{
    if (onThresholdCommitted)
        onThresholdCommitted();
}

// Left and right (or down and up) move the threshold by 0.5 dB, with Shift by 5 dB; each press
// is a finished change.
bool ActivationMeter::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    float step = 0.0f;
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        step = 0.5f;
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        step = -0.5f;
    else
        return false;
    // Shift multiplies the step by ten. Pressing up at 0 dB clamps back to 0 but still reports a
    // change and a commit.
    setThreshold(thresholdDb + (key.getModifiers().isShiftDown() ? step * 10.0f : step));
    if (onThresholdCommitted)
        onThresholdCommitted();
    return true;
}

void ActivationMeter::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const float inner = static_cast<float>(std::max(0, getWidth() - 4));
    // The bar is the height less 30 px, floored at 0, leaving 8 px above for the knob and the rest
    // below for the scale labels; a height of 60 gives a 30 px bar.
    const float barHeight = static_cast<float>(std::max(0, std::max(0, getHeight() - 16) - 14));

    g.setColour(p.background);
    g.fillRoundedRectangle(2.0f, 8.0f, inner, barHeight, 6.0f);
    // Outlined, so that the empty bar shows on the page's own background too.
    g.setColour(p.border.withAlpha(0.8f));
    g.drawRoundedRectangle(2.5f, 8.5f, inner - 1.0f, barHeight - 1.0f, 6.0f, 1.0f);
    g.setColour(p.red.withAlpha(static_cast<juce::uint8>(20)));
    // The faint red tint covers the span from the left end up to the threshold, the range in which
    // the gate stays shut.
    g.fillRoundedRectangle(2.0f, 8.0f, std::max(0.0f, xOf(thresholdDb) - 2.0f), barHeight, 6.0f);

    g.setColour(!enabled ? p.textFaint : open ? p.green : p.amber.withAlpha(0.65f));
    // The level fill is inset 3 px top and bottom and is never narrower than 2 px, so even silence
    // leaves a sliver showing.
    g.fillRect(2.0f, 11.0f, std::max(0.0f, std::max(xOf(smoothed), 4.0f) - 2.0f), std::max(0.0f, barHeight - 6.0f));

    const float tx = xOf(thresholdDb);
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(tx - 2.0f, 3.0f, 4.0f, barHeight + 10.0f, 2.0f);
    g.setColour(p.accent);
    g.fillEllipse(tx - 7.0f, -1.0f, 14.0f, 14.0f);
    if (hasKeyboardFocus(false))
    {
        g.setColour(p.text);
        g.drawEllipse(tx - 8.0f, -2.0f, 16.0f, 16.0f, 1.5f);
    }

    g.setColour(p.textFaint);
    g.setFont(uiFont(11.0f));
    // Centred under their place, but the end labels kept inside the meter rather than cut.
    const float lastLabelX = std::max(0.0f, static_cast<float>(getWidth()) - 32.0f);
    // One label every 10 dB, each in a 32 px box centred on its position and clamped into 0 …
    // width - 32.
    for (int db = -80; db <= 0; db += 10)
        g.drawText(juce::String(db),
                   juce::Rectangle<float>(std::clamp(xOf(static_cast<float>(db)) - 16.0f, 0.0f, lastLabelX), barHeight + 10.0f, 32.0f,
                                          12.0f),
                   juce::Justification::centred, false);

    // The status text is chosen in the same order as the fill colour: disabled first, then open,
    // then muted.
    const juce::String state = !enabled ? juce::String::fromUTF8("Sprachaktivierung aus – Mikro immer offen")
                               : open   ? juce::String("MIKRO OFFEN")
                                        : juce::String("stumm (unter Schwelle)");
    const auto text = tr(state) + juce::String::fromUTF8("   ·   ") + tr("Schwelle") + " " + juce::String(thresholdDb, 1) + " dB";
    g.setColour(p.text);
    g.setFont(uiFont(12.0f, true));
    g.drawText(text, juce::Rectangle<float>(12.0f, 8.0f, std::max(0.0f, inner - 20.0f), barHeight), juce::Justification::centredRight,
               true);
}

}  // namespace vrn::ui
