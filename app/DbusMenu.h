#pragma once

// The tray menu on the session bus as a com.canonical.dbusmenu object (version 3), the menu the
// desktop draws when the tray icon is clicked with the other button.
//
// The menu is built anew from buildMenu() when the desktop is about to open it (AboutToShow on
// the root) and when it fetches the whole layout, so that the check marks show the state of that
// moment. A rebuild that changes nothing keeps the ids and the revision. The desktop clicks an
// entry by its id; the actions kept are those of the newest layout and of the one the desktop
// last fetched, and a changed layout takes ids no older layout used, so that a click from a menu
// that is no longer shown never runs another entry's action. Message thread only.

#include "app/DbusMenuLayout.h"

#include <functional>
#include <optional>

struct sd_bus;
struct sd_bus_slot;

namespace vrn
{

class DbusMenu
{
public:
    static constexpr const char* objectPath = "/MenuBar";
    static constexpr const char* interfaceName = "com.canonical.dbusmenu";

    // runAction queues a chosen entry's action: it must not run while the bus is being served.
    DbusMenu(sd_bus* bus, std::function<TrayMenu()> buildMenu, std::function<void(std::function<void()>)> runAction);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    // 0 when the object is on the bus, else the negative error number sd-bus gave.
    int exportError() const { return error; }

private:
    struct Handlers;

    // Builds the menu anew; true when the desktop would see a change.
    bool rebuild();
    // The layout that has this id: the newest first, then the one the desktop shows.
    const DbusMenuLayout* layoutWith(int32_t id) const;
    const DbusMenuLayout::Item* find(int32_t id) const;
    // Queues the entry's action; false for an id no kept layout has.
    bool click(int32_t id);

    sd_bus* bus;
    std::function<TrayMenu()> buildMenu;
    std::function<void(std::function<void()>)> runAction;
    sd_bus_slot* slot = nullptr;
    int error = 0;

    DbusMenuLayout current;
    bool currentFetched = false;           // the desktop has fetched the newest layout
    std::optional<DbusMenuLayout> shown;  // the layout it fetched before, while that one differs
};

}  // namespace vrn
