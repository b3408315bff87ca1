// Real windows of this process on a private X display (Xvfb with openbox): the main window
// rebuilt after a language change, and a bound knob held with the mouse while the state changes.

#include "app/MainWindow.h"
#include "engine/AudioEngine.h"
#include "tests/support/DesktopSession.h"
#include "translation/Translation.h"
#include "ui/components/Bindings.h"
#include "ui/components/Knob.h"
#include "ui/pages/EqPage.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

// One display for the whole program: the framework keeps its X connection for the process.
class DisplayEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        session = std::make_unique<test::DesktopSession>(test::DesktopSession::Options{});
        error = session->start();
        if (error.isEmpty())
            gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        gui.reset();
        session.reset();
    }

    static inline std::unique_ptr<test::DesktopSession> session;
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline juce::String error;
};

const auto* const environment = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        if (condition())
            return true;
        pump(50);
    }
    return condition();
}

class Windows : public testing::Test
{
protected:
    void SetUp() override
    {
        if (DisplayEnvironment::error.isNotEmpty())
            GTEST_SKIP() << DisplayEnvironment::error.toRawUTF8();
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
    }
    void TearDown() override
    {
        setLanguage("de");
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};
    ui::VaranelLookAndFeel look;
};

// The navigation button of a page, found by its (translated) title.
juce::Component* navigationButton(ui::MainComponent& main, const juce::String& title)
{
    for (auto* child : main.getChildren())
        if (dynamic_cast<juce::Button*>(child) != nullptr && child->getTitle() == title)
            return child;
    return nullptr;
}

TEST_F(Windows, ALanguageChangeRebuildsTheWindowOnTheSamePage)
{
    auto window = std::make_unique<MainWindow>(state, MainWindow::Hooks{});
    window->bringToFront();
    window->mainComponent().showPage(4);
    ASSERT_TRUE(pumpUntil([&] { return window->isShowing(); }));
    ASSERT_NE(navigationButton(window->mainComponent(), "Kompressor & Dynamik"), nullptr);

    setLanguage("en");
    window = MainWindow::rebuild(std::move(window), {});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return window->isShowing(); }));
    EXPECT_EQ(window->mainComponent().getCurrentPage(), 4);
    EXPECT_TRUE(window->mainComponent().getPage(4).isVisible());
    EXPECT_NE(navigationButton(window->mainComponent(), "Compressor & dynamics"), nullptr);
    EXPECT_EQ(state.getUiMode(), 1);

    // A window hidden to the tray is not brought back by the change: the next show builds it.
    window->setVisible(false);
    EXPECT_EQ(MainWindow::rebuild(std::move(window), {}), nullptr);
}

class KnobPage : public ui::Page
{
public:
    explicit KnobPage(AppState& s) : Page(s)
    {
        content().addAndMakeVisible(gain);
        ui::bindSlider(*this, gain.slider(), [](ChainParams& p) -> float& { return p.output.gainDb; });
    }
    ui::Knob gain{{"Ausgang", -24.0, 24.0, 0.1, " dB", 0.0, 1, false}};

protected:
    int layoutContent(int) override
    {
        gain.setBounds(40, 40, 96, 94);
        return 200;
    }
};

TEST_F(Windows, AKnobHeldWithTheMouseStaysUntilReleasedThenShowsTheStoredValue)
{
    KnobPage page(state);
    page.setSize(400, 300);
    page.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    page.setTopLeftPosition(100, 100);
    page.setVisible(true);
    page.stateChanged();
    ASSERT_TRUE(pumpUntil([&] { return page.isShowing(); }));
    pump(500);  // mapped by the window manager
    const double before = page.gain.slider().getValue();

    const auto centre = page.gain.slider().getScreenBounds().getCentre();
    auto& session = *DisplayEnvironment::session;
    session.xdotool({"mousemove", juce::String(centre.x), juce::String(centre.y - 20)});
    session.xdotool({"mousedown", "1"});
    ASSERT_TRUE(pumpUntil([&] { return page.gain.slider().isMouseButtonDown(); }, 5000));

    // Held: a change from elsewhere does not move the knob from under the mouse.
    state.editParams([](ChainParams& p) { p.output.gainDb = 9.0f; });
    pump(200);
    EXPECT_DOUBLE_EQ(page.gain.slider().getValue(), before);

    // Released: the knob shows what is stored.
    session.xdotool({"mouseup", "1"});
    EXPECT_TRUE(pumpUntil([&] { return !page.gain.slider().isMouseButtonDown(); }, 5000));
    EXPECT_TRUE(pumpUntil([&] { return page.gain.slider().getValue() == 9.0; }, 5000)) << page.gain.slider().getValue();
    page.removeFromDesktop();
}

