// The page building blocks as real components without a display: knobs, the frequency texts,
// section layout, the column layout, and bindings that reach the chain through the state.

#include "ui/components/Bindings.h"
#include "ui/components/Knob.h"
#include "ui/components/LabeledControl.h"
#include "ui/components/Section.h"

#include "engine/AudioEngine.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vrn::ui
{
namespace
{

// Each test starts the JUCE GUI subsystem, so that sliders, labels and other components can be
// created.
class BuildingBlocks : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// ---------------------------------------------------------------------------------------------
// Knobs

TEST_F(BuildingBlocks, KnobsReturnToTheirRestingValueAndPutTheMidpointAtHalfTravel)
{
    struct Case
    {
        double minimum, maximum, midpoint, reset;
    };
    // Each case gives a range, a midpoint and the reset value expected. The comments name the rule
    // each case exercises.
    const Case cases[] = {
        {-18.0, 18.0, 0.0, 0.0},       // across 0: back to 0
        {20.0, 20000.0, 1000.0, 1000.0},
        {0.1, 18.0, 1.0, 1.0},
        {-60.0, -10.0, -30.0, -60.0},  // midpoint not above 0: the minimum
        {0.0, 100.0, 0.0, 0.0},
        {10.0, 100.0, 500.0, 100.0},   // a midpoint outside the range: clamped, and no skew
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.minimum) + " … " + juce::String(c.maximum));
        Knob knob({"Frequenz", c.minimum, c.maximum, 0.0, "", c.midpoint, 1, false});
        // A range crossing zero resets to zero. A positive midpoint resets to itself, clamped into
        // the range (500 in 10 … 100 gives 100). A midpoint at or below zero gives the minimum.
        EXPECT_DOUBLE_EQ(knob.resetValue(), c.reset);
        // A midpoint strictly inside the range is placed at half the travel by the skew. Any other
        // midpoint leaves the slider linear.
        if (c.midpoint > c.minimum && c.midpoint < c.maximum)
        {
            EXPECT_NEAR(knob.slider().valueToProportionOfLength(c.midpoint), 0.5, 1e-9);
        }
        else
        {
            EXPECT_DOUBLE_EQ(knob.slider().getSkewFactor(), 1.0);
        }
    }
}

TEST_F(BuildingBlocks, FrequenciesAreWrittenAndReadAsPeopleTypeThem)
{
    // Below 1 kHz the value is rounded to whole hertz (999.4 gives "999 Hz"). From 1 kHz up it is
    // shown in kHz with three significant digits (2500 gives "2.50 kHz", 12500 gives "12.5 kHz").
    const std::pair<double, const char*> written[] = {
        {250.0, "250 Hz"}, {999.4, "999 Hz"}, {1000.0, "1.00 kHz"}, {2500.0, "2.50 kHz"}, {12500.0, "12.5 kHz"}, {20000.0, "20.0 kHz"}};
    for (const auto& [hz, text] : written)
        EXPECT_EQ(formatFrequency(hz), text) << hz;

    // A decimal comma or point, an optional unit and a bare k or K for kilohertz are all accepted,
    // and a space between digits is ignored. Text without a number reads as 0.
    const std::pair<const char*, double> read[] = {
        {"2,5 kHz", 2500.0}, {"800 Hz", 800.0}, {"1,2k", 1200.0}, {"1.5K", 1500.0}, {"abc", 0.0}, {"", 0.0}, {"12 500 Hz", 12500.0}};
    for (const auto& [text, hz] : read)
        EXPECT_DOUBLE_EQ(parseFrequency(text), hz) << text;
}

