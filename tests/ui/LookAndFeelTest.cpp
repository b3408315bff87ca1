// The look and feel's drawing of the standard controls, measured on rendered pixels in both
// themes, and a sheet of every control written to look-shots/ for a person to look at.

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"
#include "tests/support/ShotsFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace vrn::ui
{
namespace
{

// The framework's message loop and fonts for the whole program; no display is needed to paint
// into images.
class GuiEnvironment : public testing::Environment
{
public:
    // SetUp runs once before any test and TearDown once after all of them, so every test in this
    // program shares one framework instance, including its message manager and font setup.
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
// Registration happens during static initialisation, and gtest owns the environment from then on.
// The returned pointer is kept only so the call has somewhere to go.
[[maybe_unused]] testing::Environment* const guiEnvironment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

// juce::String's const char* constructor expects plain ASCII, so any literal containing escaped
// UTF-8 bytes is converted here instead.
juce::String u8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Every channel, alpha included, within tolerance.
bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    // Each channel is compared on its own by absolute difference. For example, (100,100,100,255)
    // against (106,94,100,255) passes with the default 6, but a red of 107 would fail.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

::testing::AssertionResult colourNear(juce::Colour actual, juce::Colour expected)
{
    // This wraps near() in an AssertionResult so that a failing EXPECT prints both colours, alpha
    // included, instead of just "false".
    if (near(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString(true) << ", expected "
                                         << expected.toDisplayString(true);
}

juce::Image snapshot(juce::Component& component)
{
    // The scale factor of 1 makes image pixels match the component's local coordinates one to one,
    // so the tests can use fixed pixel positions. The true argument includes child components such
    // as a combo box's label.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

juce::Image paintInto(int width, int height, const std::function<void(juce::Graphics&)>& paint)
{
    // The final true clears the image to transparent black. The tests rely on this to treat any
    // pixel the painter left untouched as transparentBlack.
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        // The Graphics object lives in its own scope so it is destroyed, and drawing is finished,
        // before the image is returned.
        juce::Graphics g(image);
        paint(g);
    }
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Pixels are compared exactly by ARGB, and the loop stops at the first difference. The area is
    // read at the same coordinates in both images.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                return false;
    return true;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Images with different bounds count as different at once. Because of the short-circuit, the
    // area loop never runs on a pair of unequal sizes.
    return a.getBounds() == b.getBounds() && samePixels(a, b, a.getBounds());
}

int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Uses near() with its default tolerance of 6, so antialiased edge pixels that are only partly
    // covered do not count.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near(image.getPixelAt(x, y), colour) ? 1 : 0;
    return count;
}

// The most opaque pixel of an area: the inside of a glyph stroke, for text.
juce::Colour strongestPixel(const juce::Image& image, juce::Rectangle<int> area)
{
    // The search starts from transparentBlack and only a strictly higher alpha replaces it. Among
    // equally opaque pixels the first in row-major order wins, and an empty or fully transparent
    // area gives transparentBlack.
    juce::Colour strongest = juce::Colours::transparentBlack;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt(x, y);
    return strongest;
}

template <typename ComponentType>
ComponentType* childOfType(juce::Component& parent)
{
    // Only direct children are searched, with no recursion. The first match in child order is
    // returned, or nullptr if none matches.
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<ComponentType*>(child))
            return found;
    return nullptr;
}

class LookAndFeelTest : public testing::Test
{
protected:
    // Every component a test creates picks up `look` as its default. The destructor first clears
    // the default so the framework no longer points at `look`, which is destroyed after the
    // destructor body. It then puts back the light palette and German so the next test starts from
    // the same state.
    LookAndFeelTest() { juce::LookAndFeel::setDefaultLookAndFeel(&look); }
    ~LookAndFeelTest() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        usePalette(false);
        setLanguage("de");
    }

    void usePalette(bool dark)
    {
        // The palette is switched before applyColours is called on the look. Each test calls this
        // before it creates or paints anything, so the drawing uses the new theme.
        setPalette(dark, juce::Colour());
        look.applyColours();
    }

    VaranelLookAndFeel look;
};

TEST_F(LookAndFeelTest, SwitchShowsItsStateInTrackKnobAndLabel)
{
    for (const bool dark : {false, true})
    {
        // Each case runs in both themes, and the expected colours are read from whichever palette
        // is active.
        usePalette(dark);
        const auto& p = palette();
        struct Case
        {
            const char* name;
            bool on, over, enabled, parentEnabled;
            juce::Colour track, label;
            float knobAlpha;
        };
        // A disabled state, on the button itself or only on its parent, gives the same
        // half-transparent track, faint label and half-opaque knob. Hover brightens only the off
        // track; the on track stays accent.
        const Case cases[] = {
            {"on", true, false, true, true, p.accent, p.text, 1.0f},
            {"on, hovered", true, true, true, true, p.accent, p.text, 1.0f},
            {"off", false, false, true, true, p.border, p.text, 1.0f},
            {"off, hovered", false, true, true, true, p.border.brighter(0.2f), p.text, 1.0f},
            {"on, disabled", true, false, false, true, p.border.withAlpha(0.5f), p.textFaint, 0.5f},
            {"off, parent disabled", false, false, true, false, p.border.withAlpha(0.5f), p.textFaint, 0.5f},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(dark ? "dark, " : "light, ") + c.name);
            // The button sits in a parent because Component::isEnabled also takes its parents into
            // account. Without one, the "parent disabled" case could not be built.
            juce::Component parent;
            juce::ToggleButton button("Stark");
            parent.setBounds(0, 0, 200, 24);
            parent.addAndMakeVisible(button);
            button.setBounds(parent.getLocalBounds());
            button.setToggleState(c.on, juce::dontSendNotification);
            button.setEnabled(c.enabled);
            parent.setEnabled(c.parentEnabled);

            // drawToggleButton is called directly because hover is a parameter here. A snapshot
            // would always draw the button as not hovered.
            const auto image =
                paintInto(200, 24, [&](juce::Graphics& g) { look.drawToggleButton(g, button, c.over, false); });
            // The knob's centre is at x 27 when on and at x 11 when off; the track shows at the other.
            const juce::Point<int> knob = c.on ? juce::Point<int>(27, 12) : juce::Point<int>(11, 12);
            // The knob is expected as white, at the case's alpha, laid over the track colour. With
            // knobAlpha 0.5 the track colour should partly show through it.
            const juce::Point<int> track = c.on ? juce::Point<int>(11, 12) : juce::Point<int>(27, 12);
            EXPECT_TRUE(colourNear(image.getPixelAt(track.x, track.y), c.track));
            EXPECT_TRUE(colourNear(image.getPixelAt(knob.x, knob.y),
                                   c.track.overlaidWith(juce::Colours::white.withAlpha(c.knobAlpha))));
            EXPECT_TRUE(colourNear(image.getPixelAt(1, 12), juce::Colours::transparentBlack));  // left of the track
            // The label region starts at x 44. Its most opaque pixel lies inside a glyph stroke,
            // so antialiased edges do not weaken the check.
            EXPECT_TRUE(colourNear(strongestPixel(image, {44, 0, 156, 24}), c.label));
            EXPECT_TRUE(colourNear(image.getPixelAt(40, 12), juce::Colours::transparentBlack));  // before the label
        }
    }
}

TEST_F(LookAndFeelTest, RotaryValueArcRunsFromTheStartOrFromZeroUpToTheValue)
{
    struct Case
    {
        double minimum, maximum, value;
        bool enabled, arcLeft, arcRight;
    };
    // Each case says whether accent pixels should appear left and right of the vertical centre
    // line. A bipolar range draws from 0 toward the value, so -9 lights only the left side and 9
    // only the right.
    const Case cases[] = {
        {0.0, 10.0, 0.0, true, false, false},  // at the minimum: no arc, not even a round dot
        {0.0, 10.0, 5.0, true, true, false},   // lower left up to twelve o'clock
        {0.0, 10.0, 10.0, true, true, true},
        {0.0, 10.0, 5.0, false, true, false},
        {-18.0, 18.0, 0.0, true, false, false},  // bipolar at 0: nothing to show
        {-18.0, 18.0, 9.0, true, false, true},
        {-18.0, 18.0, -9.0, true, true, false},
        {-18.0, 18.0, 18.0, true, false, true},
    };
    for (const bool dark : {false, true})
    {
        usePalette(dark);
        const auto& p = palette();
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(dark ? "dark" : "light") + " range " + juce::String(c.minimum) + ".." +
                         juce::String(c.maximum) + " value " + juce::String(c.value) +
                         (c.enabled ? "" : " disabled"));
            juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob.setRange(c.minimum, c.maximum);
            knob.setValue(c.value, juce::dontSendNotification);
            knob.setEnabled(c.enabled);
            knob.setSize(80, 70);
            // The knob is snapshotted without a parent, so its own enabled flag is the only one
            // that matters.
            const auto image = snapshot(knob);

            // Knob area 72 x 62 round (40, 35): arc radius 28, body radius 23.
            const auto arcColour = c.enabled ? p.accent : p.textFaint;
            // The columns from 37 to 43 around the centre x of 40 are left out of both counts. An
            // arc ending at twelve o'clock, such as value 5 of 0..10, therefore counts only on the
            // left.
            const int left = countNear(image, {0, 0, 37, 70}, arcColour);
            const int right = countNear(image, {44, 0, 36, 70}, arcColour);
            // More than 20 pixels must be present where an arc is expected, and exactly zero where
            // it is not. A stray dot at the start angle would break the zero cases.
            EXPECT_TRUE(c.arcLeft ? left > 20 : left == 0) << left << " pixels of the arc on the left";
            EXPECT_TRUE(c.arcRight ? right > 20 : right == 0) << right << " pixels of the arc on the right";
            // A disabled knob must not use accent anywhere, not just in the arc.
            if (!c.enabled)
            {
                EXPECT_EQ(countNear(image, image.getBounds(), p.accent), 0);
            }

            // The pointer spans radius 20 down to 9.65 along the value's angle; its middle shows.
            const auto params = knob.getRotaryParameters();
            // The angle is found the way the slider maps values: start angle plus the value's
            // proportion of the range times the sweep. With x from sin and y from minus cos, angle
            // 0 points straight up and angles grow clockwise in screen coordinates.
            const float angle = params.startAngleRadians + static_cast<float>(knob.valueToProportionOfLength(c.value)) *
                                                               (params.endAngleRadians - params.startAngleRadians);
            // This is the midpoint between radius 20 and 20 - 0.45·23 = 9.65, which is 14.825. At
            // angle 0 the sample is (40, roundToInt(35 - 14.825)) = (40, 20).
            const float middle = 20.0f - 0.45f * 23.0f / 2.0f;
            const int px = juce::roundToInt(40.0f + middle * std::sin(angle));
            const int py = juce::roundToInt(35.0f - middle * std::cos(angle));
            EXPECT_TRUE(colourNear(image.getPixelAt(px, py), c.enabled ? p.text : p.textFaint));
            // (40, 56) is 21 px below the centre, just inside the body radius of 23, where the
            // gradient is expected to have reached card.
            EXPECT_TRUE(colourNear(image.getPixelAt(40, 56), p.card));  // the body's gradient ends in card
        }
    }
}