// The equaliser's curve under a real mouse: a drag moves a band, the wheel changes its Q, the
// right button's menu changes its type, and undo walks back; each edit reaches the state.
TEST_F(Windows, TheCurveEditorTakesTheMouseAndTheMenu)
{
    state.editParams([](ChainParams& p) { p.eq.band[2] = {true, static_cast<int>(EqFilterType::Bell), 500.0f, 0.0f, 1.0f}; });
    auto window = std::make_unique<MainWindow>(state, MainWindow::Hooks{});
    window->mainComponent().showPage(3);
    window->bringToFront();
    ASSERT_TRUE(pumpUntil([&] { return window->isShowing(); }));
    pump(500);  // mapped by the window manager
    auto& page = dynamic_cast<ui::EqPage&>(window->mainComponent().getPage(3));
    auto& editor = page.editor();
    auto& session = *DisplayEnvironment::session;
    auto screen = [&](juce::Point<float> local) { return editor.localPointToGlobal(local).roundToInt(); };
    auto moveTo = [&](juce::Point<int> p) {
        session.xdotool({"mousemove", juce::String(p.x), juce::String(p.y)});
        pump(60);
    };

    // Drag band 3 up and to the right.
    const auto from = screen(editor.handleCentre(2));
    moveTo(from);
    session.xdotool({"mousedown", "1"});
    pump(100);
    for (int step = 1; step <= 4; ++step)
        moveTo(from + juce::Point<int>(15 * step, -10 * step));
    session.xdotool({"mouseup", "1"});
    ASSERT_TRUE(pumpUntil([&] { return state.getParams().eq.band[2].gainDb > 3.0f; }, 5000)) << state.getParams().eq.band[2].gainDb;
    const auto dragged = state.getParams().eq.band[2];
    EXPECT_GT(dragged.freq, 600.0f);
    EXPECT_EQ(page.getSelectedBand(), 2);
    EXPECT_TRUE(pumpUntil([&] { return page.undoButton().isEnabled(); }, 5000));  // recorded on release

    // The wheel over the editor: the selected band's Q.
    moveTo(screen({editor.xOfFrequency(5000.0), editor.yOfGain(-12.0f)}));
    session.xdotool({"click", "4"});
    ASSERT_TRUE(pumpUntil([&] { return state.getParams().eq.band[2].q != 1.0f; }, 5000));
    EXPECT_GT(state.getParams().eq.band[2].q, 1.0f);

    // The right button opens the type menu; the seventh entry is the notch.
    moveTo(screen(editor.handleCentre(2)));
    session.xdotool({"click", "3"});
    ASSERT_TRUE(pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 5000));
    pump(300);
    for (int i = 0; i < 7; ++i)
    {
        session.xdotool({"key", "Down"});
        pump(60);
    }
    session.xdotool({"key", "Return"});
    EXPECT_TRUE(pumpUntil([&] { return state.getParams().eq.band[2].type == static_cast<int>(EqFilterType::Notch); }, 5000))
        << state.getParams().eq.band[2].type;

    // Undo, by the button, walks back through the menu, the wheel and the drag.
    for (int i = 0; i < 3; ++i)
    {
        moveTo(page.undoButton().getScreenBounds().getCentre());
        session.xdotool({"click", "1"});
        pump(150);
    }
    EXPECT_TRUE(pumpUntil([&] { return state.getParams().eq.band[2].freq == 500.0f; }, 5000));
    EXPECT_EQ(state.getParams().eq.band[2].type, static_cast<int>(EqFilterType::Bell));
    EXPECT_EQ(state.getParams().eq.band[2].q, 1.0f);
    EXPECT_EQ(state.getParams().eq.band[2].gainDb, 0.0f);
    EXPECT_FALSE(page.undoButton().isEnabled());
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

// A page taller than its window: blank at the top, then a knob the scrolling brings under the
// pointer.
class TallPage : public ui::Page
{
public:
    explicit TallPage(AppState& s) : Page(s)
    {
        content().addAndMakeVisible(gain);
        ui::bindSlider(*this, gain.slider(), [](ChainParams& p) -> float& { return p.output.gainDb; });
    }
    ui::Knob gain{{"Ausgang", -24.0, 24.0, 0.1, " dB", 0.0, 1, false}};

protected:
    int layoutContent(int) override
    {
        gain.setBounds(40, 700, 96, 94);
        return 3000;
    }
};

