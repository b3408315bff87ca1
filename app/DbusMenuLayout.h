#pragma once

// One numbered snapshot of the tray menu as the desktop's menu (com.canonical.dbusmenu) sees it:
// the root has id 0, every entry below it an id of its own, its dbusmenu properties and its
// action. A snapshot numbers its entries from a first id on, so that a newer snapshot with other
// entries can take ids no older one used: an id the desktop kept from an older menu never names
// a different entry. Plain data, no bus.

#include "app/TrayMenu.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vrn
{

class DbusMenuLayout
{
public:
    // The value types dbusmenu properties take here: "s", "i" and "b".
    using Value = std::variant<std::string, int32_t, bool>;
    struct Property
    {
        std::string name;
        Value value;
        friend bool operator==(const Property&, const Property&) = default;
    };

    struct Item
    {
        int32_t id = 0;
        std::vector<Property> properties;
        std::vector<int32_t> children;
        std::function<void()> action;
    };

    // An empty root, revision 0.
    DbusMenuLayout();
    // The menu's entries numbered from firstId on (firstId > 0).
    DbusMenuLayout(const TrayMenu& menu, int32_t firstId, uint32_t revision);

    uint32_t revision() const { return layoutRevision; }
    int32_t firstId() const { return first; }
    // The first id after this snapshot's own.
    int32_t nextFreeId() const { return first + static_cast<int32_t>(items.size()); }

    // The root (id 0) or an entry of this snapshot; nullptr for an id it does not have.
    const Item* find(int32_t id) const;
    // Every id of this snapshot, the root's first.
    std::vector<int32_t> ids() const;

    // Same ids, properties and children (the actions aside): the desktop would see no change.
    bool sameAs(const DbusMenuLayout& other) const;

    // dbusmenu reads a lone "_" as the mark of an access key: a label shows every "_" it has.
    static std::string escapeLabel(const juce::String& label);

private:
    int32_t add(const TrayMenuEntry& entry);

    uint32_t layoutRevision = 0;
    int32_t first = 1;
    Item root;
    std::vector<Item> items;  // items[i] has id first + i
};

}  // namespace vrn