TEST_F(LookAndFeelTest, LinearSliderFillsFromTheMinimumUpToTheThumb)
{
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        bool enabled;
    };
    // Both bar styles are drawn like the plain linear styles: a fill, a track and a round thumb.
    const Case cases[] = {
        {"horizontal", juce::Slider::LinearHorizontal, true},
        {"bar", juce::Slider::LinearBar, true},
        {"vertical", juce::Slider::LinearVertical, true},
        {"bar upright", juce::Slider::LinearBarVertical, true},
        {"horizontal, disabled", juce::Slider::LinearHorizontal, false},
        {"vertical, disabled", juce::Slider::LinearVertical, false},
    };
    for (const bool dark : {false, true})
    {
        usePalette(dark);
        const auto& p = palette();
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(dark ? "dark, " : "light, ") + c.name);
            juce::Slider slider(c.style, juce::Slider::NoTextBox);
            slider.setRange(0.0, 100.0);
            slider.setValue(40.0, juce::dontSendNotification);
            slider.setEnabled(c.enabled);
            const bool horizontal = slider.isHorizontal();
            // Horizontal sliders are 240 × 30 and vertical ones 30 × 240, so the track's centre
            // line is always at 15 across.
            slider.setSize(horizontal ? 240 : 30, horizontal ? 30 : 240);
            const auto image = snapshot(slider);

            // Along the track's centre line, by the distance of a pixel's centre from the thumb's.
            const float thumb = slider.getPositionOfValue(40.0);
            // floor maps a pixel's centre coordinate to its index. For example, with the thumb at
            // 100.5, an offset of -20 reads x 80 on a horizontal slider and y 120 on a vertical
            // one.
            const auto along = [&](int offset)
            {
                // Positive offsets go towards the maximum: right, or up.
                return horizontal ? image.getPixelAt(static_cast<int>(std::floor(thumb + offset)), 15)
                                  : image.getPixelAt(15, static_cast<int>(std::floor(thumb - offset)));
            };
            // 20 px toward the minimum lies in the filled part, and 20 px toward the maximum in
            // the bare track.
            EXPECT_TRUE(colourNear(along(-20), c.enabled ? p.accent : p.textFaint));
            EXPECT_TRUE(colourNear(along(20), p.border));
            EXPECT_TRUE(colourNear(along(0), p.text));  // the thumb's inside
            EXPECT_TRUE(colourNear(along(7), c.enabled ? p.accent : p.textFaint));  // its outline, 2 px inside the circle
            // At 9 px the sample is already outside the thumb, back on the unfilled track.
            EXPECT_TRUE(colourNear(along(9), p.border));
            // The track is 4 px thick: nothing 3 px beside its centre line.
            const int far = juce::roundToInt(horizontal ? thumb + 20.0f : thumb - 20.0f);
            const auto beside = horizontal ? image.getPixelAt(far, 18) : image.getPixelAt(18, far);
            EXPECT_TRUE(colourNear(beside, juce::Colours::transparentBlack));
        }
    }
}

