#pragma once

// The compressor's static curve (input against output level, -60 to 0 dB) with its threshold
// and the live operating point, drawn from the same curve the chain uses. Message thread only.

#include "dsp/ChainParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

class CompCurveView : public juce::Component
{
public:
    CompCurveView();

    void setParams(const CompParams& params);
    void setInputLevel(float db);

    // The output level the curve gives for an input level, make-up included, within -60 … 0 dB.
    float outputFor(float inputDb) const;

    void paint(juce::Graphics& g) override;

private:
    CompParams comp;
    float inputDb = -90.0f;
};

}  // namespace vrn::ui
