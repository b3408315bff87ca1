// The dashboard and the effect pages off screen with a real state and engine (the demo voice
// drives the chain): what their controls do to the parameters, the curve editor's mouse
// handling and undo, and pictures of every page in both themes and languages
// (tests/page-shots beside this program) for people to look at.

#include "ui/pages/DashboardPage.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/EnhancePage.h"
#include "ui/pages/EqPage.h"

#include "dsp/Biquad.h"
#include "dsp/VoiceChain.h"
#include "engine/AudioEngine.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/Signals.h"
#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"
#include "tests/support/ShotsFolder.h"
#include "tests/support/TempFolder.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vrn::ui
{
namespace
{

class Pages : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};

    // Makes a page at the window's page width and the height its content needs.
    template <typename PageType>
    std::unique_ptr<PageType> makePage(int width = 1083)
    {
        auto page = std::make_unique<PageType>(state);
        page->setSize(width, 800);
        const int height = contentHeight(*page);
        page->setSize(width, height);
        return page;
    }

    static int contentHeight(Page& page)
    {
        for (auto* child : page.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*>(child))
                return viewport->getViewedComponent()->getHeight();
        return 0;
    }
};

// The page on the window's background, which the main component paints behind every page.
juce::Image snapshot(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(palette().background);
    component.paintEntireComponent(g, true);
    return image;
}

void writePng(const juce::Image& image, const juce::File& file)
{
    juce::PNGImageFormat png;
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(png.writeImageToStream(image, out));
}

juce::MouseEvent mouseAt(juce::Component& target, juce::Point<float> at, juce::Point<float> pressedAt, int clicks = 1,
                         juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                            &target, now, pressedAt, now, clicks, at != pressedAt);
}

