#pragma once

// The X display the framework opened, for the few calls it does not offer (tray manager,
// docking state, the window's real size, display loss). Null without a display. Message thread.
// A file using it defines JUCE_GUI_BASICS_INCLUDE_XHEADERS before its first include.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn
{

inline ::Display* x11Display()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

}  // namespace vrn
