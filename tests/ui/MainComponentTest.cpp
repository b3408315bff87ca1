// The main component off screen with a real state and engine: the pages each mode offers,
// where a request for a page lands, the status line, mute by keyboard, and keyboard focus.

#include "ui/MainComponent.h"

#include "engine/AudioEngine.h"
#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"
#include "tests/support/ShotsFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace vrn::ui
{
namespace
{

class MainComponentTest : public testing::Test
{
protected:
    // Members are built in declaration order: the framework, a temporary folder, paths under it,
    // the engine, the state over both, and then the component over the state. They are destroyed
    // in reverse, so the component goes before the state and the framework goes last.
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>(state);

    // Indices of the pages whose navigation button shows.
    std::set<int> shownButtons()
    {
        std::set<int> shown;
        for (auto* child : main->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->isVisible())
                for (int i = 0; i < pageCount; ++i)
                    if (button->getButtonText() == juce::String::fromUTF8(pageTable[static_cast<size_t>(i)].title))
                        shown.insert(i);
        return shown;
    }
};

TEST_F(MainComponentTest, EachModeOffersItsPagesAndTheAccountPageAlways)
{
    // Mode 0 lacks pages 3, 4, 5 and 9. Mode 1 adds 3 to 5, and mode 2 adds 9 as well, so pages 0,
    // 1, 2, 6, 7, 8, 10 and 11 show in every mode.
    const std::pair<int, std::set<int>> cases[] = {
        {0, {0, 1, 2, 6, 7, 8, 10, 11}},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // any other value counts as the studio mode
    };
    for (const auto& [mode, pages] : cases)
    {
        state.setUiMode(mode);
        EXPECT_EQ(shownButtons(), pages) << "mode " << mode;
    }
}

TEST_F(MainComponentTest, AskingForAPageRaisesTheModeOnlyAsFarAsNeeded)
{
    struct Case
    {
        int mode, request, modeAfter, pageAfter;
    };
    // A request raises the mode to the lowest one that offers the page, and never lowers it.
    // Out-of-range requests are clamped: 99 becomes 11 and -5 becomes 0.
    const Case cases[] = {
        {0, 9, 2, 9},    // the signal chain exists only in the studio mode
        {1, 9, 2, 9},
        {0, 3, 1, 3},    // the equaliser needs the advanced mode, not more
        {0, 5, 1, 5},
        {2, 4, 2, 4},    // never lowered
        {0, 11, 0, 11},
        {0, 99, 0, 11},  // clamped
        {1, -5, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " → " + juce::String(c.request));
        state.setUiMode(c.mode);
        // Each case starts from the dashboard, so the page left open by the previous case has no
        // effect.
        main->showPage(0);
        main->showPage(c.request);
        EXPECT_EQ(state.getUiMode(), c.modeAfter);
        EXPECT_EQ(main->getCurrentPage(), c.pageAfter);
        EXPECT_TRUE(main->getPage(c.pageAfter).isVisible());
        EXPECT_EQ(shownButtons().count(c.pageAfter), 1u);
        // Only the landed page may be visible. Every other page must be hidden.
        for (int i = 0; i < pageCount; ++i)
        {
            if (i != c.pageAfter)
            {
                EXPECT_FALSE(main->getPage(i).isVisible()) << i;
            }
        }
    }
    // Leaving the mode that showed the page returns to the dashboard.
    main->showPage(9);
    state.setUiMode(0);
    EXPECT_EQ(main->getCurrentPage(), 0);
}

TEST_F(MainComponentTest, TheStatusLineTellsWhatTheAudioPathDoes)
{
    const auto& p = palette();
    // Before the first refresh the status shows textFaint, without a verdict in red, green or
    // amber.
    EXPECT_EQ(main->getStatusColour(), p.textFaint);  // before the first look

    main->refresh(true);
    EXPECT_EQ(main->getStatusText(), "Kein Mikrofon aktiv");
    EXPECT_EQ(main->getStatusColour(), p.red);

    // The demo feed runs the engine, so the next refresh finds audio flowing.
    engine.runDemoFeed(0.1);
    main->refresh(true);
    const auto arrow = juce::String::fromUTF8("  →  ");
    const auto running = main->getStatusText();
    // The running status names each stage joined by arrows, and ends with a latency in
    // milliseconds inside the brackets.
    EXPECT_TRUE(running.startsWith("USB-Mikrofon" + arrow + state.getPresetName() + arrow + "virtuelles Mikrofon (")) << running;
    EXPECT_TRUE(running.endsWith(" ms)")) << running;
    EXPECT_EQ(main->getStatusColour(), p.green);

    // With cable routing off, the path still runs but the virtual microphone is not connected,
    // which turns the status amber.
    state.setCableRouting(false);
    main->refresh(true);
    EXPECT_TRUE(main->getStatusText().endsWith(juce::String::fromUTF8("  ·  virtuelles Mikrofon nicht verbunden")));
    EXPECT_EQ(main->getStatusColour(), p.amber);

    // Ctrl+M mutes and unmutes; Ctrl+Shift+M is not the shortcut.
    EXPECT_FALSE(main->keyPressed(juce::KeyPress('m', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(state.getParams().input.mute);
    EXPECT_TRUE(main->keyPressed(juce::KeyPress('m', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(state.getParams().input.mute);
    main->refresh(true);
    EXPECT_EQ(main->getStatusText(), "Mikrofon stumm geschaltet");
    EXPECT_EQ(main->getStatusColour(), p.amber);
    // A second Ctrl+M toggles mute back off.
    main->keyPressed(juce::KeyPress('m', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_FALSE(state.getParams().input.mute);
}

TEST_F(MainComponentTest, TheKeyboardReachesEveryControlOfTheHeaderAndTheNavigation)
{
    // The traverser lists every component that keyboard focus can reach from the main component,
    // in traversal order.
    auto traverser = main->createKeyboardFocusTraverser();
    const auto reachable = traverser->getAllComponents(main.get());
    std::set<juce::String> titles;
    for (auto* component : reachable)
        titles.insert(component->getTitle().isNotEmpty() ? component->getTitle() : component->getName());

    state.setUiMode(0);
    for (const int index : shownButtons())
        EXPECT_EQ(titles.count(juce::String::fromUTF8(pageTable[static_cast<size_t>(index)].title)), 1u) << index;
    EXPECT_EQ(titles.count("Modus"), 1u);
    EXPECT_EQ(titles.count("Stumm"), 1u);

    // The mode switch follows the arrow keys.
    juce::Component* modeSwitch = nullptr;
    for (auto* component : reachable)
        if (component->getTitle() == "Modus")
            modeSwitch = component;
    ASSERT_NE(modeSwitch, nullptr);
    // Right steps the mode from 0 to 1. Two more presses stop at 2, so the switch does not wrap,
    // and Left returns to 1.
    EXPECT_TRUE(modeSwitch->keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_EQ(state.getUiMode(), 1);
    modeSwitch->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    modeSwitch->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(state.getUiMode(), 2);
    modeSwitch->keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_EQ(state.getUiMode(), 1);
}

// Pictures of the window's content in every theme, language and mode, for people to look at
// (tests/ui-shots in the build folder); the assertions check what a picture shows at a glance.
TEST_F(MainComponentTest, PicturesInEveryThemeLanguageAndMode)
{
    // The fixture's component is destroyed first, so each picture comes from a component built
    // after its palette, look and language are set.
    main.reset();
    const auto folder = test::shotsFolder("ui-shots");
    ASSERT_TRUE(folder.createDirectory());
    engine.runDemoFeed(0.2);
    for (const bool dark : {false, true})
        for (const char* language : {"de", "en"})
            for (const int mode : {0, 1, 2})
            {
                const auto name = juce::String(dark ? "dark" : "light") + "-" + language + "-mode" + juce::String(mode);
                SCOPED_TRACE(name);
                setPalette(dark, {});
                VaranelLookAndFeel look;
                juce::LookAndFeel::setDefaultLookAndFeel(&look);
                setLanguage(language);
                state.setUiMode(mode);
                {
                    MainComponent component(state);
                    component.setSize(1320, 860);
                    // Each mode opens a page only it or a higher mode offers: 9 for mode 2, 3 for
                    // mode 1, and the dashboard for mode 0.
                    component.showPage(mode == 2 ? 9 : mode == 1 ? 3 : 0);
                    component.refresh(true);
                    const auto picture = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
                    juce::PNGImageFormat png;
                    juce::FileOutputStream out(folder.getChildFile(name + ".png"));
                    // Rewinding and truncating replaces a picture from an earlier run instead of
                    // appending to it.
                    out.setPosition(0);
                    out.truncate();
                    ASSERT_TRUE(png.writeImageToStream(picture, out));

                    const auto& p = palette();
                    // Pixels are compared exactly, with no tolerance, against the active palette.
                    EXPECT_EQ(picture.getPixelAt(773, 592), p.background);     // the page, between its cards
                    EXPECT_EQ(picture.getPixelAt(100, 840), p.sidebar);        // the navigation column
                    int statusInk = 0;                                          // the status line is written
                    // The 200 × 16 strip holds 3200 pixels. More than 50 that differ from the
                    // sidebar colour shows text was written there.
                    for (int x = 300; x < 500; ++x)
                        for (int y = 20; y < 36; ++y)
                            statusInk += picture.getPixelAt(x, y) != p.sidebar ? 1 : 0;
                    EXPECT_GT(statusInk, 50);
                }
                juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
            }
    // German and the light palette are restored for any test that runs later.
    setLanguage("de");
    setPalette(false, {});
}

}  // namespace
}  // namespace vrn::ui