// Presses on a point, drags through the given points and lets go at the last one.
void drag(juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
{
    target.mouseDown(mouseAt(target, from, from));
    auto last = from;
    for (const auto point : path)
    {
        target.mouseDrag(mouseAt(target, point, from));
        last = point;
    }
    target.mouseUp(mouseAt(target, last, from));
}

// Bands 1 and 2 as the editor tests need them: band 1 a bell at 100 Hz, off; band 2 a
// high-pass at 1 kHz; band 3 a bell at 3 kHz with +6 dB.
void setUpBands(AppState& state)
{
    state.editParams([](ChainParams& p) {
        p.eq.band[0] = {false, static_cast<int>(EqFilterType::Bell), 100.0f, 0.0f, 1.0f};
        p.eq.band[1] = {true, static_cast<int>(EqFilterType::HighPass), 1000.0f, 0.0f, 0.7f};
        p.eq.band[2] = {true, static_cast<int>(EqFilterType::Bell), 3000.0f, 6.0f, 1.0f};
    });
}

TEST_F(Pages, DraggingAHandleMovesItsBandWithinTheEditorsRanges)
{
    setUpBands(state);
    auto page = makePage<EqPage>();
    auto& editor = page->editor();
    const auto plot = editor.plotArea();
    ASSERT_GT(plot.getWidth(), 500.0f);

    // A disabled band is switched on by a drag; frequency rounded to the hertz, gain to 0.1 dB.
    auto band1 = editor.handleCentre(0);
    drag(editor, band1, {band1.translated(30.0f, -40.0f)});
    const auto& b1 = state.getParams().eq.band[0];
    EXPECT_TRUE(b1.enabled);
    EXPECT_EQ(b1.freq, std::round(b1.freq));
    EXPECT_NEAR(b1.freq, editor.frequencyAtX(band1.x + 30.0f), 0.5);
    EXPECT_NEAR(b1.gainDb, editor.gainAtY(band1.y - 40.0f), 0.051);
    EXPECT_EQ(b1.gainDb, std::round(b1.gainDb * 10.0f) / 10.0f);
    EXPECT_EQ(page->getSelectedBand(), 0);

    // A high-pass has no gain: only its frequency moves and its handle stays on the 0 dB line.
    const auto band2 = editor.handleCentre(1);
    drag(editor, band2, {band2.translated(-60.0f, -100.0f)});
    EXPECT_EQ(state.getParams().eq.band[1].gainDb, 0.0f);
    EXPECT_LT(state.getParams().eq.band[1].freq, 1000.0f);
    EXPECT_FLOAT_EQ(editor.handleCentre(1).y, editor.yOfGain(0.0f));
    EXPECT_EQ(page->getSelectedBand(), 1);

    // Beyond the plot: +18 dB above it, 20 Hz left of it, 20 kHz right of it.
    const auto band3 = editor.handleCentre(2);
    drag(editor, band3, {{band3.x, -80.0f}});
    EXPECT_FLOAT_EQ(state.getParams().eq.band[2].gainDb, 18.0f);
    drag(editor, editor.handleCentre(2), {{-100.0f, band3.y}});
    EXPECT_FLOAT_EQ(state.getParams().eq.band[2].freq, 20.0f);
    drag(editor, editor.handleCentre(2), {{static_cast<float>(editor.getWidth()) + 100.0f, band3.y}});
    EXPECT_FLOAT_EQ(state.getParams().eq.band[2].freq, 20000.0f);
}

TEST_F(Pages, APressPicksTheNearestHandleWithinFourteenPixels)
{
    state.editParams([](ChainParams& p) {
        for (auto& band : p.eq.band)
            band = {true, static_cast<int>(EqFilterType::Bell), 20000.0f, 0.0f, 1.0f};  // out of the way
        p.eq.band[4].freq = 1000.0f;
        p.eq.band[5].freq = 1000.0f;
        p.eq.band[5].gainDb = 2.0f;  // about 19 px above band 5's handle
    });
    auto page = makePage<EqPage>();
    auto& editor = page->editor();
    const auto a = editor.handleCentre(4), b = editor.handleCentre(5);
    ASSERT_NEAR(a.getDistanceFrom(b), 19.0f, 3.0f);
    const auto middle = (a + b) / 2.0f;
    EXPECT_EQ(editor.bandAt(middle), 4);  // equally near: the lower band
    EXPECT_EQ(editor.bandAt(a.translated(-13.9f, 0.0f)), 4);
    EXPECT_EQ(editor.bandAt(a.translated(-14.0f, 0.0f)), -1);
    EXPECT_EQ(editor.bandAt(b.translated(0.0f, -13.0f)), 5);

    // A press beside every handle selects nothing and changes nothing.
    const auto before = state.getParams();
    drag(editor, a.translated(-40.0f, 40.0f), {a.translated(0.0f, 80.0f)});
    EXPECT_EQ(state.getParams().eq, before.eq);
    EXPECT_FALSE(page->undoButton().isEnabled());
}

TEST_F(Pages, AJitteryDoubleClickTogglesTheBandOnceWithoutMovingIt)
{
    setUpBands(state);
    auto page = makePage<EqPage>();
    auto& editor = page->editor();
    const auto at = editor.handleCentre(0);
    const auto before = state.getParams().eq.band[0];
    const auto jitter = at.translated(1.0f, 1.0f);

    editor.mouseDown(mouseAt(editor, at, at, 1));
    editor.mouseDrag(mouseAt(editor, jitter, at, 1));  // a pixel of jitter in the first click
    editor.mouseUp(mouseAt(editor, jitter, at, 1));
    editor.mouseDown(mouseAt(editor, at, at, 2));
    editor.mouseDrag(mouseAt(editor, jitter, at, 2));
    editor.mouseUp(mouseAt(editor, jitter, at, 2));
    editor.mouseDoubleClick(mouseAt(editor, at, at, 2));

    const auto after = state.getParams().eq.band[0];
    EXPECT_TRUE(after.enabled);  // it was off: toggled once
    EXPECT_EQ(after.freq, before.freq);
    EXPECT_EQ(after.gainDb, before.gainDb);
    ASSERT_TRUE(page->undoButton().isEnabled());
    page->undo();  // one step takes it back to where it started
    EXPECT_EQ(state.getParams().eq.band[0], before);
    EXPECT_FALSE(page->undoButton().isEnabled());
}

TEST_F(Pages, TheWheelTheMenuAndTheUndoHistoryActOnTheSelectedBand)
{
    setUpBands(state);
    auto page = makePage<EqPage>();
    auto& editor = page->editor();
    EXPECT_FALSE(page->undoButton().isEnabled());  // nothing to undo right after construction
    EXPECT_FALSE(page->redoButton().isEnabled());

    // The wheel changes the selected band's Q, wherever the pointer is.
    page->selectBand(2);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    const auto over1 = editor.handleCentre(1);
    editor.mouseWheelMove(mouseAt(editor, over1, over1), wheel);
    EXPECT_FLOAT_EQ(state.getParams().eq.band[2].q, 1.3f);
    EXPECT_FLOAT_EQ(state.getParams().eq.band[1].q, 0.7f);

    // The menu: dismissed changes nothing and records nothing; a type switches the band on.
    const auto beforeMenu = state.getParams().eq;
    page->undo();
    ASSERT_FLOAT_EQ(state.getParams().eq.band[2].q, 1.0f);
    page->redo();
    ASSERT_EQ(state.getParams().eq, beforeMenu);
    editor.applyMenuChoice(0, 0);
    EXPECT_EQ(state.getParams().eq, beforeMenu);
    EXPECT_FALSE(page->redoButton().isEnabled());
    page->undo();
    EXPECT_TRUE(page->redoButton().isEnabled());  // the dismissed menu added no step in between
    page->redo();

    editor.applyMenuChoice(0, 7);  // notch
    EXPECT_TRUE(state.getParams().eq.band[0].enabled);
    EXPECT_EQ(state.getParams().eq.band[0].type, static_cast<int>(EqFilterType::Notch));
    editor.applyMenuChoice(2, 101);
    EXPECT_EQ(state.getParams().eq.band[2].gainDb, 0.0f);
    editor.applyMenuChoice(2, 100);
    EXPECT_FALSE(state.getParams().eq.band[2].enabled);

    // Undo walks back exactly; a new edit after an undo drops what could be redone.
    page->undo();
    EXPECT_TRUE(state.getParams().eq.band[2].enabled);
    page->undo();
    EXPECT_EQ(state.getParams().eq.band[2].gainDb, 6.0f);
    page->undo();
    EXPECT_EQ(state.getParams().eq, beforeMenu);
    EXPECT_TRUE(page->redoButton().isEnabled());
    editor.applyMenuChoice(1, 100);
    EXPECT_FALSE(page->redoButton().isEnabled());

    // A drag that ends where it started records no step.
    const auto position = editor.handleCentre(2);
    page->undo();
    const bool couldUndo = page->undoButton().isEnabled();
    page->redo();
    drag(editor, position, {position.translated(40.0f, 0.0f), position});
    page->undo();
    EXPECT_EQ(state.getParams().eq.band[1].enabled, true);  // the undo took back the menu's step
    EXPECT_EQ(page->undoButton().isEnabled(), couldUndo);
}

TEST_F(Pages, TheUndoHistoryKeepsTheLastHundredSettings)
{
    EqUndoHistory history;
    EqParams eq;
    for (int i = 0; i < 130; ++i)
    {
        eq.band[0].freq = static_cast<float>(100 + i);
        EXPECT_TRUE(history.push(eq));
    }
    EXPECT_FALSE(history.push(eq));  // equal to the current one
    EXPECT_EQ(history.size(), 100u);
    int steps = 0;
    std::optional<EqParams> back;
    while (auto previous = history.undo())
    {
        back = previous;
        ++steps;
    }
    EXPECT_EQ(steps, 99);
    EXPECT_EQ(back->band[0].freq, 130.0f);  // the first thirty are forgotten
}

// The curve is the chain's own response: the level drawn at 700 Hz is the level a 700 Hz tone
// gains through the chain with the same equaliser.
TEST_F(Pages, TheCurveShowsWhatTheChainDoes)
{
    auto params = test::allStagesOff();
    params.eq.enabled = true;
    params.eq.band[4] = {true, static_cast<int>(EqFilterType::Bell), 1000.0f, 12.0f, 1.0f};
    state.applyParams(params, "Test");
    auto page = makePage<EqPage>();
    page->editor().showSpectrum = false;
    auto& editor = page->editor();
    const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);

    const int x = juce::roundToInt(editor.xOfFrequency(700.0));
    const auto accent = palette().accent;
    float weightSum = 0.0f, ySum = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = image.getPixelAt(x, y);
        const float closeness = 1.0f - (std::abs(c.getFloatRed() - accent.getFloatRed()) + std::abs(c.getFloatGreen() - accent.getFloatGreen()) +
                                        std::abs(c.getFloatBlue() - accent.getFloatBlue())) / 3.0f;
        if (closeness > 0.8f)
        {
            weightSum += closeness;
            ySum += closeness * (static_cast<float>(y) + 0.5f);
        }
    }
    ASSERT_GT(weightSum, 0.0f) << "no curve at 700 Hz";
    const float drawnDb = editor.gainAtY(ySum / weightSum);

    const auto tone = test::sine(700.0, 48000.0, 1.0, 0.05);
    const auto out = VoiceChain::renderOffline(state.getParams(), tone, 48000.0);
    auto rms = [](const std::vector<float>& signal) {  // over the second half, past the start
        double sum = 0.0;
        for (size_t i = signal.size() / 2; i < signal.size(); ++i)
            sum += static_cast<double>(signal[i]) * signal[i];
        return std::sqrt(sum / static_cast<double>(signal.size() - signal.size() / 2));
    };
    const double heardDb = 20.0 * std::log10(rms(out) / rms(tone));
    EXPECT_NEAR(heardDb, eqResponseDb(state.getParams().eq, 700.0, 48000.0), 0.1);
    EXPECT_NEAR(drawnDb, heardDb, 0.4) << "one pixel is " << 36.0f / editor.plotArea().getHeight() << " dB";
}

