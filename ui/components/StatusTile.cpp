/*
 * Draws a rounded status card with a coloured dot, a title and a value, translating both at paint
 * time. setStatus stores the untranslated text and repaints only when something changed.
 */
#include "ui/components/StatusTile.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

StatusTile::StatusTile(juce::String tileTitle) : title(std::move(tileTitle)), colour(palette().textFaint)
{
    // The accessible title is translated once, here. The painted title is translated on every
    // paint.
    setTitle(tr(title));
    // Display only: clicks and hovers go through to whatever lies beneath.
    setInterceptsMouseClicks(false, false);
}

void StatusTile::setStatus(const juce::String& newValue, juce::Colour newColour)
{
    // An unchanged text and colour skip both the screen-reader update and the repaint.
    if (newValue == value && newColour == colour)
        return;
    value = newValue;
    colour = newColour;
    setDescription(tr(value));  // what a screen reader reads after the title
    repaint();
}

void StatusTile::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(p.card);
    g.fillRoundedRectangle(bounds, 8.0f);
    g.setColour(p.border.withAlpha(0.7f));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 8.0f, 1.0f);
    g.setColour(colour);
    g.fillEllipse(12.0f, 14.0f, 8.0f, 8.0f);
    g.setColour(p.textDim);
    g.setFont(uiFont(12.0f));
    g.drawText(tr(title), juce::Rectangle<int>(30, 8, getWidth() - 36, 18), juce::Justification::centredLeft, true);
    g.setColour(p.text);
    g.setFont(uiFont(14.5f, true));
    // The value may wrap to two lines and be squeezed to 80% width before it is cut.
    g.drawFittedText(tr(value), juce::Rectangle<int>(12, 28, getWidth() - 32, getHeight() - 20), juce::Justification::topLeft, 2,
                     0.8f);
}

}  // namespace vrn::ui
