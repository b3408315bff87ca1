/*
 * Serves the tray menu over sd-bus. The constructor registers a vtable whose static Handlers read
 * each call, resolve ids against the kept layouts and fill the reply. Replies go through reply(),
 * which creates the method return, lets a lambda fill it and sends it. Failures come back as
 * negative error numbers, or as an InvalidArgs error for an unknown id. The layout state is held
 * in current, currentFetched and shown. rebuild() moves state between them, and layoutWith()
 * searches current before shown.
 */
#include "app/DbusMenu.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vrn
{

namespace
{

// Releases the reply message when reply() returns, whether the fill step or the send failed or
// not.
struct MessageUnref
{
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

constexpr uint32_t dbusmenuVersion = 3;

// Reads an "as" argument.
int readStrings(sd_bus_message* m, std::vector<std::string>& strings)
{
    int r = sd_bus_message_enter_container(m, 'a', "s");
    if (r < 0)
        return r;
    const char* s = nullptr;
    // sd_bus_message_read returns a positive value for each string, 0 at the end of the array and
    // a negative value on error. Each string is copied because s points into the message.
    while ((r = sd_bus_message_read(m, "s", &s)) > 0)
        strings.emplace_back(s);
    if (r < 0)
        return r;
    return sd_bus_message_exit_container(m);
}

// Reads an "ai" argument.
int readIds(sd_bus_message* m, std::vector<int32_t>& ids)
{
    const void* data = nullptr;
    size_t size = 0;
    const int r = sd_bus_message_read_array(m, 'i', &data, &size);
    if (r < 0)
        return r;
    const auto* first = static_cast<const int32_t*>(data);
    // The size is in bytes, so 12 bytes give 3 ids. A size of 0 leaves ids empty.
    ids.assign(first, first + size / sizeof(int32_t));
    return 0;
}

int appendIds(sd_bus_message* m, const std::vector<int32_t>& ids)
{
    // The length is given in bytes: 3 ids are sent as 12.
    return sd_bus_message_append_array(m, 'i', ids.data(), ids.size() * sizeof(int32_t));
}

int appendValue(sd_bus_message* m, const DbusMenuLayout::Value& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return sd_bus_message_append(m, "v", "s", s->c_str());
    if (const auto* i = std::get_if<int32_t>(&value))
        return sd_bus_message_append(m, "v", "i", *i);
    // sd-bus takes an int for the "b" type, so the bool is widened.
    return sd_bus_message_append(m, "v", "b", static_cast<int>(std::get<bool>(value)));
}

// a{sv}: the item's properties, only the named ones when names are given.
int appendProperties(sd_bus_message* m, const DbusMenuLayout::Item& item, const std::vector<std::string>& names)
{
    // Each failure is checked at the top of the next pass, so the first error stops the loop. The
    // result of the last property is checked before the array is closed. When names is empty,
    // every property is sent, in the item's own order.
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const auto& property : item.properties)
    {
        if (r < 0)
            return r;
        // A property that is not listed is skipped. A listed name the item does not have adds
        // nothing.
        if (!names.empty() && std::find(names.begin(), names.end(), property.name) == names.end())
            continue;
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0)
            r = sd_bus_message_append(m, "s", property.name.c_str());
        if (r >= 0)
            r = appendValue(m, property.value);
        if (r >= 0)
            r = sd_bus_message_close_container(m);
    }
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// (ia{sv}av): the item, and its children to the given depth (-1: all) each in a variant.
int appendItem(sd_bus_message* m, const DbusMenuLayout& layout, const DbusMenuLayout::Item& item, int depth,
               const std::vector<std::string>& names)
{
    // Three containers are opened here: the struct, then the properties array inside
    // appendProperties, then the "av" child array. They close in reverse order, the child array
    // first and the struct last.
    int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
    if (r >= 0)
        r = sd_bus_message_append(m, "i", item.id);
    if (r >= 0)
        r = appendProperties(m, item, names);
    if (r >= 0)
        r = sd_bus_message_open_container(m, 'a', "v");
    // A depth of 0 sends an empty child array. Any negative depth stays -1, which means all
    // levels. A depth of 1 sends the children, each with an empty child array of its own.
    if (depth != 0)
        for (const auto childId : item.children)
        {
            if (r < 0)
                return r;
            r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
            if (r >= 0)
                r = appendItem(m, layout, *layout.find(childId), depth > 0 ? depth - 1 : -1, names);
            if (r >= 0)
                r = sd_bus_message_close_container(m);
        }
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// Sends the reply to a call, filled in by fill (which returns a negative error number on failure).
template <typename Fill>
int reply(sd_bus_message* call, Fill&& fill)
{
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_return(call, &raw);
    if (r < 0)
        return r;
    const MessagePtr message(raw);
    r = fill(message.get());
    // Passing a null bus to sd_bus_send sends the message on the bus it was created for.
    return r < 0 ? r : sd_bus_send(nullptr, message.get(), nullptr);
}

int unknownId(sd_bus_error* error, int32_t id)
{
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "The menu has no entry %d", static_cast<int>(id));
}

}  // namespace

// The bus calls these with the DbusMenu as userdata.
struct DbusMenu::Handlers
{
    static DbusMenu& menu(void* userdata) { return *static_cast<DbusMenu*>(userdata); }

    static void layoutUpdated(DbusMenu& self)
    {
        // Parent 0 tells the desktop that everything below the root changed, up to the current
        // revision.
        sd_bus_emit_signal(self.bus, objectPath, interfaceName, "LayoutUpdated", "ui", self.current.revision(), int32_t(0));
    }

    static int getLayout(sd_bus_message* m, void* userdata, sd_bus_error* error)
    {
        auto& self = menu(userdata);
        int32_t parentId = 0, depth = 0;
        std::vector<std::string> names;
        int r = sd_bus_message_read(m, "ii", &parentId, &depth);
        if (r >= 0)
            r = readStrings(m, names);
        if (r < 0)
            return r;
        // After this call, the desktop holds the newest layout, so the older shown layout is
        // dropped. From then on, only ids of current are accepted.
        if (parentId == 0)
        {
            // The whole menu: fresh, and from now on the one the desktop shows.
            self.rebuild();
            self.currentFetched = true;
            self.shown.reset();
        }
        // A non-root parent is found in current first, then in shown. The reply carries the
        // revision of whichever layout has it.
        const auto* layout = self.layoutWith(parentId);
        if (layout == nullptr)
            return unknownId(error, parentId);
        return reply(m, [&](sd_bus_message* out) {
            const int w = sd_bus_message_append(out, "u", layout->revision());
            return w < 0 ? w : appendItem(out, *layout, *layout->find(parentId), depth, names);
        });
    }

    static int getGroupProperties(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = menu(userdata);
        std::vector<int32_t> ids;
        std::vector<std::string> names;
        int r = readIds(m, ids);
        if (r >= 0)
            r = readStrings(m, names);
        if (r < 0)
            return r;
        // An empty id list gives every id of current only, never the ids of shown.
        if (ids.empty())
            ids = self.current.ids();  // no ids: every entry
        return reply(m, [&](sd_bus_message* out) {
            int w = sd_bus_message_open_container(out, 'a', "(ia{sv})");
            // Ids found in neither kept layout are left out of the reply without an error. After a
            // failed append, the remaining entries are skipped and the error is returned.
            for (const auto id : ids)
                if (const auto* item = self.find(id); item != nullptr && w >= 0)
                {
                    w = sd_bus_message_open_container(out, 'r', "ia{sv}");
                    if (w >= 0)
                        w = sd_bus_message_append(out, "i", id);
                    if (w >= 0)
                        w = appendProperties(out, *item, names);
                    if (w >= 0)
                        w = sd_bus_message_close_container(out);
                }
            return w < 0 ? w : sd_bus_message_close_container(out);
        });
    }

    static int getProperty(sd_bus_message* m, void* userdata, sd_bus_error* error)
    {
        int32_t id = 0;
        const char* name = nullptr;
        const int r = sd_bus_message_read(m, "is", &id, &name);
        if (r < 0)
            return r;
        const auto* item = menu(userdata).find(id);
        if (item == nullptr)
            return unknownId(error, id);
        for (const auto& property : item->properties)
            if (property.name == name)
                return reply(m, [&](sd_bus_message* out) { return appendValue(out, property.value); });
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "The menu entry %d has no property %s", static_cast<int>(id), name);
    }

    // Event(i id, s eventId, v data, u timestamp): "clicked" runs the entry's action; "opened",
    // "closed" and "hovered" need nothing.
    static int event(sd_bus_message* m, void* userdata, sd_bus_error* error)
    {
        auto& self = menu(userdata);
        int32_t id = 0;
        const char* eventId = nullptr;
        const int r = sd_bus_message_read(m, "is", &id, &eventId);
        if (r < 0)
            return r;
        if (self.find(id) == nullptr)
            return unknownId(error, id);
        // Events other than "clicked" are accepted and do nothing. A click only queues the action
        // through runAction.
        if (std::strcmp(eventId, "clicked") == 0)
            self.click(id);
        return sd_bus_reply_method_return(m, "");
    }

    // EventGroup(a(isvu) events) -> (ai idErrors)
    static int eventGroup(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = menu(userdata);
        std::vector<int32_t> unknown;
        int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
        // enter_container returns 0 once the array is exhausted. The variant and timestamp of each
        // event are skipped unread.
        while (r >= 0 && (r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0)
        {
            int32_t id = 0;
            const char* eventId = nullptr;
            r = sd_bus_message_read(m, "is", &id, &eventId);
            if (r >= 0)
                r = sd_bus_message_skip(m, "vu");
            if (r >= 0)
                r = sd_bus_message_exit_container(m);
            if (r < 0)
                break;
            // An unknown id does not stop the batch: it is reported in idErrors, and the events
            // that follow are still handled.
            if (self.find(id) == nullptr)
                unknown.push_back(id);
            else if (std::strcmp(eventId, "clicked") == 0)
                self.click(id);
        }
        if (r < 0)
            return r;
        return reply(m, [&](sd_bus_message* out) { return appendIds(out, unknown); });
    }

    // AboutToShow(i id) -> (b needUpdate): the root is about to open, the menu is built anew.
    static int aboutToShow(sd_bus_message* m, void* userdata, sd_bus_error* error)
    {
        auto& self = menu(userdata);
        int32_t id = 0;
        const int r = sd_bus_message_read(m, "i", &id);
        if (r < 0)
            return r;
        if (self.find(id) == nullptr)
            return unknownId(error, id);
        // Only the root is rebuilt, so any other known id gets false. When the layout changed, the
        // signal goes out before the reply.
        const bool changed = id == 0 && self.rebuild();
        if (changed)
            layoutUpdated(self);
        return sd_bus_reply_method_return(m, "b", static_cast<int>(changed));
    }

    // AboutToShowGroup(ai ids) -> (ai updatesNeeded, ai idErrors)
    static int aboutToShowGroup(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = menu(userdata);
        std::vector<int32_t> ids, updates, unknown;
        const int r = readIds(m, ids);
        if (r < 0)
            return r;
        // For example, ids {0, 99}, with 99 unknown and a changed menu, give updates {0} and
        // unknown {99}.
        for (const auto id : ids)
            if (self.find(id) == nullptr)
                unknown.push_back(id);
            else if (id == 0 && self.rebuild())
                updates.push_back(0);
        if (!updates.empty())
            layoutUpdated(self);
        return reply(m, [&](sd_bus_message* out) {
            const int w = appendIds(out, updates);
            return w < 0 ? w : appendIds(out, unknown);
        });
    }

    static int version(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "u", dbusmenuVersion);
    }
    static int textDirection(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "s", "ltr");
    }
    static int status(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "s", "normal");
    }
    static int iconThemePath(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        // IconThemePath is an empty string array.
        return sd_bus_message_append(out, "as", 0);
    }
};

