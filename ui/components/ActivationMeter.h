#pragma once

// The voice activation meter: a horizontal bar of the input level against the threshold below
// which the microphone is muted, with the threshold dragged by the mouse (or moved with the
// arrow keys) in 0.5 dB steps from -80 to 0 dB. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vrn::ui
{

class ActivationMeter : public juce::Component
{
public:
    ActivationMeter();

    void setValues(float levelDb, float thresholdDb, bool open, bool enabled);
    // How many refreshes one update stands for (a page that updates every other refresh gives
    // 2): the fall per update grows so that the level falls as fast per second.
    void setRefreshesPerUpdate(int refreshes) { fall = 1.0f - std::pow(0.65f, static_cast<float>(std::max(1, refreshes))); }

    std::function<void(float)> onThresholdChanged;
    std::function<void()> onThresholdCommitted;

    float smoothedLevel() const { return smoothed; }
    float threshold() const { return thresholdDb; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override { dragTo(e.x); }
    void mouseDrag(const juce::MouseEvent& e) override { dragTo(e.x); }
    void mouseUp(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void dragTo(int x);
    void setThreshold(float db);
    float xOf(float db) const;

    float raw = -90.0f, smoothed = -90.0f, thresholdDb = -45.0f;
    float fall = 0.35f;
    bool open = false, enabled = false;
};

}  // namespace vrn::ui
