/*
 * Draws a compressor's static transfer curve from a local copy of its parameters. It maps -60 … 0
 * dB onto both axes of a square centred in the component, with a grid every 12 dB and a unity
 * diagonal for comparison. The curve is sampled every 0.5 dB through outputFor. An amber line
 * marks the threshold, and a dot marks the current input level on the curve. The view ignores
 * mouse clicks, so presses reach whatever lies beneath.
 */
#include "ui/components/CompCurveView.h"

#include "dsp/Compressor.h"
#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

CompCurveView::CompCurveView()
{
    setTitle(tr("Kompressor"));
    setInterceptsMouseClicks(false, false);
}

void CompCurveView::setParams(const CompParams& params)
{
    comp = params;
    repaint();
}

void CompCurveView::setInputLevel(float db)
{
    inputDb = db;
    repaint();
}

float CompCurveView::outputFor(float x) const
{
    // With auto make-up the gain is derived from threshold, ratio and knee; otherwise the stored
    // make-up is used.
    const double makeup = comp.autoMakeup ? autoMakeupDb(comp.thresholdDb, comp.ratio, comp.kneeDb) : comp.makeupDb;
    // Clamped to the plotted range so the curve and dot never leave the square.
    return static_cast<float>(std::clamp(compressorCurve(x, comp.thresholdDb, comp.ratio, comp.kneeDb) + makeup, -60.0, 0.0));
}

void CompCurveView::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(p.background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    // The square's side is the smaller of width - 48 and height - 32, floored at 0; at 200 × 150
    // that is min(152, 118) = 118.
    const float side = std::min(std::max(0.0f, w - 48.0f), std::max(0.0f, std::max(0.0f, h - 20.0f) - 12.0f));
    // Only the centre of this rectangle is used, so a negative size when the component is small
    // does no harm.
    const auto area = juce::Rectangle<float>(24.0f, 10.0f, w - 48.0f, h - 32.0f);
    const auto square = juce::Rectangle<float>(side, side).withCentre(area.getCentre());
    auto xOf = [&](float db) { return square.getX() + (db + 60.0f) / 60.0f * square.getWidth(); };
    auto yOf = [&](float db) { return square.getBottom() - (db + 60.0f) / 60.0f * square.getHeight(); };

    g.setColour(p.border.withAlpha(0.6f));
    for (int db = -60; db <= 0; db += 12)
    {
        g.drawLine(xOf(static_cast<float>(db)), square.getY(), xOf(static_cast<float>(db)), square.getBottom(), 0.6f);
        g.drawLine(square.getX(), yOf(static_cast<float>(db)), square.getRight(), yOf(static_cast<float>(db)), 0.6f);
    }
    g.setColour(p.textFaint);
    // Output equals input along this diagonal, so the curve's distance below it shows the gain
    // reduction.
    g.drawLine(square.getX(), square.getBottom(), square.getRight(), square.getY(), 1.0f);

    juce::Path curve;
    curve.startNewSubPath(xOf(-60.0f), yOf(outputFor(-60.0f)));
    // Steps of 0.5 are exact in binary floating point, so the loop ends exactly at 0 dB after 120
    // segments.
    for (float x = -59.5f; x <= 0.0f; x += 0.5f)
        curve.lineTo(xOf(x), yOf(outputFor(x)));
    g.setColour(comp.enabled ? p.accent : p.textFaint);
    g.strokePath(curve, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour(p.amber.withAlpha(0.6f));
    g.drawLine(xOf(comp.thresholdDb), square.getY(), xOf(comp.thresholdDb), square.getBottom(), 1.0f);

    // Inputs at or below -60 dB show no dot, and louder inputs are pinned to the 0 dB edge.
    if (inputDb > -60.0f)
    {
        const float x = std::min(inputDb, 0.0f);
        const auto dot = juce::Rectangle<float>(8.0f, 8.0f).withCentre({xOf(x), yOf(outputFor(x))});
        g.setColour(juce::Colours::white);
        g.fillEllipse(dot);
        // A white dot alone vanishes on the light theme's background.
        g.setColour(comp.enabled ? p.accent : p.textFaint);
        g.drawEllipse(dot, 1.5f);
    }

    g.setColour(p.textFaint);
    g.setFont(uiFont(10.0f));
    g.drawText(tr("Eingang (dB)"), juce::Rectangle<float>(square.getX(), square.getBottom() + 1.0f, side, 12.0f),
               juce::Justification::centred, false);
}

}  // namespace vrn::ui
