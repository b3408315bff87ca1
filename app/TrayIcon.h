#pragma once

// The icon in the desktop's tray, with the program's essential switches in its menu. Where the
// desktop offers a StatusNotifierWatcher on the session bus (KDE, most desktops, GNOME with the
// AppIndicator extension) the icon is a StatusNotifierItem and the desktop draws the menu; where
// only an XEmbed tray is there, it is the framework's tray component with our popup menu; with
// neither there is no icon, and the window never hides itself away (see hasHost). A tray host
// that appears late or restarts gets the icon again. Message thread only.

#include "app/TrayMenu.h"
#include "state/AppState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vrn
{

class StatusNotifierItem;

class TrayIcon : private juce::Timer
{
public:
    TrayIcon(AppState& state, std::function<void()> showWindow, std::function<void()> quit);
    ~TrayIcon() override;

    // A tray shows the icon: closing the window to it is safe.
    bool hasHost() const;

    // Sets the tooltip in the language in force (after a language switch).
    void updateToolTip();

    // Called when the tray that showed the icon went away (a second without one).
    std::function<void()> onHostLost;

private:
    class XEmbedIcon;

    void timerCallback() override;
    TrayMenu menu();
    void hostMayHaveChanged();

    AppState& state;
    std::function<void()> showWindow, quit;
    std::unique_ptr<StatusNotifierItem> item;
    std::unique_ptr<XEmbedIcon> xembed;
    unsigned long xembedOwner = 0;  // the XEmbed tray manager's window the icon was made for
    int undockedTicks = 0;
    int ticksWithoutHost = 0;
    bool hosted = false;
};

}  // namespace vrn
