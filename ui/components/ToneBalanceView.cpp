/*
 * Plots three dB curves over a logarithmic frequency axis from 90 Hz to 14 kHz. setData stores the
 * lists and repaints. xOf and yOf map values into the plot inside fixed margins, and curveOf turns
 * one list into a path over the shared frequencies. paint draws, in order, the grid, the axis
 * labels, the shaded band above the upper limit, the curves and the legend, so later layers lie on
 * top.
 */
#include "ui/components/ToneBalanceView.h"

#include "translation/Translation.h"
#include "ui/components/Knob.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

namespace
{

// The plot's origin inside the component is 44 px in, for the dB labels, and 36 px down, for the
// legend. The two frequencies are the axis ends that curve points are kept within.
constexpr float x0 = 44.0f, y0 = 36.0f, lowHz = 90.0f, highHz = 14000.0f;

}  // namespace

ToneBalanceView::ToneBalanceView()
{
    setTitle(tr("Studio-Ziel"));
    setInterceptsMouseClicks(false, false);
}

void ToneBalanceView::setData(std::vector<float> f, std::vector<float> b, std::vector<float> t, std::vector<float> a, float limit)
{
    frequencies = std::move(f);
    before = std::move(b);
    target = std::move(t);
    after = std::move(a);
    upperLimit = limit;
    repaint();
}

float ToneBalanceView::xOf(float hz) const
{
    // 58 px is 44 px on the left plus 14 px on the right. At width 458 the axis is 400 px long: 90
    // Hz lands at x 44, 1 kHz at about 235 and 14 kHz at 444.
    const float w = std::max(0.0f, static_cast<float>(getWidth()) - 58.0f);
    return x0 + w * std::log(hz / lowHz) / std::log(highHz / lowHz);
}

float ToneBalanceView::yOf(float db) const
{
    const float h = std::max(0.0f, static_cast<float>(getHeight()) - 66.0f);
    // Levels are clamped to −24…+12 dB. The plot is 66 px less than the height: 36 px at the top
    // and 30 px at the bottom for the frequency labels. At height 246, +12 dB is at y 36, 0 dB at
    // 96 and −24 dB at 216.
    return y0 + h - (std::clamp(db, -24.0f, 12.0f) + 24.0f) * h / 36.0f;
}

juce::Path ToneBalanceView::curveOf(const std::vector<float>& values) const
{
    juce::Path path;
    bool started = false;
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const float f = frequencies[i];
        // Points off the axis or past 1.15 times the upper limit are left out. The path joins
        // straight to the next kept point, and it stays empty if no point is kept. With a limit of
        // 8000 Hz, points up to 9200 Hz are drawn.
        if (f < lowHz || f > highHz || f > lastDrawnFrequency())
            continue;
        if (!started)
            path.startNewSubPath(xOf(f), yOf(values[i]));
        else
            path.lineTo(xOf(f), yOf(values[i]));
        started = true;
    }
    return path;
}

void ToneBalanceView::paint(juce::Graphics& g)
{
    const size_t n = frequencies.size();
    // Empty or mismatched lists draw nothing at all, not even the card, because curveOf indexes
    // every list by the frequency index.
    if (n == 0 || before.size() != n || target.size() != n || after.size() != n)
        return;
    const auto& p = palette();
    const float w = std::max(0.0f, static_cast<float>(getWidth()) - 58.0f);
    const float h = std::max(0.0f, static_cast<float>(getHeight()) - 66.0f);
    g.setColour(p.card);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    g.setFont(uiFont(11.0f));
    for (const int db : {-18, -12, -6, 0, 6})
    {
        const float y = yOf(static_cast<float>(db));
        // The 0 dB line is drawn stronger than the other grid lines.
        g.setColour(p.border.withAlpha(db == 0 ? 0.9f : 0.4f));
        g.fillRect(x0, y, w, 1.0f);
        g.setColour(p.textFaint);
        g.drawText(juce::String(db), juce::Rectangle<float>(6.0f, y - 7.0f, 34.0f, 14.0f), juce::Justification::centredLeft, false);
    }
    for (const int hz : {100, 250, 500, 1000, 2000, 4000, 8000})
        g.drawText(formatFrequency(hz), juce::Rectangle<float>(xOf(static_cast<float>(hz)) - 30.0f, y0 + h + 2.0f, 60.0f, 14.0f),
                   juce::Justification::centred, false);

    // Only a limit below the axis end shades anything. The band runs from the limit to the right
    // edge, starting at the left edge when the limit lies below 90 Hz.
    if (upperLimit < highHz)
    {
        const float from = std::max(x0, xOf(upperLimit));
        // Alpha 31 of 255, about 12%.
        g.setColour(p.textFaint.withAlpha(static_cast<juce::uint8>(31)));
        g.fillRect(from, y0, x0 + w - from, h);
    }

    const juce::PathStrokeType solid(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path dashed;
    const float dashes[] = {5.0f, 4.0f};
    // The dashed target is made into an outline path and filled. It is drawn first so the measured
    // curves lie over it, and "after" is drawn last and thickest.
    juce::PathStrokeType(1.6f).createDashedStroke(dashed, curveOf(target), dashes, 2);
    const auto targetColour = p.textDim, beforeColour = p.textFaint.brighter(0.2f), afterColour = p.accent;
    g.setColour(targetColour);
    g.fillPath(dashed);
    g.setColour(beforeColour);
    g.strokePath(curveOf(before), solid);
    g.setColour(afterColour);
    g.strokePath(curveOf(after), juce::PathStrokeType(2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Legend along the top.
    const auto font = uiFont(12.0f);
    g.setFont(font);
    float x = 14.0f;
    const std::pair<const char*, juce::Colour> legend[] = {
        {"Dein Mikrofon vorher", beforeColour}, {"Studio-Ziel", targetColour}, {"Nachher", afterColour}};
    for (const auto& [text, colour] : legend)
    {
        const auto label = tr(text);
        const float textWidth = juce::GlyphArrangement::getStringWidth(font, label);
        g.setColour(colour);
        g.fillRoundedRectangle(x, 12.0f, 14.0f, 4.0f, 2.0f);
        g.setColour(p.textDim);
        g.drawText(label, juce::Rectangle<float>(x + 20.0f, 6.0f, textWidth + 4.0f, 16.0f), juce::Justification::centredLeft, false);
        // The next entry starts after the 20 px swatch and gap, the label with its 4 px padding,
        // and 14 px of space.
        x += textWidth + 38.0f;
    }
}

}  // namespace vrn::ui
