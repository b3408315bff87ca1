#pragma once

// The graphical editor of the ten-band equaliser: the summed response of the stored bands over
// 20 Hz … 20 kHz with the live processed spectrum behind it. Handles are dragged (frequency and
// gain), double-clicked (on/off), scrolled (the selected band's Q) and right-clicked (filter
// type). Every edit goes through the state; the page records undo steps on onEditFinished.
// Message thread only.

#include "state/AppState.h"
#include "ui/components/PlotDrawing.h"
#include "ui/components/FrequencyAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vrn::ui
{

class EqCurveEditor : public juce::Component
{
public:
    EqCurveEditor(AppState& state, const FrequencyAnalyser& analyser);

    int selectedBand = 0;
    bool showSpectrum = true;
    std::function<void(int)> onBandSelected;
    std::function<void()> onEditFinished;

    // The plot inside the editor; empty while the editor is too small to draw one.
    juce::Rectangle<float> plotArea() const;
    float xOfFrequency(double hz) const;
    double frequencyAtX(float x) const;
    float yOfGain(float db) const;
    float gainAtY(float y) const;
    juce::Point<float> handleCentre(int band) const;
    // The band whose handle centre lies nearest and closer than 14 px; -1 for none.
    int bandAt(juce::Point<float> point) const;

    // The context menu's result for a band: 1 … 7 filter type + 1, 100 on/off, 101 gain to 0 dB.
    void applyMenuChoice(int band, int result);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void showMenu(int band);

    AppState& state;
    const FrequencyAnalyser& analyser;
    bool dragging = false;
    bool moved = false;
    CachedBackdrop backdrop{true};
    // The response curve, computed again only when the bands or the plot change.
    juce::Path responseCurve;
    EqParams curveEq;
    juce::Rectangle<float> curvePlot;
};

// Whether a filter type has a gain (bell and shelves).
bool eqTypeHasGain(int type);

}  // namespace vrn::ui
