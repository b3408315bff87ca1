// The StatusNotifierItem on a real session bus: every test starts a private dbus-daemon, runs
// the item in this process on the JUCE message loop, and the stand-in tray
// tests/app/sni_host.py (a StatusNotifierWatcher with a host, in Python's Gio) as a child
// process that the test drives through its stdin and stdout. Waits end as soon as what they wait
// for is there; their deadlines are generous.

#include "app/StatusNotifierItem.h"
#include "tests/support/MessageManagerEnvironment.h"
#include "tests/support/TrayHost.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vrn
{
namespace
{

using test::PipedProcess;
using test::PrivateSessionBus;
using test::ScopedVariable;
using test::TrayHost;
using test::idOf;
using test::entry;
constexpr int deadlineMs = test::trayDeadlineMs;

const auto* const environment = testing::AddGlobalTestEnvironment(new test::MessageManagerEnvironment);


juce::String u8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Runs the message loop until the condition holds; false when it did not within the deadline.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = deadlineMs)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// Runs the message loop until everything queued before this call has run.
void settle()
{
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    EXPECT_TRUE(waitUntil([&] { return reached; }));
}

// ---- reading the menu the host fetched ----

juce::String describe(const juce::var& value)
{
    return value.isString() ? value.toString() : juce::JSON::toString(value, true);
}

// One line for each entry, children indented: the label, then the other properties sorted.
juce::String describeMenu(const juce::var& node, int depth = 0)
{
    const auto props = node["props"];
    juce::StringArray others;
    if (auto* object = props.getDynamicObject())
        for (const auto& [name, value] : object->getProperties())
            if (name.toString() != "label")
                others.add(name.toString() + "=" + describe(value));
    others.sort(false);
    auto line = juce::String().paddedLeft(' ', depth * 2)
                + (static_cast<int>(node["id"]) == 0 ? juce::String("(root)")
                   : props.hasProperty("label")      ? props["label"].toString()
                                                     : juce::String("(no label)"));
    if (!others.isEmpty())
        line << " " << others.joinIntoString(" ");
    juce::String text = line + "\n";
    if (auto* children = node["children"].getArray())
        for (const auto& child : *children)
            text << describeMenu(child, depth + 1);
    return text;
}

// The check mark of the "Stumm" entry: 0 or 1, -1 when the layout has no such entry.
int muteCheck(const juce::var& layout)
{
    const auto found = entry(layout, "Stumm");
    return found.isVoid() ? -1 : static_cast<int>(found["props"]["toggle-state"]);
}

void collectIds(const juce::var& node, std::vector<int>& ids)
{
    ids.push_back(node["id"]);
    if (auto* children = node["children"].getArray())
        for (const auto& child : *children)
            collectIds(child, ids);
}

// Collects log lines while it lives.
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger(previous); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    bool has(const juce::String& part) const
    {
        for (const auto& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }
    juce::StringArray lines;

private:
    juce::Logger* previous;
};

class StatusNotifierItemTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }  // a host that ended reads no more
    void SetUp() override { ASSERT_EQ(bus.start(), ""); }

    // The app's menu in small: built from the state at this moment, each action records its
    // name and inverts the value shown when the menu was built.
    TrayMenu buildMenu()
    {
        using Kind = TrayMenuEntry::Kind;
        TrayMenuEntry presetMenu{Kind::submenu, "Presets", false, {}, {}};
        for (const auto& preset : presets)
            presetMenu.children.push_back({Kind::toggle, preset, preset == currentPreset, [this, preset] {
                                               ran.add("preset " + preset);
                                               currentPreset = preset;
                                           }, {}});
        const bool mutedNow = muted;
        return {
            {Kind::header, "Varanel Pro", false, {}, {}},
            {Kind::item, u8("Fenster \xc3\xb6" "ffnen"), false, [this] { ran.add("open"); }, {}},
            {Kind::toggle, "Stumm", mutedNow, [this, mutedNow] {
                 ran.add("mute");
                 muted = !mutedNow;
             }, {}},
            {Kind::separator, {}, false, {}, {}},
            presetMenu,
            {Kind::item, "Beenden", false, [this] {
                 ran.add("quit");
                 if (quitDestroysItem)
                     item.reset();
             }, {}},
        };
    }

    void makeItem(const juce::String& toolTip = "Varanel Pro")
    {
        StatusNotifierItem::Callbacks callbacks;
        callbacks.activate = [this] { ++activations; };
        callbacks.buildMenu = [this] { return buildMenu(); };
        callbacks.hostChanged = [this](bool hosted) { hostChanges.push_back(hosted); };
        const IconPixmap icon{2, 1, {0xff102030u, 0x80a0b0c0u}};
        item = std::make_unique<StatusNotifierItem>(callbacks, icon, toolTip);
    }

    // Starts the tray and waits until the watcher's name is its own.
    bool startTray(bool withHost = true)
    {
        tray = std::make_unique<TrayHost>(withHost);
        return tray->ready();
    }
    bool trayTookItem()
    {
        const auto registered = tray->next("registered");
        EXPECT_EQ(registered["registered"].toString(), item->busName()) << juce::JSON::toString(registered);
        EXPECT_EQ(registered["id"].toString(), "varanel-pro");
        return registered["registered"].toString() == item->busName();
    }

    // The layout as the tray fetched it.
    juce::var fetchLayout()
    {
        const auto answer = tray->ask("layout", "layout");
        EXPECT_FALSE(answer.hasProperty("error")) << juce::JSON::toString(answer);
        return answer["layout"];
    }

    // Clicks an entry and runs the message loop until what the click queued has run.
    juce::var click(int id)
    {
        const auto answer = tray->ask("click " + juce::String(id), "clicked");
        settle();
        return answer;
    }

    bool hostChangesAre(const std::vector<bool>& expected)
    {
        const bool reached = waitUntil([&] { return hostChanges.size() >= expected.size(); });
        settle();  // and no more than those
        return reached && hostChanges == expected;
    }

    PrivateSessionBus bus;
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<StatusNotifierItem> item;

    bool muted = false;
    juce::StringArray presets{"Sprache_klar", "Podcast__warm"};
    juce::String currentPreset = "Sprache_klar";
    bool quitDestroysItem = false;
    juce::StringArray ran;  // the actions that ran, in order
    int activations = 0;
    std::vector<bool> hostChanges;
};

