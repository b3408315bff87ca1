// The tray icon with the program's state, through a desktop's StatusNotifierItem tray (the tests'
// stand-in on a private session bus): the tooltip follows a language switch, and the menu, built
// at each opening, shows and changes the state.

#include "app/TrayIcon.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TrayHost.h"
#include "translation/Translation.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

TEST(TrayIconTest, TheToolTipFollowsTheLanguageAndTheMenuActsOnTheState)
{
    juce::MessageManager::getInstance();
    test::PrivateSessionBus bus;
    ASSERT_EQ(bus.start(), "");
    test::TrayHost host;
    ASSERT_TRUE(host.ready());

    test::TempFolder root;
    AudioEngine engine;
    AppState state(engine, AppPaths::under(root.file()));
    int windowRequests = 0;
    TrayIcon tray(state, [&] { ++windowRequests; }, [] {});
    ASSERT_EQ(host.next("registered")["id"].toString(), "varanel-pro");
    EXPECT_TRUE(test::waitUntil([&] { return tray.hasHost(); }));
    EXPECT_EQ(host.ask("tooltip", "tooltip")["tooltip"].toString(), juce::String::fromUTF8("Varanel Pro – Verarbeitung aktiv"));

    // A language switch rebuilds the window and sets the tooltip again.
    setLanguage("en");
    tray.updateToolTip();
    EXPECT_EQ(host.ask("tooltip", "tooltip")["tooltip"].toString(), juce::String::fromUTF8("Varanel Pro – processing active"));

    // The menu of the next opening is English, with the state of that moment.
    host.ask("abouttoshow", "abouttoshow");
    const auto layout = host.ask("layout", "layout")["layout"];
    const int mute = test::idOf(layout, "Mute microphone");
    ASSERT_GT(mute, 0) << juce::JSON::toString(layout);
    EXPECT_EQ(static_cast<int>(test::entry(layout, "Mute microphone")["props"]["toggle-state"]), 0);
    EXPECT_EQ(static_cast<int>(test::entry(layout, "Natural Studio")["props"]["toggle-state"]), 1);
    host.ask("click " + juce::String(mute), "clicked");
    EXPECT_TRUE(test::waitUntil([&] { return state.getParams().input.mute; }));
    EXPECT_TRUE(state.isModified());  // like any edit

    host.ask("click " + juce::String(test::idOf(layout, "Open window")), "clicked");
    host.ask("activate", "activated");
    EXPECT_TRUE(test::waitUntil([&] { return windowRequests == 2; }));
    setLanguage("de");
}

}  // namespace
}  // namespace vrn