TEST_F(Windows, WhileAPageScrollsTheWheelKeepsScrollingItOverAKnob)
{
    TallPage page(state);
    page.setSize(400, 400);
    page.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    page.setTopLeftPosition(100, 100);
    page.setVisible(true);
    page.stateChanged();
    ASSERT_TRUE(pumpUntil([&] { return page.isShowing(); }));
    pump(500);
    auto& session = *DisplayEnvironment::session;
    const auto at = page.getScreenPosition() + juce::Point<int>(88, 150);  // where the knob will pass
    session.xdotool({"mousemove", juce::String(at.x), juce::String(at.y)});
    pump(200);

    // Turn the wheel on and on: the page scrolls past the knob, which never turns.
    const auto before = state.getParams().output.gainDb;
    bool knobPassed = false;
    for (int step = 0; step < 40; ++step)
    {
        session.xdotool({"click", "5"});
        pump(60);
        const auto knob = page.gain.getScreenBounds();
        knobPassed = knobPassed || knob.contains(at);
    }
    EXPECT_TRUE(knobPassed) << "the knob never came under the pointer";
    EXPECT_EQ(state.getParams().output.gainDb, before);

    // After a pause the wheel over a knob turns it again.
    page.gain.setTopLeftPosition(page.gain.getX(), 700);
    for (auto* child : page.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*>(child))
            viewport->setViewPosition(0, 700 - 150 + 20);
    pump(700);
    session.xdotool({"click", "4"});
    EXPECT_TRUE(pumpUntil([&] { return state.getParams().output.gainDb != before; }, 3000)) << "the knob took no wheel after the pause";
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

TEST_F(Windows, TheAlertBoxIsRoomierAndItsIconStaysWhollyInside)
{
    juce::LookAndFeel_V4 plain;
    std::unique_ptr<juce::AlertWindow> framework(plain.createAlertWindow("Titel", "Eine Nachricht mit etwas Text.", "OK", {}, {},
                                                                        juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    std::unique_ptr<juce::AlertWindow> ours(look.createAlertWindow("Titel", "Eine Nachricht mit etwas Text.", "OK", {}, {},
                                                                  juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    ASSERT_NE(framework, nullptr);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->getWidth(), framework->getWidth() + 50);
    EXPECT_EQ(ours->getHeight(), framework->getHeight() + 50);
    juce::TextButton* button = nullptr;
    for (auto* child : ours->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(child))
            button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_LE(button->getBottom(), ours->getHeight() - 10);  // the button moved in with the content

    // The icon is drawn inside the box: no accent colour touches its edges.
    const auto image = ours->createComponentSnapshot(ours->getLocalBounds(), true, 1.0f);
    const auto accent = ui::palette().accent;
    auto isIcon = [&](int x, int y) {
        const auto c = image.getPixelAt(x, y);
        return std::abs(c.getHue() - accent.getHue()) < 0.03f && c.getSaturation() > 0.12f;
    };
    int iconPixels = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            iconPixels += isIcon(x, y) ? 1 : 0;
    EXPECT_GT(iconPixels, 100) << "no icon drawn";
    for (int i = 0; i < 120; ++i)
    {
        EXPECT_FALSE(isIcon(i, 1)) << "icon on the top edge at " << i;
        EXPECT_FALSE(isIcon(1, i)) << "icon on the left edge at " << i;
    }
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

// Every control the keyboard can reach on the dashboard, in the order Tab walks: with the focus
// it looks different than without (a ring or an outline), so that a keyboard user sees where
// Return or the arrows will act.
TEST_F(Windows, EveryControlTheKeyboardReachesShowsTheFocus)
{
    auto window = std::make_unique<MainWindow>(state, MainWindow::Hooks{});
    window->bringToFront();
    window->mainComponent().showPage(0);
    ASSERT_TRUE(pumpUntil([&] { return window->isShowing(); }));
    pump(500);

    std::vector<juce::Component*> reachable;
    std::function<void(juce::Component&)> collect = [&](juce::Component& c) {
        if (!c.isShowing())
            return;
        // The main component holds the keyboard when no control does (Ctrl+M): it is no stop.
        if (c.getWantsKeyboardFocus() && c.isEnabled() && c.getWidth() > 0 && &c != &window->mainComponent())
            reachable.push_back(&c);
        for (auto* child : c.getChildren())
            collect(*child);
    };
    collect(window->mainComponent());
    ASSERT_GT(reachable.size(), 20u);

    juce::StringArray unmarked;
    for (auto* c : reachable)
    {
        if (dynamic_cast<juce::Label*>(c) != nullptr || dynamic_cast<juce::TextEditor*>(c) != nullptr)
            continue;  // text fields show their caret
        window->mainComponent().grabKeyboardFocus();
        pump(30);
        const auto without = c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
        c->grabKeyboardFocus();
        pump(30);
        if (!c->hasKeyboardFocus(false))
            continue;
        const auto with = c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
        bool differs = false;
        for (int y = 0; y < with.getHeight() && !differs; ++y)
            for (int x = 0; x < with.getWidth() && !differs; ++x)
                differs = with.getPixelAt(x, y) != without.getPixelAt(x, y);
        if (!differs)
            unmarked.add(c->getTitle().isNotEmpty() ? c->getTitle() : juce::String(typeid(*c).name()));
    }
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.joinIntoString(", ");
}

}  // namespace
}  // namespace vrn
