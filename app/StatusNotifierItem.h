#pragma once

// The tray icon as a StatusNotifierItem on the session bus (org.kde.StatusNotifierItem with its
// menu as com.canonical.dbusmenu), the tray of desktops that have no XEmbed tray.
//
// The item owns the name org.kde.StatusNotifierItem-<pid>-<n>, exports /StatusNotifierItem and
// /MenuBar, and registers with the desktop's StatusNotifierWatcher, again whenever the watcher
// comes back (it starts after us, or restarts). It is shown once a watcher took it and reports a
// host that draws the items. The bus is served from the JUCE message loop: its socket wakes the
// loop, a timer covers sd-bus's time limits, and no call waits for another program's answer.
//
// Without a session bus the item stays inert: never hosted, one line in the log.
//
// The callbacks run on the message thread from the message loop, never while the bus is being
// served, and never after the item is gone, so that they may destroy the item. buildMenu is the
// exception: it runs while the desktop waits for the menu, and must not destroy the item.
// Message thread only.

#include "app/TrayMenu.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sd_bus;
struct sd_bus_slot;

namespace vrn
{

class DbusMenu;

// An icon image: ARGB32 pixels (0xAARRGGBB), row by row.
struct IconPixmap
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

class StatusNotifierItem : private juce::Timer
{
public:
    struct Callbacks
    {
        std::function<void()> activate;                // a click on the icon
        std::function<TrayMenu()> buildMenu;           // the menu as it is now, at each opening
        std::function<void(bool hosted)> hostChanged;  // the item became shown, or no longer is
    };

    StatusNotifierItem(Callbacks callbacks, IconPixmap icon, juce::String toolTip);
    // Leaves the bus: the watcher sees the name go, and the tray drops the icon.
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Registered with a watcher that reports a host.
    bool isHosted() const { return registered && hostRegistered; }
    // The bus name the item owns (empty while inert).
    const juce::String& busName() const { return name; }

    void setToolTip(const juce::String& text);

    // A session bus can be reached (DBUS_SESSION_BUS_ADDRESS, else the user's runtime folder).
    static bool sessionBusAvailable();

private:
    struct Handlers;

    void timerCallback() override;
    // Serves everything the bus has; leaves it when the connection broke.
    void serve();
    void disconnect(const juce::String& why);

    void registerWithWatcher();
    void askForHost();
    void watcherChanged(bool present);
    void updateHosted();
    // Runs a callback from the message loop, unless the item is gone by then.
    void post(std::function<void()> callback);

    Callbacks callbacks;
    IconPixmap icon;
    juce::String toolTip;
    juce::String name;

    sd_bus* bus = nullptr;
    int busFd = -1;
    sd_bus_slot* itemSlot = nullptr;
    sd_bus_slot* nameRequest = nullptr;
    sd_bus_slot* watcherOwnerMatch = nullptr;
    sd_bus_slot* hostSignalsMatch = nullptr;
    sd_bus_slot* registerCall = nullptr;
    sd_bus_slot* hostQuery = nullptr;
    std::unique_ptr<DbusMenu> menu;

    bool nameOwned = false;
    bool registered = false;      // the current watcher took the item
    bool hostRegistered = false;  // the current watcher reports a host
    bool reportedHosted = false;  // what hostChanged last said

    // Expires with the item: queued callbacks check it before running.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};

}  // namespace vrn
