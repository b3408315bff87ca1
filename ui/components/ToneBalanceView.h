#pragma once

// The measured tone balance of a voice against the studio target: before, target and after
// as curves over 90 Hz … 14 kHz, the range above the recording's upper limit shaded.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vrn::ui
{

class ToneBalanceView : public juce::Component
{
public:
    ToneBalanceView();

    // All lists as long as the frequencies (else nothing is drawn); levels in dB.
    void setData(std::vector<float> frequencies, std::vector<float> before, std::vector<float> target,
                 std::vector<float> after, float upperLimitHz);

    // The plot's x for a frequency and y for a level, at the current size.
    float xOf(float hz) const;
    float yOf(float db) const;
    // The curves' points run up to this frequency: 1.15 times the upper limit.
    float lastDrawnFrequency() const { return 1.15f * upperLimit; }

    void paint(juce::Graphics& g) override;

private:
    juce::Path curveOf(const std::vector<float>& values) const;

    std::vector<float> frequencies, before, target, after;
    float upperLimit = 14000.0f;
};

}  // namespace vrn::ui