DbusMenu::DbusMenu(sd_bus* connection, std::function<TrayMenu()> build, std::function<void(std::function<void()>)> run)
    : bus(connection), buildMenu(std::move(build)), runAction(std::move(run))
{
    // Static storage, because sd-bus keeps using the vtable for as long as the object stays
    // registered. The userdata is this, which is why copying is deleted.
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Version", "u", Handlers::version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("TextDirection", "s", Handlers::textDirection, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", Handlers::status, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "as", Handlers::iconThemePath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD_WITH_ARGS("GetLayout", SD_BUS_ARGS("i", parentId, "i", recursionDepth, "as", propertyNames),
                                SD_BUS_RESULT("u", revision, "(ia{sv}av)", layout), Handlers::getLayout, 0),
        SD_BUS_METHOD_WITH_ARGS("GetGroupProperties", SD_BUS_ARGS("ai", ids, "as", propertyNames),
                                SD_BUS_RESULT("a(ia{sv})", properties), Handlers::getGroupProperties, 0),
        SD_BUS_METHOD_WITH_ARGS("GetProperty", SD_BUS_ARGS("i", id, "s", name), SD_BUS_RESULT("v", value),
                                Handlers::getProperty, 0),
        SD_BUS_METHOD_WITH_ARGS("Event", SD_BUS_ARGS("i", id, "s", eventId, "v", data, "u", timestamp), SD_BUS_NO_RESULT,
                                Handlers::event, 0),
        SD_BUS_METHOD_WITH_ARGS("EventGroup", SD_BUS_ARGS("a(isvu)", events), SD_BUS_RESULT("ai", idErrors),
                                Handlers::eventGroup, 0),
        SD_BUS_METHOD_WITH_ARGS("AboutToShow", SD_BUS_ARGS("i", id), SD_BUS_RESULT("b", needUpdate), Handlers::aboutToShow, 0),
        SD_BUS_METHOD_WITH_ARGS("AboutToShowGroup", SD_BUS_ARGS("ai", ids), SD_BUS_RESULT("ai", updatesNeeded, "ai", idErrors),
                                Handlers::aboutToShowGroup, 0),
        SD_BUS_SIGNAL_WITH_ARGS("ItemsPropertiesUpdated", SD_BUS_ARGS("a(ia{sv})", updatedProps, "a(ias)", removedProps), 0),
        SD_BUS_SIGNAL_WITH_ARGS("LayoutUpdated", SD_BUS_ARGS("u", revision, "i", parent), 0),
        SD_BUS_SIGNAL_WITH_ARGS("ItemActivationRequested", SD_BUS_ARGS("i", id, "u", timestamp), 0),
        SD_BUS_VTABLE_END,
    };

    // The first layout numbers its entries from 1, at revision 1. Without buildMenu, the menu is
    // empty.
    current = DbusMenuLayout(buildMenu ? buildMenu() : TrayMenu{}, 1, 1);
    // A positive success value becomes 0, and a negative error number is kept for exportError().
    // The slot holds the registration.
    error = std::min(0, sd_bus_add_object_vtable(bus, &slot, objectPath, interfaceName, vtable, this));
}