TEST_F(LookAndFeelTest, ScrollBarDrawsOnlyAnInsetThumb)
{
    for (const bool dark : {false, true})
    {
        usePalette(dark);
        for (const bool vertical : {true, false})
            for (const bool over : {false, true})
            {
                SCOPED_TRACE(juce::String(dark ? "dark" : "light") + (vertical ? " vertical" : " horizontal") +
                             (over ? " hovered" : ""));
                juce::ScrollBar bar(vertical);
                const int width = vertical ? 12 : 200, height = vertical ? 200 : 12;
                bar.setSize(width, height);
                // The thumb from 40 to 100 along the bar.
                const auto image = paintInto(width, height, [&](juce::Graphics& g)
                                             { look.drawScrollbar(g, bar, 0, 0, width, height, vertical, 40, 60, over,
                                                                  false); });
                // Positions are given as (along, across) and mapped to x and y by orientation, so
                // one set of sample points covers both bars.
                const auto at = [&](int along, int across)
                { return vertical ? image.getPixelAt(across, along) : image.getPixelAt(along, across); };
                // A hovered thumb is drawn in textFaint and a resting one in border.
                const auto thumb = over ? palette().textFaint : palette().border;
                EXPECT_TRUE(colourNear(at(70, 6), thumb));
                EXPECT_TRUE(colourNear(at(70, 3), thumb));
                // Beside the thumb (the 3 px inset) and before and after it: nothing, no track.
                const std::pair<int, int> empty[] = {{70, 2}, {70, 9}, {20, 6}, {150, 6}};
                for (const auto& [along, across] : empty)
                    EXPECT_TRUE(colourNear(at(along, across), juce::Colours::transparentBlack))
                        << along << ", " << across;
            }
    }
}

