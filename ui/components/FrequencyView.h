#pragma once

// The levels by frequency after the chain and before it, from the page's analyser.
// The page updates the analyser and repaints this view. Opaque (it stands on the page's own
// background, which it paints around its corners), so its refresh repaints nothing behind it.
// Message thread only.

#include "ui/components/PlotDrawing.h"
#include "ui/components/FrequencyAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

class FrequencyView : public juce::Component
{
public:
    explicit FrequencyView(const FrequencyAnalyser& analyser);
    void paint(juce::Graphics& g) override;

private:
    const FrequencyAnalyser& analyser;
    CachedBackdrop backdrop{true};
};

}  // namespace vrn::ui
