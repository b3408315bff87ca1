// The meters and status tiles: their ballistics, the threshold drag, and pictures of them in
// both themes (tests/ui-shots) for people to look at.

#include "ui/components/ActivationMeter.h"
#include "ui/components/CompCurveView.h"
#include "ui/components/ImprovementView.h"
#include "ui/components/LevelMeter.h"
#include "ui/components/StatusTile.h"
#include "ui/components/ToneBalanceView.h"
#include "ui/components/WaveformView.h"

#include "dsp/Compressor.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"
#include "tests/support/ShotsFolder.h"

#include <gtest/gtest.h>

namespace vrn::ui
{
namespace
{

class Meters : public testing::Test
{
protected:
    // Each test gets its own JUCE GUI setup, which components, images and the desktop's mouse
    // source need before any of them is made.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(Meters, AmplitudesBecomeMeterLevels)
{
    EXPECT_FLOAT_EQ(amplitudeToMeterDb(1.0f), 0.0f);
    EXPECT_NEAR(amplitudeToMeterDb(0.5f), -6.0206f, 1e-4f);
    // Levels too small to take a logarithm of, and zero itself, are floored at -120 dB rather than
    // running to minus infinity.
    EXPECT_FLOAT_EQ(amplitudeToMeterDb(1e-9f), -120.0f);
    EXPECT_FLOAT_EQ(amplitudeToMeterDb(0.0f), -120.0f);
}

TEST_F(Meters, ALevelRisesAtOnceAndFallsThirtyPercentAnUpdate)
{
    LevelMeter meter("Eingang", LevelMeter::Mode::Level);
    meter.setLevels(-20.0f, -20.0f, 0);
    EXPECT_FLOAT_EQ(meter.level(), -20.0f);
    // A fall closes 30 % of the gap each update: from -20 towards -40 the gap is 20 dB, so 6 dB
    // are taken (-26); next the gap is 14 dB, so 4.2 dB more (-30.2).
    meter.setLevels(-40.0f, -40.0f, 41);
    EXPECT_FLOAT_EQ(meter.level(), -26.0f);
    meter.setLevels(-40.0f, -40.0f, 82);
    EXPECT_FLOAT_EQ(meter.level(), -30.2f);
    // A rise is not smoothed: any louder reading replaces the level outright.
    meter.setLevels(-5.0f, -5.0f, 123);
    EXPECT_FLOAT_EQ(meter.level(), -5.0f);
}

TEST_F(Meters, ThePeakMarkHoldsForOneAndAHalfSecondsThenDropsToTheCurrentPeak)
{
    LevelMeter meter("Eingang", LevelMeter::Mode::Level);
    meter.setLevels(-10.0f, -10.0f, 1000);
    // The mark was set at 1000 ms; every update 41 ms apart up to 2476 ms, which is still within
    // 1500 ms of it, must leave it at -10 dB.
    for (juce::uint32 t = 1041; t <= 2500; t += 41)
    {
        meter.setLevels(-30.0f, -30.0f, t);
        ASSERT_FLOAT_EQ(meter.peakHold(), -10.0f) << t;
    }
    // At 2501 ms the hold has run out, so the mark falls straight to the peak of this update
    // rather than decaying.
    meter.setLevels(-30.0f, -30.0f, 2501);
    EXPECT_FLOAT_EQ(meter.peakHold(), -30.0f);
    meter.setLevels(-25.0f, -25.0f, 2542);  // a higher peak takes the mark at once
    EXPECT_FLOAT_EQ(meter.peakHold(), -25.0f);
}

TEST_F(Meters, TheClipLampLightsAtFullScaleAndStaysLit)
{
    LevelMeter meter("Eingang", LevelMeter::Mode::Level);
    // -0.2 dB is just under full scale and must not light the lamp; 0 dB in the next update does.
    meter.setLevels(-0.2f, -0.2f, 0);
    EXPECT_FALSE(meter.clipped());
    meter.setLevels(0.0f, 0.0f, 41);
    EXPECT_TRUE(meter.clipped());
    // Nearly ten seconds of quiet updates do not reset the lamp: it latches once lit.
    for (juce::uint32 t = 82; t < 10000; t += 41)
        meter.setLevels(-60.0f, -60.0f, t);
    EXPECT_TRUE(meter.clipped());
}

// Pixels of a meter drawn at its size, on the page's background.
juce::Image draw(juce::Component& c, int w, int h)
{
    c.setSize(w, h);
    // The image starts transparent, so filling it with the card colour first gives the meter the
    // same backdrop it has on a page and makes exact pixel colours comparable.
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.fillAll(palette().card);
    c.paintEntireComponent(g, false);
    return image;
}

TEST_F(Meters, GainReductionFillsFromTheTopAndThirtyDecibelsFillTheWholeBar)
{
    // The light palette is set first so that the orange and background colours compared below are
    // the ones the meter actually paints with.
    setPalette(false, {});
    LevelMeter meter("", LevelMeter::Mode::GainReduction);
    meter.setGainReduction(-30.0f);
    EXPECT_FLOAT_EQ(meter.gainReduction(), -30.0f);  // more reduction: at once
    const auto full = draw(meter, 40, 200);
    // One pixel near the top and one near the bottom of the 200 px bar are both orange, so 30 dB
    // of reduction covers the bar end to end.
    EXPECT_EQ(full.getPixelAt(20, 10), palette().orange);
    EXPECT_EQ(full.getPixelAt(20, 190), palette().orange);

    meter.setGainReduction(0.0f);  // less reduction: 35 % of the way per update
    // Recovery is smoothed: from -30 dB towards 0 dB, 35 % of 30 dB is 10.5 dB, leaving -19.5 dB.
    EXPECT_NEAR(meter.gainReduction(), -19.5f, 1e-4f);
    LevelMeter six("", LevelMeter::Mode::GainReduction);
    six.setGainReduction(-6.0f);
    const auto quarter = draw(six, 40, 200);
    // A fresh meter given -6 dB jumps there at once; y = 30 lies inside its filled top part and y
    // = 150 well below it.
    EXPECT_EQ(quarter.getPixelAt(20, 30), palette().orange);      // the top quarter of 196 px
    EXPECT_EQ(quarter.getPixelAt(20, 150), palette().background);  // below it, the empty bar
}

TEST_F(Meters, TheThresholdIsDraggedInHalfDecibelsBetweenMinusEightyAndZero)
{
    ActivationMeter meter;
    // With 2 px either side, the bar runs from x = 2 to x = 402, so x = 2 is -80 dB and every 5 px
    // to the right adds 1 dB.
    meter.setSize(404, 60);  // 400 px of bar: 5 px per dB
    std::vector<float> changes;
    int commits = 0;
    meter.onThresholdChanged = [&](float db) { changes.push_back(db); };
    meter.onThresholdCommitted = [&] { ++commits; };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds a mouse event at height 30 with the meter as both the event and origin component,
    // pressed where it is, so mouseDrag reads the position directly.
    auto event = [&](float x) {
        return juce::MouseEvent(source, {x, 30.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &meter, &meter, juce::Time(), {x, 30.0f},
                                juce::Time(), 1, false);
    };
    // Traced: -50 clamps to -80; 202 is 40 dB in, so -40; 203 is 40.2 dB and rounds to the half
    // decibel -40; 204 is 40.4 dB and rounds up to -39.5; 402 is the right end, 0 dB; 900 clamps
    // to 0.
    const std::pair<float, float> cases[] = {{-50.0f, -80.0f}, {2.0f, -80.0f}, {202.0f, -40.0f}, {203.0f, -40.0f},
                                             {204.0f, -39.5f}, {402.0f, 0.0f},   {900.0f, 0.0f}};
    for (const auto& [x, db] : cases)
    {
        meter.mouseDrag(event(x));
        EXPECT_FLOAT_EQ(meter.threshold(), db) << x;
    }
    // Every drag reports a change, even when the value repeats, as at 203 and 900; nothing is
    // committed until the button is let go.
    EXPECT_EQ(changes.size(), std::size(cases));
    EXPECT_EQ(commits, 0);
    meter.mouseUp(event(402.0f));
    EXPECT_EQ(commits, 1);

    // Keys: half a decibel, with Shift five, never beyond the ends; each press is committed.
    meter.keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_FLOAT_EQ(meter.threshold(), -0.5f);
    meter.keyPressed(juce::KeyPress(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FLOAT_EQ(meter.threshold(), -5.5f);
    meter.keyPressed(juce::KeyPress(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));
    // From -5.5, one Shift step reaches -0.5 and the next would be +4.5, so it stops at 0; both
    // presses still count as commits, giving one from the mouse plus four from keys.
    meter.keyPressed(juce::KeyPress(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FLOAT_EQ(meter.threshold(), 0.0f);
    EXPECT_EQ(commits, 5);
}

TEST_F(Meters, ViewsWithoutRoomIgnoreTheMouse)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Presses and drags at the same point near the top-left corner, as a click at the edge of a
    // tiny view would.
    auto press = [&](juce::Component& c) {
        const juce::MouseEvent e(source, {3.0f, 3.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), {3.0f, 3.0f}, juce::Time(), 1,
                                 false);
        c.mouseDown(e);
        c.mouseDrag(e);
    };
    ActivationMeter meter;
    // 4 px wide is just the meter's margins, leaving no bar to map a position onto, so the press
    // must not produce a threshold.
    meter.setSize(4, 60);
    int thresholdCalls = 0;
    meter.onThresholdChanged = [&](float) { ++thresholdCalls; };
    press(meter);
    EXPECT_EQ(thresholdCalls, 0);

    WaveformView waveform;
    // 16 px is the waveform's two 8 px margins with no lane between them, so there is no position
    // to seek to.
    waveform.setSize(16, 80);
    int seeks = 0;
    waveform.onSeek = [&](float) { ++seeks; };
    press(waveform);
    EXPECT_EQ(seeks, 0);
}

TEST_F(Meters, TheActivationLevelRisesAtOnceAndFallsThirtyFivePercentAnUpdate)
{
    ActivationMeter meter;
    meter.setValues(-20.0f, -45.0f, true, true);
    EXPECT_FLOAT_EQ(meter.smoothedLevel(), -20.0f);
    meter.setValues(-60.0f, -45.0f, false, true);
    // The fall is 35 % of the 40 dB gap from -20 towards -60, that is 14 dB, giving -34.
    EXPECT_FLOAT_EQ(meter.smoothedLevel(), -34.0f);
}

TEST_F(Meters, TheCompressorCurveIsTheChainsOwnWithItsMakeUp)
{
    CompCurveView view;
    CompParams comp;
    comp.thresholdDb = -20.0f;
    comp.ratio = 4.0f;
    comp.kneeDb = 0.0f;
    comp.makeupDb = 3.0f;
    comp.autoMakeup = false;
    view.setParams(comp);
    // Values are taken from the view's own curve function, so the plotted line matches the
    // compressor's gain for these settings.
    EXPECT_FLOAT_EQ(view.outputFor(-40.0f), -37.0f);  // below the threshold: unity plus make-up
    EXPECT_FLOAT_EQ(view.outputFor(-8.0f), -14.0f);   // 12 dB over at 4:1 gives 3 dB over, plus 3
    EXPECT_FLOAT_EQ(view.outputFor(0.0f), -12.0f);     // 20 dB over gives 5 dB over (-15), plus 3
    comp.autoMakeup = true;
    view.setParams(comp);
    // With automatic make-up on, the view ignores the manual 3 dB and uses the make-up the
    // compressor itself derives from threshold, ratio and knee.
    const auto makeup = static_cast<float>(autoMakeupDb(-20.0, 4.0, 0.0));
    EXPECT_FLOAT_EQ(view.outputFor(-40.0f), -40.0f + makeup);
    comp.makeupDb = 30.0f;
    comp.autoMakeup = false;
    view.setParams(comp);
    // -10 dB is 10 dB over the threshold, 2.5 dB over after 4:1, so -17.5 dB; 30 dB of make-up
    // would put it at +12.5, above the top of the plot.
    EXPECT_FLOAT_EQ(view.outputFor(-10.0f), 0.0f);  // clamped at the top of the plot
}

TEST_F(Meters, WaveformColumnsCoverTheWholeTrackAndIncludeZero)
{
    // An empty track still yields the full set of columns, all flat at zero, so drawing never has
    // to handle a missing envelope.
    const auto empty = WaveformView::makeEnvelope({});
    for (const auto& [lo, hi] : empty)
        ASSERT_TRUE(lo == 0.0f && hi == 0.0f);

    // A track of 100 samples still fills all 1200 columns, each sample twelve times.
    std::vector<float> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f + static_cast<float>(i) / 400.0f;
    const auto shortTrack = WaveformView::makeEnvelope(ramp);
    for (int i = 0; i < WaveformView::columns; ++i)
    {
        ASSERT_FLOAT_EQ(shortTrack[static_cast<size_t>(i)].first, 0.0f) << i;  // every column includes 0
        ASSERT_FLOAT_EQ(shortTrack[static_cast<size_t>(i)].second, ramp[static_cast<size_t>(i / 12)]) << i;
    }

    // A long one: each column holds its stretch's extremes.
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.8f * std::sin(static_cast<float>(i) * 0.3f);
    const auto longTrack = WaveformView::makeEnvelope(tone);
    EXPECT_NEAR(longTrack[600].first, -0.8f, 0.01f);
    EXPECT_NEAR(longTrack[600].second, 0.8f, 0.01f);
}

TEST_F(Meters, AClickOnTheWaveformSeeksAndADragSelects)
{
    WaveformView view;
    view.setSize(1016, 200);  // 1000 px of lanes from x = 8
    std::vector<float> seeks;
    view.onSeek = [&](float p) { seeks.push_back(p); };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto at = [&](float x) {
        return juce::MouseEvent(source, {x, 50.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), {x, 50.0f},
                                juce::Time(), 1, false);
    };
    // The press at 708 is 0.7 of the way along the lane and seeks there; dragging back to 208
    // (0.2) selects, with start and end ordered whichever way the drag ran.
    view.mouseDown(at(708.0f));
    view.mouseDrag(at(208.0f));
    EXPECT_FLOAT_EQ(view.selectionStart(), 0.2f);
    EXPECT_FLOAT_EQ(view.selectionEnd(), 0.7f);
    // A press left of the lane clamps to position 0; the expected seek list also shows that
    // dragging never seeks, only presses do.
    view.mouseDown(at(-40.0f));  // a click without a drag: no selection, seek to the start
    EXPECT_EQ(view.selectionStart(), 0.0f);
    EXPECT_EQ(view.selectionEnd(), 0.0f);
    EXPECT_EQ(seeks, (std::vector<float>{0.7f, 0.0f}));
}

// A recording that ends at 7 kHz: the curves run up to 8050 Hz and the plot above 7 kHz is shaded.
TEST_F(Meters, AToneBalanceStopsItsCurvesAboveTheRecordingsLimit)
{
    setPalette(false, {});
    ToneBalanceView view;
    std::vector<float> f, before, target, after;
    // Points sit 5 % apart from 100 Hz up to about 14 kHz; the after curve is a flat +6 dB line,
    // looked for below in the accent colour.
    for (float hz = 100.0f; hz <= 14000.0f; hz *= 1.05f)
    {
        f.push_back(hz);
        before.push_back(-12.0f);
        target.push_back(0.0f);
        after.push_back(6.0f);
    }
    view.setData(f, before, target, after, 7000.0f);
    const auto image = draw(view, 700, 300);
    // accentNear searches five pixels around the +6 dB line at a given frequency, allowing for
    // antialiasing and rounding of the curve's position.
    const int y = juce::roundToInt(view.yOf(6.0f));
    auto accentNear = [&](float hz) {
        const int x = juce::roundToInt(view.xOf(hz));
        for (int dy = -2; dy <= 2; ++dy)
            if (image.getPixelAt(x, y + dy) == palette().accent)
                return true;
        return false;
    };
    EXPECT_TRUE(accentNear(1000.0f));
    // 8050 Hz is 15 % above the 7 kHz limit; points after the last one below it are not drawn, so
    // nothing of the curve reaches 9.5 kHz.
    EXPECT_TRUE(accentNear(7500.0f));  // the last point below 8050 Hz lies at 7.7 kHz
    EXPECT_FALSE(accentNear(9500.0f));
    // Shaded above 7 kHz, plain card below it (between the level lines).
    const int between = juce::roundToInt(view.yOf(-9.0f));
    EXPECT_EQ(image.getPixelAt(juce::roundToInt(view.xOf(3000.0f)), between), palette().card);
    EXPECT_NE(image.getPixelAt(juce::roundToInt(view.xOf(11000.0f)), between), palette().card);
}

// A sheet of the views in both themes and languages, looked at by a person.
// A picture maker, not a test: it writes the meters and tiles for people to look at.
TEST_F(Meters, PictureMakerMetersAndTiles)
{
    for (const bool dark : {false, true})
        for (const char* language : {"de", "en"})
        {
            // Palette, language and look-and-feel are global, so each pass sets all three before
            // building its views.
            setPalette(dark, {});
            setLanguage(language);
            VaranelLookAndFeel look;
            juce::LookAndFeel::setDefaultLookAndFeel(&look);
            struct Sheet : juce::Component
            {
                // The sheet paints itself in the card colour so the snapshot has the same backdrop
                // as the pages.
                void paint(juce::Graphics& g) override { g.fillAll(palette().card); }
            } sheet;
            sheet.setSize(1170, 800);
            LevelMeter input("Eingang", LevelMeter::Mode::Level), output("Ausgang", LevelMeter::Mode::Level),
                narrow("", LevelMeter::Mode::Level), reduction("GR", LevelMeter::Mode::GainReduction);
            input.setLevels(-18.0f, -6.0f, 0);
            output.setLevels(-3.0f, 0.0f, 0);
            narrow.setLevels(-40.0f, -30.0f, 0);
            reduction.setGainReduction(-7.5f);
            ActivationMeter open, closed, off;
            open.setValues(-22.0f, -45.0f, true, true);
            closed.setValues(-58.0f, -45.0f, false, true);
            off.setValues(-30.0f, -45.0f, true, false);
            CompCurveView curve;
            CompParams comp;
            curve.setParams(comp);
            curve.setInputLevel(-12.0f);
            WaveformView wave;
            std::vector<float> original(48000 * 3), processed(48000 * 3);
            for (size_t i = 0; i < original.size(); ++i)
            {
                // Each second of the three-second track is loud for its first 0.6 s and quiet
                // after, with a faint fast tone on top standing in for noise.
                const float envelope = std::fmod(static_cast<float>(i) / 48000.0f, 1.0f) < 0.6f ? 0.6f : 0.05f;
                original[i] = envelope * std::sin(static_cast<float>(i) * 0.05f) + 0.03f * std::sin(static_cast<float>(i) * 1.7f);
                // The processed track is the loud parts at 80 % and silence in the quiet ones, as
                // if a gate had closed.
                processed[i] = envelope > 0.1f ? 0.8f * original[i] : 0.0f;
            }
            wave.setTracks(original, processed);
            wave.setHighlightedTrack(1);
            wave.setPlayhead(0.4f);
            sheet.addAndMakeVisible(curve);
            curve.setBounds(900, 10, 260, 300);
            sheet.addAndMakeVisible(wave);
            wave.setBounds(10, 320, 1150, 160);
            ToneBalanceView balance;
            std::vector<float> f, before, target, after;
            for (float hz = 90.0f; hz <= 14000.0f; hz *= 1.08f)
            {
                const float octave = std::log2(hz / 1000.0f);
                f.push_back(hz);
                before.push_back(-4.0f * octave + 3.0f * std::sin(octave * 2.0f) - 2.0f);
                target.push_back(-1.5f * octave);
                after.push_back(-1.7f * octave + 0.8f * std::sin(octave * 2.0f));
            }
            balance.setData(f, before, target, after, 11000.0f);
            sheet.addAndMakeVisible(balance);
            balance.setBounds(10, 490, 700, 300);
            ImprovementView improvement;
            improvement.setItems({{"Rauschabstand", juce::String::fromUTF8("24 dB"), "41 dB", 0.4f, 0.7f},
                                  {"Grundrauschen", juce::String::fromUTF8("−52,0 dB"), "stumm", 0.6f, 0.05f},
                                  {"Lautheit", juce::String::fromUTF8("−31 LUFS"), juce::String::fromUTF8("−18 LUFS"), 0.3f, 0.8f}});
            sheet.addAndMakeVisible(improvement);
            improvement.setBounds(720, 490, 440, 300);
            StatusTile mic("Mikrofon"), cable("Virtuelles Mikrofon"), noise(juce::String::fromUTF8("Rauschunterdrückung"));
            mic.setStatus("USB-Mikrofon", palette().green);
            cable.setStatus("Nicht verbunden", palette().amber);
            noise.setStatus("Ausgeglichen", palette().green);
            int x = 10;
            for (auto* m : {&input, &output, &narrow, &reduction})
            {
                sheet.addAndMakeVisible(*m);
                // The narrow meter gets 24 px rather than 56 to show how a meter looks without
                // room for its scale; every meter is followed by a 10 px gap.
                m->setBounds(x, 10, m == &narrow ? 24 : 56, 200);
                x += m == &narrow ? 34 : 66;
            }
            int y = 10;
            for (auto* a : {&open, &closed, &off})
            {
                sheet.addAndMakeVisible(*a);
                a->setBounds(260, y, 620, 60);
                y += 70;
            }
            x = 10;
            for (auto* t : {&mic, &cable, &noise})
            {
                sheet.addAndMakeVisible(*t);
                t->setBounds(x, 230, 200, 70);
                x += 210;
            }
            // The snapshot is rendered at twice the size so the pictures show fine detail.
            const auto picture = sheet.createComponentSnapshot(sheet.getLocalBounds(), true, 2.0f);
            juce::PNGImageFormat png;
            const auto file = test::shotsFolder("ui-shots").getChildFile(juce::String("meters-") + (dark ? "dark-" : "light-") + language + ".png");
            // The old picture is removed first because a JUCE FileOutputStream on an existing file
            // writes at its end instead of replacing it.
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(png.writeImageToStream(picture, out));
            // The default look-and-feel is reset before `look` goes out of scope at the end of the
            // pass, so it never points at a destroyed object.
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }
    // The global language and palette are left as German and light, the settings other tests
    // expect.
    setLanguage("de");
    setPalette(false, {});
}

}  // namespace
}  // namespace vrn::ui
