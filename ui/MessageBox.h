#pragma once

// A message box that never stops the caller. With modal loops allowed, the framework runs a box
// without a callback in a nested loop right where it is shown; a (do-nothing) callback makes it
// really asynchronous. No associated component: the box may outlive the window that showed it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{

inline void showMessageAsync(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(icon, title, message, {}, nullptr,
                                           juce::ModalCallbackFunction::create([](int) {}));
}

}  // namespace vrn::ui