TEST_F(Pages, TheBandControlsFollowTheSelectedBandAndRecordOneStepPerDrag)
{
    setUpBands(state);
    state.editParams([](ChainParams& p) { p.eq.band[3] = {true, static_cast<int>(EqFilterType::Notch), 4000.0f, 0.0f, 2.5f}; });
    auto page = makePage<EqPage>();
    page->selectBand(3);
    EXPECT_EQ(page->frequencyKnob().slider().getValue(), 4000.0);
    EXPECT_EQ(page->qKnob().slider().getValue(), 2.5);
    EXPECT_FALSE(page->gainKnob().isEnabled());  // a notch has no gain
    EXPECT_EQ(page->bandSection().heading(), "Band 4");

    page->qKnob().slider().setValue(3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(state.getParams().eq.band[3].q, 3.0f);
    EXPECT_FLOAT_EQ(state.getParams().eq.band[2].q, 1.0f);

    // The type box switches the band on with its type, and it is one undo step.
    state.editParams([](ChainParams& p) { p.eq.band[3].enabled = false; });
    page->typeBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(state.getParams().eq.band[3].type, static_cast<int>(EqFilterType::Bell));
    EXPECT_TRUE(state.getParams().eq.band[3].enabled);
    EXPECT_TRUE(page->gainKnob().isEnabled());
    EXPECT_TRUE(page->undoButton().isEnabled());

    // A knob drag: many values, one step when it ends.
    page->undo();
    auto& frequency = page->frequencyKnob().slider();
    frequency.setValue(4100.0, juce::sendNotificationSync);
    frequency.setValue(4200.0, juce::sendNotificationSync);
    ASSERT_TRUE(frequency.onDragEnd != nullptr);
    frequency.onDragEnd();
    EXPECT_FLOAT_EQ(state.getParams().eq.band[3].freq, 4200.0f);
    page->undo();
    EXPECT_FLOAT_EQ(state.getParams().eq.band[3].freq, 4000.0f);
}

TEST_F(Pages, TheDashboardsChoosersAndSwitchesSetTheirParameters)
{
    auto page = makePage<DashboardPage>();
    auto& noise = page->noiseChooser();
    noise.setSelectedId(4, juce::sendNotificationSync);  // AI, strong
    EXPECT_EQ(state.getParams().noise.engine, 1);
    EXPECT_EQ(state.getParams().noise.level, 3);
    noise.setSelectedId(1, juce::sendNotificationSync);  // off: the engine stays
    EXPECT_EQ(state.getParams().noise.level, 0);
    EXPECT_EQ(state.getParams().noise.engine, 1);
    EXPECT_EQ(noise.getSelectedId(), 1);
    noise.setSelectedId(6, juce::sendNotificationSync);  // classic, balanced
    EXPECT_EQ(state.getParams().noise.engine, 0);
    EXPECT_EQ(state.getParams().noise.level, 2);
    state.editParams([](ChainParams& p) { p.noise.level = 3; });
    EXPECT_EQ(noise.getSelectedId(), 7);

    // Voice activation off leaves at most 18 dB of depth; on again, 90 dB.
    state.editParams([](ChainParams& p) {
        p.gate.mode = 1;
        p.gate.rangeDb = 90.0f;
    });
    auto& voice = page->voiceActivationSwitch();
    EXPECT_TRUE(voice.getToggleState());
    voice.setToggleState(false, juce::dontSendNotification);
    voice.onClick();
    EXPECT_EQ(state.getParams().gate.mode, 0);
    EXPECT_EQ(state.getParams().gate.rangeDb, 18.0f);
    voice.setToggleState(true, juce::dontSendNotification);
    voice.onClick();
    EXPECT_EQ(state.getParams().gate.mode, 1);
    EXPECT_EQ(state.getParams().gate.rangeDb, 90.0f);

    // The threshold drag, mute and the smart controls.
    page->activationMeter().onThresholdChanged(-37.5f);
    EXPECT_EQ(state.getParams().gate.thresholdDb, -37.5f);
    page->muteButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(state.getParams().input.mute);
    EXPECT_EQ(page->muteButton().getButtonText(), "Stumm geschaltet");
    page->smartKnob(4).slider().setValue(80.0, juce::sendNotificationSync);
    EXPECT_EQ(state.getParams().macros.compression, 80.0f);
    EXPECT_EQ(state.getParams().macros.warmth, 50.0f);
    EXPECT_GT(state.effectiveParams().comp.ratio, state.getParams().comp.ratio);
}

TEST_F(Pages, TheDashboardsTilesTakeFourColumnsAboveElevenHundredPixels)
{
    auto page = makePage<DashboardPage>();
    auto heightAt = [&](int width) {
        page->setSize(width + 10, 800);  // the content is the page's width less the scroll bar
        return contentHeight(*page);
    };
    EXPECT_EQ(heightAt(1100) - heightAt(1101), 164);
    heightAt(1100);
    EXPECT_EQ(page->tile(1).getY(), page->tile(0).getY());
    EXPECT_EQ(page->tile(2).getY(), page->tile(0).getY() + 82);
    heightAt(1101);
    EXPECT_EQ(page->tile(3).getY(), page->tile(0).getY());
}

TEST_F(Pages, TheDashboardListsPresetsOnceAndAppliesTheEntryShown)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(state.savePreset("Eigenes " + juce::String(i).paddedLeft('0', 2), {}), "");
    auto page = makePage<DashboardPage>();
    const int reads = page->presetListReads();
    for (int i = 0; i < 100; ++i)
        state.editParams([i](ChainParams& p) { p.gate.thresholdDb = -50.0f + 0.1f * static_cast<float>(i); });
    EXPECT_EQ(page->presetListReads(), reads);  // edits do not read the folder

    // The listing is sorted by name; a file another program adds later does not move what an
    // entry applies.
    auto& chooser = page->presetChooser();
    const int factoryCount = static_cast<int>(getFactoryPresets().size());
    EXPECT_EQ(chooser.getItemText(factoryCount), "Eigenes 00");
    EXPECT_EQ(chooser.getItemText(factoryCount + 49), "Eigenes 49");
    paths.presetsFolder().getChildFile("Aaa.vrnpreset").replaceWithText(paths.presetsFolder().getChildFile("Eigenes 00.vrnpreset").loadFileAsString().replace("Eigenes 00", "Aaa"));
    chooser.setSelectedId(factoryCount + 11, juce::sendNotificationSync);
    EXPECT_EQ(state.getPresetName(), "Eigenes 10");

    // A preset name that is not listed shows as the chooser's text.
    state.applyParams(state.getParams(), "Geteilt");
    EXPECT_EQ(chooser.getSelectedId(), 0);
    EXPECT_EQ(chooser.getText(), "Geteilt");

    // Saving changes the folder: the next notification reads it once more.
    ASSERT_EQ(state.savePreset("Zuletzt", {}), "");
    EXPECT_EQ(page->presetListReads(), reads + 1);
    EXPECT_EQ(chooser.getText(), "Zuletzt");
}

