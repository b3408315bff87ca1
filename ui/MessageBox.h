#pragma once

// Message boxes that never stop the caller. With modal loops allowed, the framework runs a box
// without a callback in a nested loop right where it is shown; a (do-nothing) callback makes it
// really asynchronous. No associated component: the box may outlive the window that showed it.
// Tests without a display put a catcher in, which receives the boxes instead of windows.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vrn::ui
{

struct MessageBoxRequest
{
    juce::MessageBoxIconType icon;
    juce::String title, message;  // as shown (already translated)
    juce::StringArray buttons;    // empty: the one OK button
    std::function<void(int)> done;  // 1 for the first button, 0 for the last
};

// Set by tests; null in the program.
inline std::function<void(MessageBoxRequest)>& messageBoxCatcher()
{
    static std::function<void(MessageBoxRequest)> catcher;
    return catcher;
}

inline void showMessageAsync(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    if (messageBoxCatcher())
    {
        messageBoxCatcher()({icon, title, message, {}, [](int) {}});
        return;
    }
    juce::AlertWindow::showMessageBoxAsync(icon, title, message, {}, nullptr,
                                           juce::ModalCallbackFunction::create([](int) {}));
}

// A question with two buttons (the first one confirms); done gets 1 for the first, 0 for the second.
inline void askAsync(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                     const juce::String& confirm, const juce::String& cancel, std::function<void(int)> done)
{
    if (messageBoxCatcher())
    {
        messageBoxCatcher()({icon, title, message, {confirm, cancel}, std::move(done)});
        return;
    }
    auto options = juce::MessageBoxOptions()
                       .withIconType(icon)
                       .withTitle(title)
                       .withMessage(message)
                       .withButton(confirm)
                       .withButton(cancel);
    juce::AlertWindow::showAsync(options, [done = std::move(done)](int result) {
        if (done)
            done(result);
    });
}

}  // namespace vrn::ui
