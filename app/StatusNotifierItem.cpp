#include "app/StatusNotifierItem.h"

#include "app/DbusMenu.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace vrn
{

namespace
{

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";

// The bus socket wakes the message loop for input only; this timer serves sd-bus's time limits
// (calls that got no answer), and comes back soon while sd-bus has more to write than the socket
// took, or more messages than one turn serves (a flood must not hold up the message loop).
constexpr int idleServeMs = 250;
constexpr int soonServeMs = 10;
constexpr int messagesPerTurn = 64;

void log(const juce::String& line)
{
    juce::Logger::writeToLog("StatusNotifierItem: " + line);
}

juce::String errorText(int negativeErrno)
{
    return juce::String::fromUTF8(std::strerror(-negativeErrno));
}

// Each item of the process gets a name of its own: a new item never waits for an old one's name.
juce::String nextBusName()
{
    static int count = 0;
    return "org.kde.StatusNotifierItem-" + juce::String(static_cast<int>(getpid())) + "-" + juce::String(++count);
}

// a(iiay): the icon in its one size, pixels ARGB32 in network byte order; empty for no icon.
int appendPixmaps(sd_bus_message* m, const IconPixmap* icon)
{
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    if (r >= 0 && icon != nullptr && icon->width > 0 && icon->height > 0
        && icon->argb.size() == static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height))
    {
        std::vector<uint8_t> bytes;
        bytes.reserve(icon->argb.size() * 4);
        for (const auto pixel : icon->argb)
            for (const int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<uint8_t>(pixel >> shift));
        r = sd_bus_message_open_container(m, 'r', "iiay");
        if (r >= 0)
            r = sd_bus_message_append(m, "ii", icon->width, icon->height);
        if (r >= 0)
            r = sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size());
        if (r >= 0)
            r = sd_bus_message_close_container(m);
    }
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// The text properties that never change.
const char* constantText(const char* property)
{
    static const std::pair<const char*, const char*> texts[] = {
        {"Category", "ApplicationStatus"},
        {"Id", "varanel-pro"},
        {"Title", "Varanel Pro"},
        {"Status", "Active"},
        {"IconName", ""},
        {"IconThemePath", ""},
        {"OverlayIconName", ""},
        {"AttentionIconName", ""},
        {"AttentionMovieName", ""},
    };
    for (const auto& [name, text] : texts)
        if (std::strcmp(property, name) == 0)
            return text;
    return "";
}

}  // namespace

// The bus calls these with the StatusNotifierItem as userdata. The answers to our own calls and
// the signals return 0 whatever happened: a negative number would come out of sd_bus_process as
// if the connection had broken.
struct StatusNotifierItem::Handlers
{
    static StatusNotifierItem& item(void* userdata) { return *static_cast<StatusNotifierItem*>(userdata); }

    // ---- org.kde.StatusNotifierItem ----

    static int text(sd_bus*, const char*, const char*, const char* property, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "s", constantText(property));
    }
    static int windowId(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "i", 0);
    }
    static int itemIsMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "b", 0);
    }
    static int menuPath(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return sd_bus_message_append(out, "o", DbusMenu::objectPath);
    }
    static int iconPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void* userdata, sd_bus_error*)
    {
        return appendPixmaps(out, &item(userdata).icon);
    }
    static int noPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void*, sd_bus_error*)
    {
        return appendPixmaps(out, nullptr);
    }
    // (sa(iiay)ss): icon name, icon, title, description.
    static int toolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* out, void* userdata, sd_bus_error*)
    {
        int r = sd_bus_message_open_container(out, 'r', "sa(iiay)ss");
        if (r >= 0)
            r = sd_bus_message_append(out, "s", "");
        if (r >= 0)
            r = appendPixmaps(out, nullptr);
        if (r >= 0)
            r = sd_bus_message_append(out, "ss", item(userdata).toolTip.toRawUTF8(), "");
        return r < 0 ? r : sd_bus_message_close_container(out);
    }

    // Activate and SecondaryActivate (i x, i y): a click on the icon.
    static int activate(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = item(userdata);
        if (self.callbacks.activate)
            self.post(self.callbacks.activate);
        return sd_bus_reply_method_return(m, "");
    }
    // ContextMenu and Scroll: the desktop draws the menu from /MenuBar, scrolling does nothing.
    static int nothing(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

    // ---- the bus and the watcher ----

    static int nameAnswered(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = item(userdata);
        self.nameRequest = sd_bus_slot_unref(self.nameRequest);
        uint32_t result = 0;
        if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "u", &result) < 0)
            log("could not request the name " + self.name);
        else if (result == 1 || result == 4)  // primary owner, or already the owner
        {
            self.nameOwned = true;
            self.registerWithWatcher();
        }
        else
            log("the name " + self.name + " is taken");
        return 0;
    }

    // NameOwnerChanged(s name, s oldOwner, s newOwner) for the watcher's name.
    static int watcherOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        const char *busName = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (sd_bus_message_read(m, "sss", &busName, &oldOwner, &newOwner) >= 0 && std::strcmp(busName, watcherName) == 0)
            item(userdata).watcherChanged(newOwner[0] != '\0');
        return 0;
    }

    // The watcher's signals: a host came or went.
    static int watcherSignal(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        if (sd_bus_message_is_signal(m, watcherInterface, "StatusNotifierHostRegistered") > 0
            || sd_bus_message_is_signal(m, watcherInterface, "StatusNotifierHostUnregistered") > 0)
            item(userdata).askForHost();
        return 0;
    }

    static int matchInstalled(sd_bus_message* m, void*, sd_bus_error*)
    {
        if (sd_bus_message_is_method_error(m, nullptr))
            log("the bus refused a signal match (" + juce::String::fromUTF8(sd_bus_message_get_error(m)->name) + ")");
        return 0;
    }

    static int registerAnswered(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = item(userdata);
        self.registerCall = sd_bus_slot_unref(self.registerCall);
        self.registered = !sd_bus_message_is_method_error(m, nullptr);
        if (self.registered)
            self.askForHost();
        else  // no watcher yet, most likely: it registers the item once it comes
            log("the StatusNotifierWatcher did not take the item (" + juce::String::fromUTF8(sd_bus_message_get_error(m)->name) + ")");
        self.updateHosted();
        return 0;
    }

    // The answer to Get(IsStatusNotifierHostRegistered): a variant holding a boolean.
    static int hostAnswered(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = item(userdata);
        self.hostQuery = sd_bus_slot_unref(self.hostQuery);
        int present = 0;
        self.hostRegistered = !sd_bus_message_is_method_error(m, nullptr) && sd_bus_message_read(m, "v", "b", &present) >= 0
                              && present != 0;
        self.updateHosted();
        return 0;
    }
};

