#pragma once

// The frequency/level grid and the spectrum curve that the equaliser editor and the spectrum
// view share: 20 Hz … 20 kHz on a logarithmic axis across a plot rectangle.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vrn::ui
{

// x of a frequency (clamped to 20 … 20000 Hz) in the plot, and the frequency at an x.
float frequencyToX(const juce::Rectangle<float>& plot, double hz);
double xToFrequency(const juce::Rectangle<float>& plot, float x);

// Lines at 50 Hz … 10 kHz labelled below the plot, and at every step from lo to hi dB
// labelled to its left; 0 dB a little brighter.
void drawFrequencyGrid(juce::Graphics& g, const juce::Rectangle<float>& plot, float lo, float hi, float step);

// Bins in dB, binWidth Hz apart: the loudest bin under each 2 px of the plot, clamped to lo … hi.
void drawLevelCurve(juce::Graphics& g, const std::vector<float>& binsDb, double binWidth, const juce::Rectangle<float>& plot,
                  float lo, float hi, juce::Colour colour, bool filled);

// What does not change between refreshes of a plot (background, grid, labels) kept as a picture
// at the screen's pixel scale and drawn again only when the size, the pixel scale, the palette,
// or the language changes: the refresh then draws only the curves.
class CachedBackdrop
{
public:
    // An opaque backdrop covers its whole component (no transparent pixels): copied, not blended.
    explicit CachedBackdrop(bool isOpaque = false) : opaque(isOpaque) {}
    void setOpaque(bool isOpaque)
    {
        opaque = isOpaque;
        image = {};
    }
    void draw(juce::Graphics& g, const juce::Component& owner, const std::function<void(juce::Graphics&)>& paintBackdrop);

private:
    bool opaque;
    juce::Image image;
    float scale = 0.0f;
    juce::uint32 cachedPalette = 0;
    bool cachedEnglish = false;
};

}  // namespace vrn::ui
