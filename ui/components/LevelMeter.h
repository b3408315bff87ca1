#pragma once

// A vertical meter: the input or output level with a peak-hold mark and a clip lamp, or the
// gain reduction of a dynamics stage. The page feeds it from its refresh; the meter keeps the
// ballistics (a rising level jumps, a falling one moves 30 % of the way per update; the peak
// mark holds for 1.5 s). Message thread only.

#include "ui/components/PlotDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>

namespace vrn::ui
{

// 20 log10(a) for a > 0, never below -120 dB; 0 gives -120 dB.
float amplitudeToMeterDb(float amplitude);

class LevelMeter : public juce::Component
{
public:
    enum class Mode
    {
        Level,
        GainReduction
    };

    LevelMeter(juce::String label, Mode mode);

    // Level and peak in dB; nowMs on the monotonic millisecond clock (for tests; the default
    // reads it).
    void setLevels(float levelDb, float peakDb);
    void setLevels(float levelDb, float peakDb, juce::uint32 nowMs);
    // Zero or negative dB.
    void setGainReduction(float db);

    // A meter standing directly on the page paints the page's background behind itself, so that
    // its frequent repaints need nothing from the components behind it.
    void setOnPageBackground();

    // How many refreshes one update stands for (a page that updates its meters every other
    // refresh gives 2): the fall per update grows so that a level falls as fast per second.
    void setRefreshesPerUpdate(int refreshes);

    float level() const { return levelDb; }
    float peakHold() const { return holdDb; }
    float gainReduction() const { return reductionDb; }
    bool clipped() const { return clip; }

    void paint(juce::Graphics& g) override;

private:
    juce::String figureText() const;
    void repaintIfChanged();

    juce::String label;
    Mode mode;
    float levelDb = -90.0f, holdDb = -90.0f, reductionDb = 0.0f;
    juce::uint32 holdSetAt = 0;
    bool onPage = false;
    float levelFall = 0.3f, reductionFall = 0.35f;
    bool clip = false;
    std::tuple<int, int, bool, int, juce::String> lastShown{-1, -1, false, -1, {}};
    CachedBackdrop backdrop;
};

}  // namespace vrn::ui