TEST_F(LookAndFeelTest, TextsTheUserCannotEditAreShownTranslated)
{
    // Each helper returns a factory, so one case table can build three components of the same kind
    // with different texts.
    const auto label = [](bool single, bool dbl)
    {
        return [single, dbl](const juce::String& text) -> std::unique_ptr<juce::Component>
        {
            auto made = std::make_unique<juce::Label>(juce::String(), text);
            made->setFont(uiFont(15.0f));
            made->setEditable(single, dbl);
            made->setSize(260, 24);
            return made;
        };
    };
    const auto combo = [](bool editable)
    {
        return [editable](const juce::String& text) -> std::unique_ptr<juce::Component>
        {
            auto made = std::make_unique<juce::ComboBox>();
            made->addItem(text, 1);
            made->setSelectedId(1, juce::dontSendNotification);
            made->setEditableText(editable);
            made->setSize(260, 28);
            return made;
        };
    };
    const auto toggle = [](const juce::String& text) -> std::unique_ptr<juce::Component>
    {
        auto made = std::make_unique<juce::ToggleButton>(text);
        made->setSize(260, 24);
        return made;
    };
    const auto button = [](const juce::String& text) -> std::unique_ptr<juce::Component>
    {
        auto made = std::make_unique<juce::TextButton>(text);
        made->setSize(260, 30);
        return made;
    };
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>(const juce::String&)> make;
        bool translated;
    };
    // Only controls the user cannot type into are expected to show the translated text. Labels
    // editable by click or double click, and combo boxes with editable text, show the raw text.
    const Case cases[] = {
        {"label", label(false, false), true},
        {"label edited on a click", label(true, false), false},
        {"label edited on a double click", label(false, true), false},
        {"combo box", combo(false), true},
        {"combo box with editable text", combo(true), false},
        {"switch", toggle, true},
        {"text button", button, true},
    };
    const auto german = u8("Mehr W\xc3\xa4rme und K\xc3\xb6rper."), english = juce::String("More warmth and body.");
    // English is chosen, so each German text that has an entry is expected to be drawn as its
    // English counterpart.
    setLanguage("en");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case builds three components: one from the German text, one from the English text
        // and one with empty text.
        auto shown = c.make(german), inEnglish = c.make(english), empty = c.make({});
        const auto image = snapshot(*shown), englishImage = snapshot(*inEnglish);
        // Checking the English picture against the empty one makes sure text is actually drawn.
        // Otherwise the equality in the next check could hold merely because nothing was painted.
        EXPECT_FALSE(samePixels(englishImage, snapshot(*empty)));  // the text is drawn at all
        // The German control must look pixel for pixel like the English one exactly when its text
        // is translated. Non-editable controls show the translation, and editable ones keep the
        // German.
        EXPECT_EQ(samePixels(image, englishImage), c.translated);
    }
}