// Typing into the value box goes through the parser and the slider's range.
TEST_F(BuildingBlocks, TheValueBoxOfAFrequencyKnobTakesTypedText)
{
    Knob knob({"Frequenz", 20.0, 20000.0, 1.0, "", 1000.0, 0, true});
    // The knob is given a size before its value box is looked up.
    knob.setSize(80, 94);
    juce::Label* box = nullptr;
    // The value box is the slider's juce::Label child; if there were several, the last one would
    // be kept.
    for (auto* child : knob.slider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            box = label;
    ASSERT_NE(box, nullptr);

    // With a synchronous notification the label hands the text to the slider at once, so the value
    // can be checked on the next line.
    box->setText("1,2k", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(knob.slider().getValue(), 1200.0);
    // The box shows the accepted value formatted back, not the typed text.
    EXPECT_EQ(box->getText(), "1.20 kHz");
    box->setText("abc", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(knob.slider().getValue(), 20.0);  // 0, clamped to the minimum
    // The clamped minimum is shown, again in the knob's own format.
    EXPECT_EQ(box->getText(), "20 Hz");
}

TEST_F(BuildingBlocks, ArrowKeysMoveAKnobByAHundredthOfItsTravelAndAtLeastOneStep)
{
    Knob frequency({"Frequenz", 20.0, 20000.0, 1.0, "", 1000.0, 0, true});
    frequency.slider().setValue(1000.0);
    // On this skewed range 1000 Hz sits at half the travel. One up-arrow moves it by a hundredth
    // of the travel, to 0.51.
    ASSERT_TRUE(frequency.slider().keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_NEAR(frequency.slider().valueToProportionOfLength(frequency.slider().getValue()), 0.51, 0.001);
    // End jumps to the maximum. Page Down then moves back a tenth of the travel, to 0.9.
    frequency.slider().keyPressed(juce::KeyPress(juce::KeyPress::endKey));
    EXPECT_DOUBLE_EQ(frequency.slider().getValue(), 20000.0);
    frequency.slider().keyPressed(juce::KeyPress(juce::KeyPress::pageDownKey));
    EXPECT_NEAR(frequency.slider().valueToProportionOfLength(frequency.slider().getValue()), 0.9, 0.001);

    // On 0 … 3 with a step of 1, a hundredth of the travel (0.03) is less than one step, so each
    // arrow moves a whole step.
    Knob coarse({"Stufen", 0.0, 3.0, 1.0, "", 0.0, 0, false});
    coarse.slider().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_DOUBLE_EQ(coarse.slider().getValue(), 1.0);
    coarse.slider().keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    // The second left press finds the knob at the minimum and leaves it there.
    coarse.slider().keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_DOUBLE_EQ(coarse.slider().getValue(), 0.0);
    // A key the slider does not handle returns false, so it can reach other components.
    EXPECT_FALSE(coarse.slider().keyPressed(juce::KeyPress('a')));
}

// ---------------------------------------------------------------------------------------------
// Sections

struct Controls
{
    // Plain components used as a section's controls. The vector is sized once, so their addresses
    // stay valid while the section holds them.
    explicit Controls(int count) : items(static_cast<size_t>(count)) {}
    std::vector<juce::Component> items;
};

TEST_F(BuildingBlocks, ASectionIsTallEnoughForEveryControlItLaysOut)
{
    struct Case
    {
        int controls, controlWidth, sideWidth, chartHeight;
        bool description;
    };
    // Control count, control width, side width, chart height and the description vary, and each
    // case runs at four column widths.
    const Case cases[] = {{0, 96, 0, 0, false},  {1, 96, 0, 0, true},   {7, 96, 0, 0, true},  {12, 110, 0, 160, true},
                          {3, 96, 230, 0, true}, {9, 96, 230, 120, false}, {5, 200, 40, 0, true}, {1, 96, 40, 0, false}};
    for (const int columnWidth : {560, 700, 900, 1200})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(columnWidth) + " px, " + juce::String(c.controls) + " controls, side " + juce::String(c.sideWidth));
            Section section("Kompressor", c.description ? "Gleicht die Lautstärke aus." : "", true);
            Controls controls(c.controls);
            for (auto& control : controls.items)
                section.addControl(control, c.controlWidth);
            juce::Component chart, side;
            if (c.chartHeight > 0)
                section.setChart(&chart, c.chartHeight);
            if (c.sideWidth > 0)
                section.setSide(&side, c.sideWidth);

            // setSize lays the section out at the width heightFor was asked about. The controls
            // must then fit inside the height it promised.
            const int height = section.heightFor(columnWidth);
            section.setSize(columnWidth, height);
            for (auto& control : controls.items)
            {
                // Margins: 12 px below the last control, 16 px on the left, and 16 px plus the
                // side component's width on the right.
                EXPECT_LE(control.getBottom(), height - 12);
                EXPECT_GE(control.getX(), 16);
                EXPECT_LE(control.getRight(), columnWidth - 16 - c.sideWidth);
                if (c.chartHeight > 0)
                {
                    // With a chart, every control sits below it.
                    EXPECT_GE(control.getY(), chart.getBottom());
                }
            }
            if (c.sideWidth > 0)
            {
                EXPECT_LE(side.getRight(), columnWidth - 16);
            }
            // The enable switch has a fixed size: 96 × 24, 10 px from the top and 14 px from the
            // right edge.
            EXPECT_EQ(section.enableSwitch()->getBounds(), juce::Rectangle<int>(columnWidth - 110, 10, 96, 24));
        }
}

TEST_F(BuildingBlocks, ASideComponentBesideOneRowMakesTheSectionTallerThanTheRow)
{
    Section plain("Entzerrer", "Formt den Klang.", false), withSide("Entzerrer", "Formt den Klang.", false);
    Controls a(2), b(2);
    for (auto& c : a.items)
        plain.addControl(c, 96);
    for (auto& c : b.items)
        withSide.addControl(c, 96);
    juce::Component side;
    withSide.setSide(&side, 230);
    // One row of two controls with a description is 190 px high at 700 px. A 230 px side component
    // makes it 20 px taller.
    EXPECT_EQ(plain.heightFor(700), 100 + 90);
    EXPECT_EQ(withSide.heightFor(700), 120 + 90);
    // Sections constructed with false have no enable switch.
    EXPECT_EQ(plain.enableSwitch(), nullptr);
}

TEST_F(BuildingBlocks, ColumnsTakeEachSectionWhereTheirBottomIsHighestUp)
{
    // Heights at a 568 px column (five controls a row, no description): 352, 152, 252 and 152;
    // the left column's bottom (388) is above the right one's (456) when the last comes.
    Section tall("A", "", false), shortOne("B", "", false), middle("C", "", false), last("D", "", false);
    Controls ca(15), cb(1), cc(6), cd(1);
    for (auto& c : ca.items) tall.addControl(c, 96);
    for (auto& c : cb.items) shortOne.addControl(c, 96);
    for (auto& c : cc.items) middle.addControl(c, 96);
    for (auto& c : cd.items) last.addControl(c, 96);

    // The sections are placed from 20, 20. The return value is the lowest bottom plus a 16 px gap.
    const int bottom = layoutColumns({&tall, &shortOne, &middle, &last}, 1200, 20);
    // (1200 − 32 − 24) / 2 gives 572 px per column.
    const int columnWidth = (1200 - 32 - 24) / 2;
    EXPECT_EQ(tall.getPosition(), juce::Point<int>(20, 20));                       // tie: left
    EXPECT_EQ(shortOne.getPosition(), juce::Point<int>(20 + columnWidth + 16, 20)); // right is higher up
    EXPECT_EQ(middle.getX(), shortOne.getX());                                      // right still higher
    EXPECT_EQ(middle.getY(), shortOne.getBottom() + 16);
    EXPECT_EQ(last.getPosition(), juce::Point<int>(20, tall.getBottom() + 16));  // left is higher up again
    EXPECT_EQ(bottom, std::max(tall.getBottom(), last.getBottom()) + 16);
    EXPECT_EQ(tall.getWidth(), columnWidth);

    // At 1150 px the layout falls back to a single column, each section 16 px below the one
    // before.
    layoutColumns({&tall, &shortOne}, 1150, 0);  // narrow: one column
    EXPECT_EQ(shortOne.getPosition(), juce::Point<int>(20, tall.getBottom() + 16));
}

TEST_F(BuildingBlocks, ALabeledControlPutsItsCaptionAboveTheControlAndNamesIt)
{
    juce::ComboBox box;
    LabeledControl labeled("Modus", box);
    labeled.setSize(200, 60);
    // At 200 × 60 the caption takes the top 18 px. The control starts at 26 and is 30 px high.
    EXPECT_EQ(labeled.captionLabel().getBounds(), juce::Rectangle<int>(0, 0, 200, 18));
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(0, 26, 200, 30));
    // The caption text also becomes the control's title.
    EXPECT_EQ(box.getTitle(), "Modus");
}

// ---------------------------------------------------------------------------------------------
// Bindings: edits go through the state to the chain, and the state shows in the controls.

class BoundPage : public Page
{
public:
    explicit BoundPage(AppState& s) : Page(s)
    {
        // The slider and the toggle bind through a reference into ChainParams; the combo binds
        // through a getter and a setter taking its value.
        bindSlider(*this, gain.slider(), [](ChainParams& p) -> float& { return p.output.gainDb; });
        bindToggle(*this, mute, [](ChainParams& p) -> bool& { return p.input.mute; });
        bindCombo(*this, mode, [](const ChainParams& p) { return p.gate.mode; }, [](ChainParams& p, int v) { p.gate.mode = v; });
        // The item ids are 1 and 2, while the tests read gate mode 0 for id 1, so the combo
        // binding converts between the two.
        mode.addItem("Weich", 1);
        mode.addItem("Hart", 2);
    }
    Knob gain{{"Ausgang", -24.0, 24.0, 0.1, " dB", 0.0, 1, false}};
    juce::ToggleButton mute{"Stumm"};
    juce::ComboBox mode;

protected:
    // Nothing is laid out, since only the bindings are under test.
    int layoutContent(int) override { return 0; }
};

class Bindings : public BuildingBlocks
{
protected:
    test::TempFolder root;
    // Members are built in declaration order, so the temporary folder and its paths exist before
    // the state that uses them.
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};

    // The chain's output peak over two seconds of the demo voice, after half a second for the
    // change to settle, in dB.
    float outputLevelDb()
    {
        engine.runDemoFeed(0.5);
        // This call discards the peak of the settling half-second, so only the next two seconds
        // are measured.
        engine.meters().takeOutputPeak();
        engine.runDemoFeed(2.0);
        // −150 dB is the floor reported for a silent output.
        return juce::Decibels::gainToDecibels(engine.meters().takeOutputPeak(), -150.0f);
    }
};

