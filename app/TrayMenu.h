#pragma once

// The tray icon's menu as plain data, built anew for every opening from the state at that
// moment. Both tray back-ends draw it: JUCE's popup menu (XEmbed tray) and the desktop's own
// menu (StatusNotifierItem over D-Bus). Labels are already translated. Message thread only.

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vrn
{

class AppState;

struct TrayMenuEntry
{
    enum class Kind
    {
        header,     // a title that cannot be chosen
        item,       // an action
        toggle,     // an action with a check mark
        separator,
        submenu,    // children only
    };

    Kind kind = Kind::item;
    juce::String label;
    bool checked = false;
    std::function<void()> action;
    std::vector<TrayMenuEntry> children;
};

using TrayMenu = std::vector<TrayMenuEntry>;

// The menu: "Varanel Pro", "Fenster öffnen", mute, monitoring, sending to the cable, the presets
// with the current one checked, "Beenden". Each action inverts the value shown when the menu was
// built. The actions hold a reference to the state: the menu must not outlive it.
TrayMenu buildTrayMenu(AppState& state, std::function<void()> showWindow, std::function<void()> quit);

}  // namespace vrn