TEST_F(LookAndFeelTest, LabelKeepsItsFontUnsqueezedAndDrawsNoOutline)
{
    const juce::String text = "Kein PipeWire-Server erreichbar.";
    const auto font = uiFont(15.0f);
    // This makes sure the text is wider than the 150 px label, so the narrow label really has to
    // cut it short.
    ASSERT_GT(juce::GlyphArrangement::getStringWidth(font, text), 150.0f);
    const auto make = [&](int width)
    {
        auto label = std::make_unique<juce::Label>(juce::String(), text);
        label->setFont(font);
        label->setJustificationType(juce::Justification::centredLeft);
        // A minimum horizontal scale of 0.5 would normally let the label squeeze the text. The
        // first 80 px matching the wide label shows the glyphs were not narrowed.
        label->setMinimumHorizontalScale(0.5f);
        // A red outline colour is set on purpose, so that any red pixel would mean an outline was
        // drawn.
        label->setColour(juce::Label::outlineColourId, juce::Colours::red);
        label->setSize(width, 24);
        return label;
    };
    // Too narrow for the text: cut short, but its start is drawn exactly as in a wide label.
    const auto wide = make(400), narrow = make(150);
    const auto wideImage = snapshot(*wide), narrowImage = snapshot(*narrow);
    EXPECT_TRUE(samePixels(wideImage, narrowImage, {0, 0, 80, 24}));
    // Across the full 150 px the two pictures differ, because the narrow label ends the text
    // earlier.
    EXPECT_FALSE(samePixels(wideImage, narrowImage, {0, 0, 150, 24}));
    EXPECT_EQ(countNear(wideImage, wideImage.getBounds(), juce::Colours::red), 0);
    EXPECT_EQ(countNear(narrowImage, narrowImage.getBounds(), juce::Colours::red), 0);
}

TEST_F(LookAndFeelTest, DisabledLabelTextIsHalfTransparent)
{
    struct Case
    {
        const char* name;
        bool enabled, parentEnabled;
        int alpha;
    };
    // A disabled label, or a label inside a disabled parent, is expected to reach about half
    // opacity: 128 of 255, within 2.
    const Case cases[] = {
        {"enabled", true, true, 255},
        {"disabled", false, true, 128},
        {"parent disabled", true, false, 128},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Component parent;
        juce::Label label({}, "Klarheit");
        parent.setSize(120, 24);
        parent.addAndMakeVisible(label);
        label.setBounds(parent.getLocalBounds());
        label.setFont(uiFont(16.0f, true));
        label.setEnabled(c.enabled);
        parent.setEnabled(c.parentEnabled);
        // The parent is snapshotted so its disabled state is part of the picture.
        const auto image = snapshot(parent);
        const auto strongest = strongestPixel(image, image.getBounds());
        EXPECT_NEAR(strongest.getAlpha(), c.alpha, 2);
        // withAlpha(1.0f) removes the transparency so only the hue is compared with the palette's
        // text colour.
        EXPECT_TRUE(colourNear(strongest.withAlpha(1.0f), palette().text));
    }
}

TEST_F(LookAndFeelTest, ComboTextAndSliderValuesUseTheInterfaceFont)
{
    juce::ComboBox box;
    // Giving the combo box a size makes it lay out its child label, which the next line then
    // finds.
    box.setSize(200, 28);
    auto* boxLabel = childOfType<juce::Label>(box);
    ASSERT_NE(boxLabel, nullptr);
    // The fonts are compared exactly, so size and style must both match uiFont's result.
    EXPECT_EQ(boxLabel->getFont(), uiFont(14.0f));

    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setSize(80, 90);
    // The first child Label of a slider with a text box is its value box.
    auto* valueBox = childOfType<juce::Label>(knob);
    ASSERT_NE(valueBox, nullptr);
    EXPECT_EQ(valueBox->getFont(), uiFont(13.0f));
    EXPECT_EQ(valueBox->findColour(juce::Label::textColourId), palette().textDim);
    EXPECT_TRUE(valueBox->findColour(juce::Label::outlineColourId).isTransparent());
    EXPECT_TRUE(valueBox->findColour(juce::Label::backgroundColourId).isTransparent());
}

TEST_F(LookAndFeelTest, ComboBoxIsARoundedBoxWithAChevron)
{
    for (const bool dark : {false, true})
    {
        usePalette(dark);
        const auto& p = palette();
        SCOPED_TRACE(dark ? "dark" : "light");
        juce::ComboBox box;
        box.setSize(200, 28);
        const auto image = snapshot(box);
        // (100, 14) is the middle of the 200 × 28 box, and (100, 0) is its top edge.
        EXPECT_TRUE(colourNear(image.getPixelAt(100, 14), p.control));
        EXPECT_TRUE(colourNear(image.getPixelAt(100, 0), p.border));
        // A square corner would cover pixel (0, 0). It must stay transparent for the corner to
        // count as rounded.
        EXPECT_TRUE(colourNear(image.getPixelAt(0, 0), juce::Colours::transparentBlack));  // a rounded corner
        // The chevron's tip at (182, 16.5) in textDim; its open side above stays the box's colour.
        EXPECT_TRUE(colourNear(image.getPixelAt(182, 16), p.textDim));
        // Five pixels above the tip is inside the chevron's open side and must still show the
        // fill.
        EXPECT_TRUE(colourNear(image.getPixelAt(182, 11), p.control));
    }
}