// ---- registration ----

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherThatIsThereAtTheStart)
{
    ASSERT_TRUE(startTray());
    makeItem();
    EXPECT_TRUE(item->busName().startsWith("org.kde.StatusNotifierItem-" + juce::String(getpid()) + "-"));
    // The tray reads the item's Id before it answers the registration: an item that waited for
    // the answer would stall here.
    ASSERT_TRUE(trayTookItem());
    EXPECT_TRUE(waitUntil([&] { return item->isHosted(); }));
    EXPECT_TRUE(hostChangesAre({true}));
}

TEST_F(StatusNotifierItemTest, RegistersWithAWatcherThatComesLateAndAgainWhenItRestarts)
{
    LogCapture log;
    makeItem();
    ASSERT_TRUE(waitUntil([&] { return log.has("did not take the item"); })) << log.lines.joinIntoString("\n");
    EXPECT_FALSE(item->isHosted());

    ASSERT_TRUE(startTray());
    ASSERT_TRUE(trayTookItem());
    EXPECT_TRUE(hostChangesAre({true}));

    tray->stop();
    EXPECT_TRUE(hostChangesAre({true, false}));
    EXPECT_FALSE(item->isHosted());

    ASSERT_TRUE(startTray());
    ASSERT_TRUE(trayTookItem());
    EXPECT_TRUE(hostChangesAre({true, false, true}));
    EXPECT_TRUE(item->isHosted());
}

TEST_F(StatusNotifierItemTest, IsHostedOnlyWhileTheWatcherReportsAHost)
{
    ASSERT_TRUE(startTray(false));
    makeItem();
    ASSERT_TRUE(trayTookItem());
    settle();
    EXPECT_FALSE(item->isHosted());

    EXPECT_TRUE(tray->ask("host on", "host")["host"]);
    EXPECT_TRUE(hostChangesAre({true}));
    EXPECT_TRUE(item->isHosted());

    EXPECT_FALSE(tray->ask("host off", "host")["host"]);
    EXPECT_TRUE(hostChangesAre({true, false}));
    EXPECT_FALSE(item->isHosted());
}

TEST_F(StatusNotifierItemTest, LeavesTheBusWhenDestroyed)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto name = item->busName();
    item.reset();
    EXPECT_EQ(tray->next("unregistered")["unregistered"].toString(), name);
}

// ---- the item's properties and methods ----

TEST_F(StatusNotifierItemTest, ToolTipAndIconAsTheTrayReadsThem)
{
    ASSERT_TRUE(startTray());
    makeItem("Varanel Pro");
    ASSERT_TRUE(trayTookItem());
    EXPECT_EQ(tray->ask("tooltip", "tooltip")["tooltip"].toString(), "Varanel Pro");
    // ARGB32 in network byte order: alpha first.
    EXPECT_EQ(juce::JSON::toString(tray->ask("icon", "icon")["icon"], true), "[[2, 1, \"ff10203080a0b0c0\"]]");

    const auto mutedTip = u8("Varanel Pro \xe2\x80\x93 stumm");
    item->setToolTip(mutedTip);
    EXPECT_EQ(tray->next("signal")["signal"].toString(), "NewToolTip");
    EXPECT_EQ(tray->ask("tooltip", "tooltip")["tooltip"].toString(), mutedTip);
}