TEST_F(Pages, AHiddenDashboardLeavesTheMetersPeaksAlone)
{
    auto page = makePage<DashboardPage>();
    ASSERT_FALSE(page->isShowing());
    auto& meters = engine.meters();
    meters.inputPeak.store(1.0f);
    meters.outputPeak.store(0.5f);
    page->devicesChanged();
    EXPECT_EQ(meters.inputPeak.load(), 1.0f);
    EXPECT_EQ(meters.outputPeak.load(), 0.5f);
    page->tick();  // the refresh, which only a showing page gets, takes them once
    EXPECT_EQ(meters.inputPeak.load(), 0.0f);
    EXPECT_TRUE(page->inputMeter().clipped());
}

TEST_F(Pages, MonitoringWithoutAnyDeviceToHearItOnStaysOffAndSaysWhy)
{
    std::vector<MessageBoxRequest> boxes;
    messageBoxCatcher() = [&](MessageBoxRequest box) { boxes.push_back(std::move(box)); };
    const struct Release
    {
        ~Release() { messageBoxCatcher() = nullptr; }
    } release;
    auto page = makePage<DashboardPage>();
    auto& monitor = page->monitoringButton();
    monitor.setToggleState(true, juce::dontSendNotification);
    monitor.onClick();
    if (engine.getOutputDeviceNames().isEmpty())
    {
        EXPECT_FALSE(monitor.getToggleState());
        EXPECT_FALSE(state.isMonitoring());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].message.startsWith(juce::String::fromUTF8("Kein Ausgabegerät zum Mithören gefunden."))) << boxes[0].message;
    }
    else
        EXPECT_EQ(monitor.getToggleState(), state.isMonitoring());
}

