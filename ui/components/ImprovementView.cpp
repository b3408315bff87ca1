/*
 * Draws a card with a heading and one row per item given to setItems. Each row has a wrapped label
 * on the left and two horizontal bars: the faint "before" bar 18 px above the accent "after" bar,
 * each with its text to the right. Rows start at y 51 and are 46 px apart. The view never resizes
 * itself to fit its rows.
 */
#include "ui/components/ImprovementView.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

ImprovementView::ImprovementView()
{
    setTitle(tr("Vorher → Nachher (gemessen an deiner Aufnahme)"));
    setInterceptsMouseClicks(false, false);
}

void ImprovementView::setItems(std::vector<Item> newItems)
{
    // Replaces every row at once and repaints.
    items = std::move(newItems);
    repaint();
}

void ImprovementView::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const int w = getWidth();
    g.setColour(p.card);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    g.setColour(p.text);
    g.setFont(uiFont(13.5f, true));
    g.drawText(tr("Vorher → Nachher (gemessen an deiner Aufnahme)"), juce::Rectangle<int>(14, 6, w - 28, 18),
               juce::Justification::centredLeft, true);

    // Labels take a third of the width, up to 230 px. The bars start 22 px after the labels and
    // leave 150 px on the right for their texts; e.g. a width of 600 gives 200 px labels and bars
    // from x 222, 228 px long.
    const int labelWidth = std::min(w / 3, 230);
    const float bx = static_cast<float>(labelWidth + 22);
    const float bw = std::max(0.0f, static_cast<float>(w) - bx - 150.0f);
    auto bar = [&](float y, float fraction, juce::Colour colour, const juce::String& text, bool after) {
        g.setColour(p.border.withAlpha(0.35f));
        g.fillRoundedRectangle(bx, y, bw, 12.0f, 6.0f);
        g.setColour(colour);
        // Fractions outside 0 … 1 are clamped, and the fill is at least the 6 px corner radius
        // long, so a fraction of 0 still shows a stub.
        g.fillRoundedRectangle(bx, y, std::max(bw * std::clamp(fraction, 0.0f, 1.0f), 6.0f), 12.0f, 6.0f);
        g.setColour(after ? p.text : p.textDim);
        g.setFont(uiFont(12.5f, after));
        g.drawText(tr(text), juce::Rectangle<float>(bx + bw + 10.0f, y - 3.0f, 140.0f, 18.0f), juce::Justification::centredLeft, true);
    };

    float y = 51.0f;
    for (const auto& item : items)
    {
        g.setColour(p.textDim);
        g.setFont(uiFont(13.0f));
        // The label spans both bars (36 px from y − 21) and may wrap onto two lines without being
        // squeezed.
        g.drawFittedText(tr(item.label), juce::Rectangle<int>(14, static_cast<int>(y) - 21, labelWidth, 36), juce::Justification::centredLeft, 2,
                         1.0f);
        bar(y - 18.0f, item.beforeFraction, p.textFaint, "vorher " + item.beforeText, false);
        bar(y, item.afterFraction, p.accent, "nachher " + item.afterText, true);
        y += 46.0f;
    }
}

}  // namespace vrn::ui