TEST_F(StatusNotifierItemTest, ActivateRunsTheActivateCallback)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    EXPECT_TRUE(tray->ask("activate", "activated")["activated"]);
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
    settle();
    EXPECT_EQ(activations, 1);
}

// ---- the menu ----

TEST_F(StatusNotifierItemTest, TheLayoutHasEveryEntryWithItsTypeCheckAndEscapedLabel)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto layout = fetchLayout();
    EXPECT_EQ(describeMenu(layout), u8("(root) children-display=submenu\n"
                                       "  Varanel Pro enabled=false\n"
                                       "  Fenster \xc3\xb6" "ffnen\n"
                                       "  Stumm toggle-state=0 toggle-type=checkmark\n"
                                       "  (no label) type=separator\n"
                                       "  Presets children-display=submenu\n"
                                       "    Sprache__klar toggle-state=1 toggle-type=checkmark\n"
                                       "    Podcast____warm toggle-state=0 toggle-type=checkmark\n"
                                       "  Beenden\n"));
    std::vector<int> ids;
    collectIds(layout, ids);
    EXPECT_EQ(ids.front(), 0);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids repeat";
}

TEST_F(StatusNotifierItemTest, PartsOfTheMenuAsTheTrayAsksForThem)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto layout = fetchLayout();
    const auto presetsId = juce::String(idOf(layout, "Presets"));
    const auto muteId = juce::String(idOf(layout, "Stumm"));
    const auto headerId = juce::String(idOf(layout, "Varanel Pro"));

    struct Case
    {
        juce::String request, expected;
    };
    const Case layouts[] = {
        {"layout " + presetsId + " 0", "Presets children-display=submenu\n"},
        {"layout " + presetsId + " 1", "Presets children-display=submenu\n"
                                       "  Sprache__klar toggle-state=1 toggle-type=checkmark\n"
                                       "  Podcast____warm toggle-state=0 toggle-type=checkmark\n"},
        {"layout 0 1 label", u8("(root)\n  Varanel Pro\n  Fenster \xc3\xb6" "ffnen\n  Stumm\n  (no label)\n  Presets\n  Beenden\n")},
        {"layout " + presetsId + " -1 toggle-state", "(no label)\n  (no label) toggle-state=1\n  (no label) toggle-state=0\n"},
    };
    for (const auto& c : layouts)
        EXPECT_EQ(describeMenu(tray->ask(c.request, "layout")["layout"]), c.expected) << c.request;

    const Case properties[] = {
        {"property " + muteId + " toggle-state", "0"},
        {"property " + muteId + " label", "\"Stumm\""},
        {"property " + headerId + " enabled", "false"},
        {"property " + muteId + " icon-name", "error"},
        {"property 99999 label", "error"},
    };
    for (const auto& c : properties)
    {
        const auto answer = tray->ask(c.request, "property");
        EXPECT_EQ(answer.hasProperty("error") ? juce::String("error") : juce::JSON::toString(answer["property"], true), c.expected)
            << c.request;
    }
}

TEST_F(StatusNotifierItemTest, AClickRunsExactlyThatEntrysAction)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto layout = fetchLayout();
    struct Case
    {
        juce::String label, action;  // no action: the click runs nothing
    };
    const Case cases[] = {
        {"Varanel Pro", ""},
        {u8("Fenster \xc3\xb6" "ffnen"), "open"},
        {"Stumm", "mute"},
        {"Podcast____warm", "preset Podcast__warm"},
        {"Sprache__klar", "preset Sprache_klar"},
        {"Presets", ""},
        {"Beenden", "quit"},
    };
    for (const auto& c : cases)
    {
        const int id = idOf(layout, c.label);
        ASSERT_GT(id, 0) << c.label;
        ran.clear();
        EXPECT_EQ(static_cast<int>(click(id)["clicked"]), id) << c.label;
        EXPECT_EQ(ran.joinIntoString(","), c.action) << c.label;
    }
    EXPECT_TRUE(muted);
}

