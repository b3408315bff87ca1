/*
 * Maps 20 Hz … 20 kHz logarithmically onto x and a dB range linearly onto y inside a plot
 * rectangle. The grid and the level curves are both drawn through these mappings. The curve drawer
 * turns each 2 px column back into a frequency span to pick its bins. CachedBackdrop keeps a
 * plot's unchanging parts as an image at the physical pixel scale and repaints that image only
 * when its size, scale, palette mark or language changes.
 */
#include "ui/components/PlotDrawing.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

float frequencyToX(const juce::Rectangle<float>& plot, double hz)
{
    const double f = std::clamp(hz, 20.0, 20000.0);
    // Three decades span the width; e.g. 1 kHz lies at log(50)/log(1000) ≈ 57 % of it.
    return plot.getX() + plot.getWidth() * static_cast<float>(std::log(f / 20.0) / std::log(1000.0));
}

double xToFrequency(const juce::Rectangle<float>& plot, float x)
{
    // With a zero-width plot, every x gives 20 Hz; an x outside the plot is clamped to the nearest
    // end.
    const double t = plot.getWidth() > 0.0f ? std::clamp((x - plot.getX()) / plot.getWidth(), 0.0f, 1.0f) : 0.0;
    return 20.0 * std::pow(1000.0, t);
}

namespace
{

float levelToY(const juce::Rectangle<float>& plot, float v, float lo, float hi)
{
    // lo maps to the bottom and hi to the top; e.g. -45 in -90 … 0 lands at the vertical middle.
    return plot.getBottom() + (v - lo) * (plot.getY() - plot.getBottom()) / (hi - lo);
}

}  // namespace

void drawFrequencyGrid(juce::Graphics& g, const juce::Rectangle<float>& plot, float lo, float hi, float step)
{
    const auto& p = palette();
    g.setFont(uiFont(10.0f));
    for (const int hz : {50, 100, 200, 500, 1000, 2000, 5000, 10000})
    {
        // Lines are snapped to whole pixels so they stay one pixel wide.
        const int x = static_cast<int>(frequencyToX(plot, hz));
        g.setColour(p.border.withAlpha(static_cast<juce::uint8>(0x99)));
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x), plot.getY(), 1.0f, plot.getHeight()));
        g.setColour(p.textFaint);
        // 1000 and above read as "1k", "2k", "5k", "10k".
        const auto text = hz < 1000 ? juce::String(hz) : juce::String(hz / 1000) + "k";
        g.drawText(text, juce::Rectangle<float>(static_cast<float>(x) - 20.0f, plot.getBottom() + 1.0f, 40.0f, 12.0f),
                   juce::Justification::centred, false);
    }
    // The 0.01 margin keeps the line at hi despite float error in the repeated additions; -90 … 0
    // in steps of 15 draws seven lines.
    for (float v = lo; v <= hi + 0.01f; v += step)
    {
        const int y = static_cast<int>(levelToY(plot, v, lo, hi));
        g.setColour(std::abs(v) < 0.001f ? p.border.brighter(0.2f) : p.border.withAlpha(static_cast<juce::uint8>(0x73)));
        g.fillRect(juce::Rectangle<float>(plot.getX(), static_cast<float>(y), plot.getWidth(), 1.0f));
        g.setColour(p.textFaint);
        g.drawText(juce::String(juce::roundToInt(v)), juce::Rectangle<float>(plot.getX() - 34.0f, static_cast<float>(y) - 6.0f, 30.0f, 12.0f),
                   juce::Justification::centredRight, false);
    }
}

void drawLevelCurve(juce::Graphics& g, const std::vector<float>& binsDb, double binWidth, const juce::Rectangle<float>& plot,
                  float lo, float hi, juce::Colour colour, bool filled)
{
    if (binsDb.empty() || binWidth <= 0.0)
        return;
    const int last = static_cast<int>(binsDb.size()) - 1;
    juce::Path curve;
    float lastX = plot.getX();
    // One point every 2 px, each covering the frequencies from its x to x + 2.
    for (int i = 0; static_cast<float>(i) <= plot.getWidth(); i += 2)
    {
        const float x = plot.getX() + static_cast<float>(i);
        const double f1 = xToFrequency(plot, x), f2 = xToFrequency(plot, x + 2.0f);
        int k1 = static_cast<int>(std::floor(f1 / binWidth));
        // Bin 0 is skipped and indices are capped at the last bin. k2 is never below k1, so every
        // column reads at least one bin; e.g. with bins 10 Hz apart, a column from 5000 to 5040 Hz
        // takes the loudest of bins 500 … 504.
        k1 = k1 <= 0 ? 1 : std::min(k1, last);
        const int k2 = std::clamp(static_cast<int>(std::floor(f2 / binWidth)), k1, last);
        // The -200 start lies below any plotted range and is clamped up to lo before plotting.
        float value = -200.0f;
        for (int k = k1; k <= k2; ++k)
            value = std::max(value, binsDb[static_cast<size_t>(k)]);
        const float y = levelToY(plot, std::clamp(value, lo, hi), lo, hi);
        if (i == 0)
            curve.startNewSubPath(x, y);
        else
            curve.lineTo(x, y);
        lastX = x;
    }
    if (curve.isEmpty())
        return;
    if (filled)
    {
        // The fill closes the curve down to the plot's bottom and back to the left edge. It fades
        // from 35 % of the colour at the top to nearly transparent at the bottom.
        auto area = curve;
        area.lineTo(lastX, plot.getBottom());
        area.lineTo(plot.getX(), plot.getBottom());
        area.closeSubPath();
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.35f), 0.0f, plot.getY(), colour.withAlpha(static_cast<juce::uint8>(5)),
                                               0.0f, plot.getBottom(), false));
        g.fillPath(area);
    }
    g.setColour(colour);
    g.strokePath(curve, juce::PathStrokeType(1.4f));
}

void CachedBackdrop::draw(juce::Graphics& g, const juce::Component& owner, const std::function<void(juce::Graphics&)>& paintBackdrop)
{
    // The image is sized in physical pixels so it stays sharp on high-density screens. It is then
    // drawn scaled by 1 / scale back into component coordinates.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt(static_cast<float>(owner.getWidth()) * pixelScale);
    const int h = juce::roundToInt(static_cast<float>(owner.getHeight()) * pixelScale);
    if (w <= 0 || h <= 0)
        return;
    const auto& p = palette();
    // Combines three palette colours into one number, so that a change of theme changes the mark
    // and forces the image to be redrawn.
    const auto paletteMark = p.background.getARGB() ^ (p.accent.getARGB() * 31u) ^ (p.text.getARGB() * 17u);
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h || scale != pixelScale ||
        paletteMark != cachedPalette || isEnglish() != cachedEnglish)
    {
        // The image is created cleared; an opaque backdrop uses RGB and is copied rather than
        // blended.
        image = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
        juce::Graphics backdrop(image);
        // The callback paints in component coordinates, and this transform maps them onto the
        // image's pixels.
        backdrop.addTransform(juce::AffineTransform::scale(pixelScale));
        paintBackdrop(backdrop);
        scale = pixelScale;
        cachedPalette = paletteMark;
        cachedEnglish = isEnglish();
    }
    g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / pixelScale));
}

}  // namespace vrn::ui