TEST_F(LookAndFeelTest, MenuItemsAndTipsAreTheFrameworksWithTheTranslatedText)
{
    const auto german = u8("Ger\xc3\xa4t konnte nicht ge\xc3\xb6" "ffnet werden."),
               english = juce::String("Device could not be opened.");
    setLanguage("en");
    // The framework's own versions, called on the same object with the same colours.
    juce::LookAndFeel_V4& framework = look;

    int width = 0, height = 0, frameworkWidth = 0, frameworkHeight = 0, germanWidth = 0, germanHeight = 0;
    // The look is given German and the base version English. Equal results mean the look measures
    // the translated text.
    look.getIdealPopupMenuItemSize(german, false, -1, width, height);
    framework.juce::LookAndFeel_V4::getIdealPopupMenuItemSize(english, false, -1, frameworkWidth, frameworkHeight);
    EXPECT_EQ(width, frameworkWidth);
    EXPECT_EQ(height, frameworkHeight);
    // The base version given German is expected to be more than 20 px wider. This shows the two
    // texts really differ in width, so the equal sizes above are not a coincidence.
    framework.juce::LookAndFeel_V4::getIdealPopupMenuItemSize(german, false, -1, germanWidth, germanHeight);
    EXPECT_GT(germanWidth, width + 20);

    const juce::Rectangle<int> screen(0, 0, 1600, 900);
    // The tooltip is placed at (300, 300) on a 1600 × 900 screen, and its bounds must come out the
    // same as the base version's for the English text.
    EXPECT_EQ(look.getTooltipBounds(german, {300, 300}, screen),
              framework.juce::LookAndFeel_V4::getTooltipBounds(english, {300, 300}, screen));

    for (const bool highlighted : {false, true})
    {
        SCOPED_TRACE(highlighted ? "highlighted item" : "item");
        const auto item = paintInto(260, 24, [&](juce::Graphics& g)
                                    { look.drawPopupMenuItem(g, {0, 0, 260, 24}, false, true, highlighted, false, false,
                                                             german, {}, nullptr, nullptr); });
        const auto frameworkItem = paintInto(260, 24, [&](juce::Graphics& g)
                                             { framework.juce::LookAndFeel_V4::drawPopupMenuItem(
                                                   g, {0, 0, 260, 24}, false, true, highlighted, false, false, english,
                                                   {}, nullptr, nullptr); });
        // Both the plain and the highlighted item must match the base drawing exactly, so only the
        // text is replaced.
        EXPECT_TRUE(samePixels(item, frameworkItem));
    }
    const auto tip = paintInto(240, 24, [&](juce::Graphics& g) { look.drawTooltip(g, german, 240, 24); });
    const auto frameworkTip = paintInto(240, 24, [&](juce::Graphics& g)
                                        { framework.juce::LookAndFeel_V4::drawTooltip(g, english, 240, 24); });
    EXPECT_TRUE(samePixels(tip, frameworkTip));
}

