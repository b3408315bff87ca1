#pragma once

// The levels by frequency after the chain, and optionally before it, from the page's analyser.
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
    FrequencyView(const FrequencyAnalyser& analyser, bool showOriginal);
    void setShowOriginal(bool show);
    void paint(juce::Graphics& g) override;

private:
    const FrequencyAnalyser& analyser;
    bool showOriginal;
    CachedBackdrop backdrop{true};
};

}  // namespace vrn::ui