TEST_F(Pages, TheDashboardsComposedTextsComeOutWhollyInEnglish)
{
    setLanguage("en");
    engine.runDemoFeed(0.2);
    state.editParams([](ChainParams& p) { p.gate.thresholdDb = -44.0f; });
    auto page = makePage<DashboardPage>();
    page->tick();
    for (int i = 0; i < DashboardPage::tileCount; ++i)
    {
        const auto shown = tr(page->tile(i).getValue());
        for (const char* german : {"geändert", "Kanal", "Mikrofon →", "Zeitbudget", "Pufferunter", "Sprache", "Aktiv:"})
            EXPECT_FALSE(shown.contains(juce::String::fromUTF8(german))) << shown;
    }
    EXPECT_EQ(tr(page->tile(4).getValue()), "Natural Studio (modified)");
    EXPECT_EQ(tr(page->tile(0).getValue()), "USB-Mikrofon\n48.0 kHz · 1 channel");
    setLanguage("de");
}

TEST_F(Pages, TheDynamicsPageSetsTheGateModeAndFeedsItsMetersAndCurve)
{
    auto page = makePage<DynamicsPage>();
    auto& mode = page->gateModeBox();
    const std::tuple<float, int, float> cases[] = {{90.0f, 2, 18.0f}, {12.0f, 2, 12.0f}, {12.0f, 1, 90.0f}};
    for (const auto& [depth, id, expected] : cases)
    {
        state.editParams([depth = depth](ChainParams& p) { p.gate.rangeDb = depth; });
        mode.setSelectedId(id, juce::sendNotificationSync);
        EXPECT_EQ(state.getParams().gate.rangeDb, expected) << depth << " dB, id " << id;
        EXPECT_EQ(state.getParams().gate.mode, id == 1 ? 1 : 0);
    }

    auto& meters = engine.meters();
    meters.compReductionDb.store(6.0f);
    meters.gateGainDb.store(-6.0f);
    meters.inputRms.store(0.1f);
    meters.outputRms.store(0.1f);
    page->tick();
    EXPECT_EQ(page->compressorMeter().gainReduction(), -6.0f);  // a quarter of the bar, like the gate's -6 dB
    EXPECT_EQ(page->gateMeter().gainReduction(), -6.0f);
    EXPECT_NEAR(page->operatingPoint(), -20.0f + state.effectiveParams().input.gainDb + 3.0f, 1e-3f);
    meters.outputRms.store(0.0f);  // silent output: no operating point, whatever the input
    page->tick();
    EXPECT_EQ(page->operatingPoint(), -90.0f);

    // The compressor section comes first, the leveller last.
    EXPECT_EQ(page->section(0).heading(), "Kompressor");
    EXPECT_EQ(page->section(4).heading(), "Auto-Pegel (Vocal Leveler)");
    EXPECT_LT(page->section(0).getBottom(), page->section(1).getY());
}

