/*
 * Paints the analyser's spectrum before and after the chain over a -90 … 0 dB grid. The page
 * background, outline, grid and legend go into a cached backdrop that is drawn again only when the
 * size, pixel scale, palette or language changes. Each repaint draws the two curves fresh from the
 * analyser's current bins.
 */
#include "ui/components/FrequencyView.h"

#include "translation/Translation.h"
#include "ui/components/PlotDrawing.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

FrequencyView::FrequencyView(const FrequencyAnalyser& source) : analyser(source)
{
    setTitle(tr("Spektrum"));
    setInterceptsMouseClicks(false, false);
    setOpaque(true);
}

void FrequencyView::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The plot leaves 36 px on the left for the dB labels, 10 px above, and 20 + 14 px below for
    // the frequency labels, clamped at zero; e.g. a 400×200 view gives a plot at (36, 10) of
    // 328×166.
    const juce::Rectangle<float> plot(36.0f, 10.0f, std::max(0.0f, w - 72.0f), std::max(0.0f, std::max(0.0f, h - 20.0f) - 14.0f));
    backdrop.draw(g, *this, [&](juce::Graphics& b) {
        b.fillAll(p.background);  // the page, also around the corners
        // Outlined, so that the view shows on the page's own background too.
        b.setColour(p.border.withAlpha(0.7f));
        b.drawRoundedRectangle(getLocalBounds().toFloat().reduced(0.5f), 8.0f, 1.0f);
        // The grid and both curves use the same -90 … 0 dB range, so they line up; 15 dB steps
        // give seven lines.
        drawFrequencyGrid(b, plot, -90.0f, 0.0f, 15.0f);
        b.setFont(uiFont(11.0f));
        b.setColour(p.accent);
        b.drawText(tr("bearbeitet"), juce::Rectangle<float>(plot.getRight() - 150.0f, 12.0f, 70.0f, 14.0f),
                   juce::Justification::centredRight, false);
        b.setColour(p.textFaint);
        b.drawText(tr("original"), juce::Rectangle<float>(plot.getRight() - 70.0f, 12.0f, 66.0f, 14.0f),
                   juce::Justification::centredRight, false);
    });
    // The unfilled original curve goes down first, so the filled processed curve lies on top of
    // it.
    drawLevelCurve(g, analyser.before(), analyser.binWidth(), plot, -90.0f, 0.0f, p.textFaint, false);
    drawLevelCurve(g, analyser.after(), analyser.binWidth(), plot, -90.0f, 0.0f, p.accent, true);
}

}  // namespace vrn::ui