// Every standard control in its usual sizes and states, on the page background.
class ControlSheet : public juce::Component
{
public:
    // Each add() returns the new control by reference, so setters can be chained or applied
    // afterwards. The bounds are fixed pixel positions on the sheet.
    ControlSheet()
    {
        add<juce::TextButton>({20, 20, 150, 32}, "Speichern");
        add<juce::TextButton>({180, 20, 150, 32}, "Aktiv").setToggleState(true, juce::dontSendNotification);
        add<juce::TextButton>({340, 20, 150, 32}, "Gesperrt").setEnabled(false);
        // The 120 × 44 button gets text longer than one line fits, to show how long button text is
        // handled.
        add<juce::TextButton>({500, 20, 120, 44}, "Sicherung wiederherstellen");

        auto& monitoring = add<juce::ToggleButton>({20, 76, 200, 24}, u8("Mith\xc3\xb6ren"));
        monitoring.setToggleState(true, juce::dontSendNotification);
        add<juce::ToggleButton>({20, 104, 200, 24}, "Spektrum zeigen");
        auto& disabledOn = add<juce::ToggleButton>({240, 76, 200, 24}, "Gesperrt, an");
        disabledOn.setToggleState(true, juce::dontSendNotification);
        disabledOn.setEnabled(false);
        add<juce::ToggleButton>({240, 104, 200, 24}, "Gesperrt, aus").setEnabled(false);
        add<juce::ToggleButton>({460, 72, 160, 40}, u8("Rauschunterdr\xc3\xbc" "ckung f\xc3\xbcr laute Umgebungen"));

        auto& presets = add<juce::ComboBox>({20, 144, 240, 30});
        // addItemList numbers the items from the given first ID, so the two presets get IDs 1 and
        // 2.
        presets.addItemList({u8("Preset w\xc3\xa4hlen ..."), "Broadcast"}, 1);
        presets.setSelectedId(1, juce::dontSendNotification);
        auto& locked = add<juce::ComboBox>({280, 144, 180, 30});
        locked.addItem("Breitband", 1);
        locked.setSelectedId(1, juce::dontSendNotification);
        locked.setEnabled(false);

        addLabel({20, 186, 220, 22}, "Eingang").setFont(uiFont(15.0f, true));
        addLabel({250, 186, 220, 22}, "Rauschboden").setEnabled(false);
        // The 140 px label is narrower than its text and has a minimum scale set, showing how a
        // cut label looks.
        auto& cut = addLabel({480, 186, 140, 22}, "Latenz (gemessen/berechnet)");
        cut.setMinimumHorizontalScale(0.5f);

        using juce::Slider;
        auto& horizontal = add<Slider>({20, 220, 280, 24}, Slider::LinearHorizontal, Slider::NoTextBox);
        horizontal.setRange(0.0, 100.0);
        horizontal.setValue(35.0);
        auto& volume = add<Slider>({20, 254, 300, 24}, Slider::LinearHorizontal, Slider::TextBoxRight);
        // The value box sits right of the slider at 60 × 20. false leaves it editable.
        volume.setTextBoxStyle(Slider::TextBoxRight, false, 60, 20);
        volume.setRange(0.0, 100.0, 1.0);
        volume.setTextValueSuffix(" %");
        volume.setValue(80.0);
        auto& off = add<Slider>({20, 288, 280, 24}, Slider::LinearHorizontal, Slider::NoTextBox);
        off.setRange(0.0, 100.0);
        off.setValue(60.0);
        off.setEnabled(false);
        auto& upright = add<Slider>({340, 220, 30, 110}, Slider::LinearVertical, Slider::NoTextBox);
        upright.setRange(0.0, 1.0);
        upright.setValue(0.7);

        // Six knobs sit 90 px apart from x 20 to x 470 and end at x 550. The small 40 × 40 knob at
        // x 560 follows them. The knobs cover the minimum, mid values, a bipolar zero, both
        // bipolar directions and a disabled knob.
        const struct
        {
            double minimum, maximum, value;
            bool enabled;
        } knobs[] = {{0.0, 10.0, 0.0, true},
                     {0.0, 10.0, 6.5, true},
                     {-18.0, 18.0, 0.0, true},
                     {-18.0, 18.0, 7.5, true},
                     {-18.0, 18.0, -12.0, true},
                     {0.0, 10.0, 4.0, false}};
        int x = 20;
        for (const auto& k : knobs)
        {
            auto& knob = add<Slider>({x, 340, 80, 70}, Slider::RotaryHorizontalVerticalDrag,
                                           Slider::TextBoxBelow);
            knob.setTextBoxStyle(Slider::TextBoxBelow, false, 80, 18);
            knob.setRange(k.minimum, k.maximum, 0.1);
            knob.setValue(k.value);
            knob.setEnabled(k.enabled);
            x += 90;
        }
        add<Slider>({560, 340, 40, 40}, Slider::RotaryHorizontalVerticalDrag, Slider::NoTextBox)
            .setValue(0.3);

        auto& vertical = add<juce::ScrollBar>({640, 20, 12, 300}, true);
        vertical.setRangeLimits(0.0, 100.0);
        // A range of 0..100 with 20..30 visible gives a thumb a tenth the length of the vertical
        // bar. The horizontal bar shows 0..40, so its thumb starts at the very beginning.
        vertical.setCurrentRange(20.0, 30.0);
        auto& horizontalBar = add<juce::ScrollBar>({380, 300, 240, 12}, false);
        horizontalBar.setRangeLimits(0.0, 100.0);
        horizontalBar.setCurrentRange(0.0, 40.0);

        // At 680 × 430 the sheet holds every control. The rightmost, the vertical scroll bar, ends
        // at x 652, and the knobs end at y 410.
        setSize(680, 430);
    }

