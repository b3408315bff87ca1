#pragma once

// Two recorded tracks (A: original, B: processed) as min/max envelopes of 1200 columns, with a
// playhead and a selection made by dragging; a click seeks. The envelopes are made once when
// the tracks are set, so painting never touches the samples. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace vrn::ui
{

class WaveformView : public juce::Component
{
public:
    static constexpr int columns = 1200;
    using Envelope = std::array<std::pair<float, float>, columns>;  // min, max; both include 0

    static Envelope makeEnvelope(const std::vector<float>& samples);

    WaveformView();

    void setTracks(const std::vector<float>& a, const std::vector<float>& b);
    void setPlayhead(float fraction);
    void setHighlightedTrack(int index);  // 0 A, 1 B, else none

    // Fractions of the length; both 0 without a selection.
    float selectionStart() const { return selStart; }
    float selectionEnd() const { return selEnd; }

    std::function<void(float)> onSeek;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    float fractionAt(int x) const;
    void paintLane(juce::Graphics& g, const Envelope& envelope, juce::Rectangle<float> lane, juce::Colour colour,
                   const juce::String& label) const;

    std::unique_ptr<Envelope> envelopeA, envelopeB;
    float playhead = 0.0f, anchor = 0.0f, selStart = 0.0f, selEnd = 0.0f;
    int highlighted = -1;
};

}  // namespace vrn::ui