TEST_F(StatusNotifierItemTest, EachOpeningBuildsTheMenuAnewWithTheChecksOfThatMoment)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto before = tray->ask("layout", "layout");
    EXPECT_EQ(muteCheck(before["layout"]), 0);

    // Nothing changed: the same layout, ids and revision.
    EXPECT_FALSE(tray->ask("abouttoshow", "abouttoshow")["abouttoshow"]);
    const auto same = tray->ask("layout", "layout");
    EXPECT_EQ(juce::JSON::toString(same), juce::JSON::toString(before));

    muted = true;
    EXPECT_TRUE(tray->ask("abouttoshow", "abouttoshow")["abouttoshow"]);
    const auto updated = tray->next("signal");
    EXPECT_EQ(updated["signal"].toString(), "LayoutUpdated");
    const auto after = tray->ask("layout", "layout");
    EXPECT_EQ(juce::JSON::toString(updated["args"], true), "[" + after["revision"].toString() + ", 0]");
    EXPECT_GT(static_cast<int>(after["revision"]), static_cast<int>(before["revision"]));
    EXPECT_EQ(muteCheck(after["layout"]), 1);

    // A tray that fetches the layout without asking first gets the current one as well.
    muted = false;
    EXPECT_EQ(muteCheck(fetchLayout()), 0);
    // The reply carries the new revision: no LayoutUpdated (the tray would fetch again). The
    // item's signals arrive in order, so any sent before this tooltip's would come first.
    item->setToolTip("Varanel Pro");
    EXPECT_EQ(tray->next("signal")["signal"].toString(), "NewToolTip");
}

TEST_F(StatusNotifierItemTest, AClickFromAnOlderLayoutNeverRunsAnotherEntrysAction)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto shown = fetchLayout();
    const int podcast = idOf(shown, "Podcast____warm");
    const int mute = idOf(shown, "Stumm");
    ASSERT_GT(podcast, 0);

    // The preset is deleted, the menu rebuilt; until the tray fetches the new layout, the one
    // it shows still works.
    presets.removeString("Podcast__warm");
    EXPECT_TRUE(tray->ask("abouttoshow", "abouttoshow")["abouttoshow"]);
    click(podcast);
    EXPECT_EQ(ran.joinIntoString(","), "preset Podcast__warm");

    // Once it has the new one, the old ids name nothing.
    const auto fresh = fetchLayout();
    EXPECT_EQ(idOf(fresh, "Podcast____warm"), -1);
    std::vector<int> freshIds;
    collectIds(fresh, freshIds);
    for (const int old : {podcast, mute})
    {
        EXPECT_EQ(std::count(freshIds.begin(), freshIds.end(), old), 0) << old;
        ran.clear();
        EXPECT_TRUE(click(old).hasProperty("error")) << old;
        EXPECT_TRUE(ran.isEmpty()) << ran.joinIntoString(",");
    }
    click(idOf(fresh, "Stumm"));
    EXPECT_EQ(ran.joinIntoString(","), "mute");
}

TEST_F(StatusNotifierItemTest, NothingQueuedRunsAfterTheItemIsDestroyed)
{
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    const auto layout = fetchLayout();
    quitDestroysItem = true;
    // One event group: "Beenden" destroys the item, the click on "Stumm" is queued behind it.
    const auto answer = tray->ask("click " + juce::String(idOf(layout, "Beenden")) + " " + juce::String(idOf(layout, "Stumm")), "clicked");
    EXPECT_EQ(juce::JSON::toString(answer["idErrors"]), "[]");
    settle();
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(ran.joinIntoString(","), "quit");
    EXPECT_FALSE(muted);
}

// ---- without a bus ----

TEST_F(StatusNotifierItemTest, WithoutASessionBusTheItemStaysInert)
{
    bus.stop();
    const ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/varanel-test-bus");
    EXPECT_FALSE(StatusNotifierItem::sessionBusAvailable());
    LogCapture log;
    makeItem();
    item->setToolTip("Varanel Pro");
    settle();
    EXPECT_FALSE(item->isHosted());
    EXPECT_EQ(item->busName(), "");
    EXPECT_EQ(log.lines.size(), 1) << log.lines.joinIntoString("\n");
    item.reset();
    EXPECT_TRUE(hostChanges.empty());
}

TEST_F(StatusNotifierItemTest, ABusThatGoesAwayLeavesTheItemInert)
{
    EXPECT_TRUE(StatusNotifierItem::sessionBusAvailable());
    ASSERT_TRUE(startTray());
    makeItem();
    ASSERT_TRUE(trayTookItem());
    EXPECT_TRUE(hostChangesAre({true}));

    LogCapture log;
    bus.stop();
    EXPECT_TRUE(hostChangesAre({true, false}));
    EXPECT_TRUE(log.has("connection ended")) << log.lines.joinIntoString("\n");
    item->setToolTip("Varanel Pro");
    settle();
    EXPECT_FALSE(item->isHosted());
}

}  // namespace
}  // namespace vrn