TEST_F(Bindings, EditsReachTheChainAndMarkThePresetModified)
{
    BoundPage page(state);
    // stateChanged brings the controls in line with the state before any edit, so the preset
    // starts unmodified.
    page.stateChanged();
    ASSERT_FALSE(state.isModified());
    // Below the limiter's ceiling, the output follows the knob decibel for decibel.
    page.gain.slider().setValue(-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(state.getParams().output.gainDb, -12.0f);
    EXPECT_TRUE(state.isModified());
    const float before = outputLevelDb();
    // The demo voice has to be clearly audible, or a 12 dB drop could not be measured.
    ASSERT_GT(before, -60.0f);
    page.gain.slider().setValue(-24.0, juce::sendNotificationSync);
    // 1 dB of slack is allowed for the measurement.
    EXPECT_NEAR(outputLevelDb() - before, -12.0f, 1.0f);

    page.mute.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);  // a click is delivered asynchronously
    EXPECT_TRUE(state.getParams().input.mute);
    EXPECT_LT(outputLevelDb(), -90.0f);

    page.mode.setSelectedId(1, juce::sendNotificationSync);
    // Id 1 is stored as gate mode 0.
    EXPECT_EQ(state.getParams().gate.mode, 0);
}

TEST_F(Bindings, ChangesFromElsewhereShowInTheControls)
{
    BoundPage page(state);
    page.setSize(600, 400);
    page.gain.setBounds(0, 0, 80, 94);
    page.stateChanged();

    // An edit made through the state reaches the bound page without another call to stateChanged.
    state.editParams([](ChainParams& p) {
        p.output.gainDb = 6.0f;
        p.input.mute = true;
        p.gate.mode = 0;
    });
    EXPECT_DOUBLE_EQ(page.gain.slider().getValue(), 6.0);
    EXPECT_TRUE(page.mute.getToggleState());
    // Gate mode 0 is shown as id 1.
    EXPECT_EQ(page.mode.getSelectedId(), 1);

}

}  // namespace
}  // namespace vrn::ui
