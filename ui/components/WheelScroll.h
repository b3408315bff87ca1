#pragma once

// While the user scrolls a page with the mouse wheel, controls that move under the pointer must
// not take the wheel (a knob would turn instead of the page going on scrolling). The page's
// scroll area notes each wheel step it scrolls; controls that use the wheel pass it on to their
// parents while the page has scrolled within the last moments. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{
namespace wheelScroll
{

// A scroll area moved by the wheel just now.
void noteScrolled();
// A scroll area moved by the wheel within the last 400 ms.
bool isScrolling();

}  // namespace wheelScroll

// A plain slider that lets a scrolling page keep the wheel.
class PageSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (wheelScroll::isScrolling())
            juce::Component::mouseWheelMove(e, wheel);
        else
            juce::Slider::mouseWheelMove(e, wheel);
    }
};

}  // namespace vrn::ui