TEST_F(Pages, TheNoisePageExplainsTheChoiceInForce)
{
    const auto& p = palette();
    state.editParams([](ChainParams& c) {
        c.noise.engine = 1;
        c.noise.level = 2;
    });
    auto page = makePage<EnhancePage>();  // no input yet: no 48 kHz, no AI
    auto text = page->explanationLabel().getText();
    EXPECT_TRUE(text.startsWith("Hinweis: Das Mikrofon läuft nicht mit 48 kHz")) << text;
    EXPECT_TRUE(text.endsWith(juce::String::fromUTF8("Klassisch: zusätzliche Latenz ca. 10,7 ms."))) << text;
    EXPECT_EQ(page->explanationLabel().findColour(juce::Label::textColourId), p.amber);
    setLanguage("en");
    EXPECT_FALSE(tr(text).contains("Klassisch")) << tr(text);
    setLanguage("de");

    engine.runDemoFeed(0.0);  // an input at 48 kHz
    page->stateChanged();
    text = page->explanationLabel().getText();
    EXPECT_TRUE(text.startsWith(juce::String::fromUTF8("KI · Ausgeglichen"))) << text;
    EXPECT_EQ(page->explanationLabel().findColour(juce::Label::textColourId), p.textDim);
    EXPECT_TRUE(page->levelButton(2).getToggleState());

    // A smart control that raises the level in force shows that level.
    state.editParams([](ChainParams& c) {
        c.noise.level = 1;
        c.macros.noise = 100.0f;
    });
    const int effective = state.effectiveParams().noise.level;
    ASSERT_GT(effective, 1);
    EXPECT_TRUE(page->levelButton(effective).getToggleState());
    EXPECT_FALSE(page->levelButton(1).getToggleState());
    page->levelButton(0).onClick();
    EXPECT_EQ(state.getParams().noise.level, 0);

    // Mains frequency and harmonics.
    state.editParams([](ChainParams& c) { c.hum.baseFreq = 60.0f; });
    EXPECT_EQ(page->mainsBox().getSelectedId(), 2);
    page->mainsBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(state.getParams().hum.baseFreq, 50.0f);
    page->harmonicsKnob().slider().setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(state.getParams().hum.harmonics, 5);
    EXPECT_EQ(page->harmonicsKnob().resetValue(), 1.0);
}

