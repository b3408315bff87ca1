/*
 * Turns a TrayMenu tree into a flat list of numbered items. Entries take consecutive ids from the
 * first id on, in depth-first order. The root, with id 0, lists the top-level ids. find() maps an
 * id to its slot by subtracting the first id, and sameAs compares everything except the actions.
 */
#include "app/DbusMenuLayout.h"

namespace vrn
{

DbusMenuLayout::DbusMenuLayout()
{
    root.properties.push_back({"children-display", std::string("submenu")});
}

DbusMenuLayout::DbusMenuLayout(const TrayMenu& menu, int32_t firstId, uint32_t revision)
    : DbusMenuLayout()
{
    layoutRevision = revision;
    first = firstId;
    for (const auto& entry : menu)
        root.children.push_back(add(entry));
}

// Numbers the entry and its children depth first; returns the entry's id.
int32_t DbusMenuLayout::add(const TrayMenuEntry& entry)
{
    const auto id = nextFreeId();
    // The slot is pushed before the children are added, so the entry's id comes before theirs. For
    // example, a submenu at id 3 with two children gives them ids 4 and 5, and its next sibling
    // gets 6.
    items.push_back({id, {}, {}, entry.action});
    std::vector<Property> properties;
    using Kind = TrayMenuEntry::Kind;
    switch (entry.kind)
    {
        case Kind::separator:
            properties.push_back({"type", std::string("separator")});
            break;
        case Kind::header:
            properties.push_back({"label", escapeLabel(entry.label)});
            // Headers are sent as disabled entries.
            properties.push_back({"enabled", false});
            break;
        case Kind::item:
            properties.push_back({"label", escapeLabel(entry.label)});
            break;
        case Kind::toggle:
            properties.push_back({"label", escapeLabel(entry.label)});
            properties.push_back({"toggle-type", std::string("checkmark")});
            // The check state is sent as an int: 1 for checked, 0 for unchecked.
            properties.push_back({"toggle-state", int32_t(entry.checked ? 1 : 0)});
            break;
        case Kind::submenu:
            properties.push_back({"label", escapeLabel(entry.label)});
            properties.push_back({"children-display", std::string("submenu")});
            break;
    }
    std::vector<int32_t> children;
    if (entry.kind == Kind::submenu)
        for (const auto& child : entry.children)
            children.push_back(add(child));  // may move items: the entry is filled in below
    // For example, with first set to 3, id 5 is items[2].
    auto& item = items[static_cast<size_t>(id - first)];
    item.properties = std::move(properties);
    item.children = std::move(children);
    return id;
}

const DbusMenuLayout::Item* DbusMenuLayout::find(int32_t id) const
{
    if (id == 0)
        return &root;
    // Ids from an older snapshot (below first), negative ids and ids past the end give nullptr.
    if (id < first || id >= nextFreeId())
        return nullptr;
    return &items[static_cast<size_t>(id - first)];
}

std::vector<int32_t> DbusMenuLayout::ids() const
{
    std::vector<int32_t> all{0};
    for (const auto& item : items)
        all.push_back(item.id);
    return all;
}

bool DbusMenuLayout::sameAs(const DbusMenuLayout& other) const
{
    const auto same = [](const Item& a, const Item& b) {
        return a.id == b.id && a.properties == b.properties && a.children == b.children;
    };
    // The first ids must match, so two snapshots of the same menu numbered from different ids are
    // never the same.
    if (first != other.first || items.size() != other.items.size() || !same(root, other.root))
        return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (!same(items[i], other.items[i]))
            return false;
    return true;
}

std::string DbusMenuLayout::escapeLabel(const juce::String& label)
{
    // For example, "Save_As" becomes "Save__As".
    return label.replace("_", "__").toStdString();
}

}  // namespace vrn