    void paint(juce::Graphics& g) override { g.fillAll(palette().background); }

private:
    template <typename ComponentType, typename... Args>
    ComponentType& add(juce::Rectangle<int> bounds, Args&&... args)
    {
        // The new control is owned by `controls`, which deletes it when the sheet is destroyed.
        // addAndMakeVisible only attaches it as a child.
        auto* made = new ComponentType(std::forward<Args>(args)...);
        controls.add(made);
        addAndMakeVisible(made);
        made->setBounds(bounds);
        return *made;
    }

    juce::Label& addLabel(juce::Rectangle<int> bounds, const juce::String& text)
    {
        // The label's name is left empty, and the text is what it shows.
        return add<juce::Label>(bounds, juce::String(), text);
    }

    juce::OwnedArray<juce::Component> controls;
};

TEST_F(LookAndFeelTest, AUserAccentIsReadFromItsTextAndGetsASecondAccentBesideIt)
{
    struct Case
    {
        const char* stored;
        bool taken;
    };
    // Only a # followed by exactly six hex digits is taken, in either case. Five or seven digits,
    // or empty text, leave the accent unchanged from 0xFF16A34A.
    for (const auto& c : {Case{"#16A34A", true}, Case{"#16a34a", true}, Case{"#16A34", false}, Case{"", false}, Case{"#16A34A0", false}})
    {
        setPaletteFromSettings("light", c.stored);
        // The accent is compared exactly, so the parsed colour must be fully opaque.
        EXPECT_EQ(palette().accent == juce::Colour(0xFF16A34Au), c.taken) << c.stored;
    }
    // The second accent: the hue turned on by 0.08, a little darker in the light theme and
    // brighter in the dark one.
    for (const bool dark : {false, true})
    {
        setPaletteFromSettings(dark ? "dark" : "light", "#2F7CF6");
        const auto accent = palette().accent, second = palette().accent2;
        // fmod wraps the turned hue back into 0..1; for example, 0.95 + 0.08 becomes 0.03. The
        // tolerance of 0.01 allows for rounding on conversion.
        EXPECT_NEAR(second.getHue(), std::fmod(accent.getHue() + 0.08f, 1.0f), 0.01f) << dark;
        // The second accent must be brighter than the accent only in the dark theme, and darker in
        // the light one.
        EXPECT_EQ(second.getBrightness() > accent.getBrightness(), dark) << dark;
    }
    // The default palette is restored directly, since this test bypassed usePalette.
    setPalette(false, {});
}

TEST_F(LookAndFeelTest, ButtonTextStaysReadableOnAnyAccent)
{
    // A button in each swatch colour: its text is white on a dark fill and dark on a light one.
    for (const juce::uint32 fill : {0xFF6D4AFFu, 0xFFE8A317u, 0xFF111827u, 0xFF0EA5A4u, 0xFFFFFFFFu})
    {
        usePalette(false);
        // A row of wide W glyphs puts plenty of ink in the scanned area.
        juce::TextButton button("WWWWWWWWWW");
        button.setColour(juce::TextButton::buttonColourId, juce::Colour(fill));
        button.setSize(240, 40);
        const auto image = snapshot(button);
        // The pixel of the text farthest in brightness from the fill.
        float contrast = 0.0f;
        // The scan covers x 20..219 and y 10..29 of the 240 × 40 button, which is the middle band
        // where the text sits.
        for (int y = 10; y < 30; ++y)
            for (int x = 20; x < 220; ++x)
                contrast = std::max(contrast, std::abs(image.getPixelAt(x, y).getPerceivedBrightness() - juce::Colour(fill).getPerceivedBrightness()));
        // The perceived brightness of some text pixel must differ from the fill's by more than
        // 0.45. On pure white, that means dark text.
        EXPECT_GT(contrast, 0.45f) << juce::Colour(fill).toDisplayString(false);
    }
}

// A picture maker, not a test: it writes every control for people to look at.
TEST_F(LookAndFeelTest, PictureMakerSheetOfEveryControlInBothThemes)
{
    const auto folder = test::shotsFolder("look-shots");
    ASSERT_TRUE(folder.createDirectory());
    for (const bool dark : {false, true})
    {
        usePalette(dark);
        ControlSheet sheet;
        // At scale 2 the 680 × 430 sheet becomes a 1360 × 860 image.
        const auto image = sheet.createComponentSnapshot(sheet.getLocalBounds(), true, 2.0f);
        const auto file = folder.getChildFile(dark ? "controls-dark.png" : "controls-light.png");
        // A FileOutputStream opened on an existing file writes at its end, so the old picture is
        // deleted first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE(png.writeImageToStream(image, out));
        // The stream is flushed before the size is read, so getSize sees the bytes written.
        out.flush();
        // More than 1000 bytes on disk shows the PNG holds a real picture rather than an empty
        // one.
        EXPECT_GT(file.getSize(), 1000);
    }
}

}  // namespace
}  // namespace vrn::ui