TEST_F(Pages, TheToneSectionsStandSideBySideFromElevenHundredFiftyOnePixels)
{
    auto page = makePage<EnhancePage>();
    auto sectionsAt = [&](int width) {
        page->setSize(width + 10, 800);
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* child : page->getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*>(child))
                for (auto* section : viewport->getViewedComponent()->getChildren())
                    if (auto* s = dynamic_cast<Section*>(section); s != nullptr && (s->heading() == "Brummfilter" || s->heading() == "Studio-Enhancer"))
                        bounds.push_back(s->getBounds());
        return bounds;
    };
    auto narrow = sectionsAt(1150);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_NE(narrow[0].getY(), narrow[1].getY());
    auto wide = sectionsAt(1151);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].getY(), wide[1].getY());
}

// Pictures of every page built here, in both themes and languages, after a second of the demo
// voice; the dashboard also at a width that puts its tiles in four columns.
// A picture maker, not a test: it writes the pages for people to look at.
TEST_F(Pages, PictureMakerEveryPageInBothThemesAndLanguages)
{
    const auto folder = test::shotsFolder("page-shots");
    engine.runDemoFeed(1.0);
    for (const bool dark : {false, true})
        for (const char* language : {"de", "en"})
        {
            setPalette(dark, {});
            VaranelLookAndFeel look;
            juce::LookAndFeel::setDefaultLookAndFeel(&look);
            setLanguage(language);
            const auto suffix = juce::String(dark ? "dark" : "light") + "-" + language;
            auto shoot = [&](Page& page, const juce::String& name) {
                for (int i = 0; i < 6; ++i)
                {
                    engine.runDemoFeed(0.05);
                    page.tick();
                }
                writePng(snapshot(page), folder.getChildFile(name + "-" + suffix + ".png"));
            };
            shoot(*makePage<DashboardPage>(), "dashboard");
            shoot(*makePage<DashboardPage>(1400), "dashboard-wide");
            shoot(*makePage<EqPage>(), "equalizer");
            shoot(*makePage<DynamicsPage>(), "dynamics");
            shoot(*makePage<EnhancePage>(), "enhance");
            shoot(*makePage<EnhancePage>(1400), "enhance-wide");
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }
    setLanguage("de");
    setPalette(false, {});
}

}  // namespace
}  // namespace vrn::ui