StatusNotifierItem::StatusNotifierItem(Callbacks callbacksToUse, IconPixmap iconToUse, juce::String toolTipText)
    : callbacks(std::move(callbacksToUse)), icon(std::move(iconToUse)), toolTip(std::move(toolTipText))
{
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Category", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Title", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("WindowId", "i", Handlers::windowId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconName", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", Handlers::iconPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("OverlayIconName", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", Handlers::noPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AttentionIconName", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", Handlers::noPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AttentionMovieName", "s", Handlers::text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", Handlers::toolTip, 0, 0),
        SD_BUS_PROPERTY("ItemIsMenu", "b", Handlers::itemIsMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Menu", "o", Handlers::menuPath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD_WITH_ARGS("Activate", SD_BUS_ARGS("i", x, "i", y), SD_BUS_NO_RESULT, Handlers::activate, 0),
        SD_BUS_METHOD_WITH_ARGS("SecondaryActivate", SD_BUS_ARGS("i", x, "i", y), SD_BUS_NO_RESULT, Handlers::activate, 0),
        SD_BUS_METHOD_WITH_ARGS("ContextMenu", SD_BUS_ARGS("i", x, "i", y), SD_BUS_NO_RESULT, Handlers::nothing, 0),
        SD_BUS_METHOD_WITH_ARGS("Scroll", SD_BUS_ARGS("i", delta, "s", orientation), SD_BUS_NO_RESULT, Handlers::nothing, 0),
        SD_BUS_SIGNAL("NewTitle", "", 0),
        SD_BUS_SIGNAL("NewIcon", "", 0),
        SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
        SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL_WITH_ARGS("NewStatus", SD_BUS_ARGS("s", status), 0),
        SD_BUS_VTABLE_END,
    };

    if (const int r = sd_bus_open_user(&bus); r < 0)
    {
        bus = nullptr;
        log("no session bus (" + errorText(r) + "), the tray icon stays off");
        return;
    }
    name = nextBusName();

    // Objects and matches first, then the name: once the name is ours, the item registers with
    // the watcher (see nameAnswered), and the bus handles our messages in the order we sent them.
    int r = sd_bus_add_object_vtable(bus, &itemSlot, itemPath, itemInterface, vtable, this);
    if (r >= 0)
    {
        menu = std::make_unique<DbusMenu>(bus, callbacks.buildMenu, [this](std::function<void()> action) { post(std::move(action)); });
        r = menu->exportError();
    }
    if (r >= 0)
    {
        const auto rule = juce::String("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='")
                          + watcherName + "'";
        r = sd_bus_add_match_async(bus, &watcherOwnerMatch, rule.toRawUTF8(), Handlers::watcherOwnerChanged,
                                   Handlers::matchInstalled, this);
    }
    if (r >= 0)
    {
        // Any sender: whoever owns the watcher's name now is asked (askForHost), not the sender.
        const auto rule = juce::String("type='signal',path='") + watcherPath + "',interface='" + watcherInterface + "'";
        r = sd_bus_add_match_async(bus, &hostSignalsMatch, rule.toRawUTF8(), Handlers::watcherSignal, Handlers::matchInstalled, this);
    }
    if (r >= 0)
        r = sd_bus_request_name_async(bus, &nameRequest, name.toRawUTF8(), 0, Handlers::nameAnswered, this);
    if (r < 0)
    {
        disconnect("cannot set up the item on the session bus (" + errorText(r) + ")");
        return;
    }

    busFd = sd_bus_get_fd(bus);
    juce::LinuxEventLoop::registerFdCallback(busFd, [this](int) { serve(); }, POLLIN);
    serve();
}

StatusNotifierItem::~StatusNotifierItem()
{
    lifetime.reset();  // nothing queued runs from now on
    stopTimer();
    if (bus == nullptr)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(busFd);
    menu.reset();
    for (auto* slot : {itemSlot, nameRequest, watcherOwnerMatch, hostSignalsMatch, registerCall, hostQuery})
        sd_bus_slot_unref(slot);
    if (sd_bus_is_ready(bus) > 0)
    {
        // Closing the connection would free the name as well; saying so is cleaner.
        if (nameOwned)
            sd_bus_release_name_async(bus, nullptr, name.toRawUTF8(), nullptr, nullptr);
        sd_bus_flush_close_unref(bus);
    }
    else
        sd_bus_close_unref(bus);  // still connecting: nothing worth waiting for
}

bool StatusNotifierItem::sessionBusAvailable()
{
    sd_bus* probe = nullptr;
    if (sd_bus_open_user(&probe) < 0)
        return false;
    sd_bus_close_unref(probe);
    return true;
}

void StatusNotifierItem::setToolTip(const juce::String& text)
{
    toolTip = text;
    if (bus == nullptr)
        return;
    sd_bus_emit_signal(bus, itemPath, itemInterface, "NewToolTip", "");
    serve();
}

void StatusNotifierItem::timerCallback()
{
    serve();
}

void StatusNotifierItem::serve()
{
    if (bus == nullptr)
        return;
    int served = 0, r = 1;
    while (served < messagesPerTurn && (r = sd_bus_process(bus, nullptr)) > 0)
        ++served;
    if (r < 0)
    {
        if (sd_bus_is_open(bus) <= 0)
        {
            disconnect("the session bus connection ended (" + errorText(r) + ")");
            return;
        }
        log("serving the session bus failed (" + errorText(r) + ")");  // the timer tries again
    }
    const bool more = r > 0;  // stopped at the limit of one turn
    const int events = sd_bus_get_events(bus);
    const int interval = more || (events > 0 && (events & POLLOUT) != 0) ? soonServeMs : idleServeMs;
    if (getTimerInterval() != interval)
        startTimer(interval);
}

void StatusNotifierItem::disconnect(const juce::String& why)
{
    log(why);
    stopTimer();
    if (busFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(busFd);
    busFd = -1;
    menu.reset();
    for (auto** slot : {&itemSlot, &nameRequest, &watcherOwnerMatch, &hostSignalsMatch, &registerCall, &hostQuery})
        *slot = sd_bus_slot_unref(*slot);
    bus = sd_bus_close_unref(bus);
    name = {};
    nameOwned = registered = hostRegistered = false;
    updateHosted();
}

void StatusNotifierItem::registerWithWatcher()
{
    if (bus == nullptr || !nameOwned)
        return;
    registerCall = sd_bus_slot_unref(registerCall);
    const int r = sd_bus_call_method_async(bus, &registerCall, watcherName, watcherPath, watcherInterface,
                                           "RegisterStatusNotifierItem", Handlers::registerAnswered, this, "s",
                                           name.toRawUTF8());
    if (r < 0)
        log("cannot call the StatusNotifierWatcher (" + errorText(r) + ")");
}

void StatusNotifierItem::askForHost()
{
    if (bus == nullptr)
        return;
    hostQuery = sd_bus_slot_unref(hostQuery);
    const int r = sd_bus_call_method_async(bus, &hostQuery, watcherName, watcherPath, "org.freedesktop.DBus.Properties", "Get",
                                           Handlers::hostAnswered, this, "ss", watcherInterface,
                                           "IsStatusNotifierHostRegistered");
    if (r < 0)
        log("cannot ask the StatusNotifierWatcher for a host (" + errorText(r) + ")");
}

// The watcher's name got a new owner, or lost it: answers still coming from the old one no
// longer count, and a new one learns about the item.
void StatusNotifierItem::watcherChanged(bool present)
{
    registerCall = sd_bus_slot_unref(registerCall);
    hostQuery = sd_bus_slot_unref(hostQuery);
    registered = hostRegistered = false;
    updateHosted();
    if (present)
        registerWithWatcher();
}

void StatusNotifierItem::updateHosted()
{
    const bool hosted = isHosted();
    if (hosted == reportedHosted)
        return;
    reportedHosted = hosted;
    if (callbacks.hostChanged)
        post([hostChanged = callbacks.hostChanged, hosted] { hostChanged(hosted); });
}

void StatusNotifierItem::post(std::function<void()> callback)
{
    juce::MessageManager::callAsync([alive = std::weak_ptr<int>(lifetime), callback = std::move(callback)] {
        if (!alive.expired())
            callback();
    });
}

}  // namespace vrn