DbusMenu::~DbusMenu()
{
    // Releasing the slot takes the object off the bus. A null slot, left by a failed registration,
    // is ignored by sd-bus.
    sd_bus_slot_unref(slot);
}

bool DbusMenu::rebuild()
{
    const auto menu = buildMenu ? buildMenu() : TrayMenu{};
    // The menu is first numbered exactly like current, so sameAs compares ids, properties and
    // children as the desktop would see them.
    DbusMenuLayout same(menu, current.firstId(), current.revision());
    if (same.sameAs(current))
    {
        current = std::move(same);  // the same menu with the actions of this moment
        return false;
    }
    // For example, if current holds ids 1 to 5 at revision 1, a changed menu with 6 entries gets
    // ids 6 to 11 at revision 2.
    DbusMenuLayout changed(menu, current.nextFreeId(), current.revision() + 1);
    // An unfetched current was never shown, so the layout the desktop last fetched stays in shown.
    if (currentFetched)
        shown = std::move(current);
    current = std::move(changed);
    currentFetched = false;
    return true;
}

const DbusMenuLayout* DbusMenu::layoutWith(int32_t id) const
{
    // Id 0 is in every layout, so the root always resolves to current.
    if (current.find(id) != nullptr)
        return &current;
    if (shown.has_value() && shown->find(id) != nullptr)
        return &*shown;
    return nullptr;
}

const DbusMenuLayout::Item* DbusMenu::find(int32_t id) const
{
    const auto* layout = layoutWith(id);
    return layout != nullptr ? layout->find(id) : nullptr;
}

bool DbusMenu::click(int32_t id)
{
    const auto* item = find(id);
    if (item == nullptr)
        return false;
    // An entry without an action, such as a separator or a header, is accepted and runs nothing.
    if (item->action)
        runAction(item->action);
    return true;
}

}  // namespace vrn
