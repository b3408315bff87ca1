/*
 * Records when a page was last scrolled by the wheel and reports whether that was under 400 ms
 * ago.
 */
#include "ui/components/WheelScroll.h"

#include <juce_core/juce_core.h>

namespace vrn::ui::wheelScroll
{
namespace
{
constexpr double scrollingForMs = 400.0;
// Set far in the past, so nothing counts as scrolling at start.
double lastScrolledMs = -1.0e9;
}  // namespace

void noteScrolled()
{
    lastScrolledMs = juce::Time::getMillisecondCounterHiRes();
}

bool isScrolling()
{
    return juce::Time::getMillisecondCounterHiRes() - lastScrolledMs < scrollingForMs;
}

}  // namespace vrn::ui::wheelScroll
