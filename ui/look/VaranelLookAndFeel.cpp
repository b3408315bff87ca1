/*
 * Styles the framework's widgets from the palette and translates their visible text. applyColours
 * copies palette entries into the colour scheme and colour identifiers at the moment it is called,
 * while most draw methods read palette() afresh on every paint. Text goes through tr at draw time
 * for buttons, labels, popup items, tooltips and alert boxes. Where the framework measures text
 * before drawing it, as for popup items and tooltips, the measuring override translates too, so
 * sizes fit the drawn words. createAlertWindow enlarges each box and marks it, and drawAlertBox
 * reads that mark to shift the box's content.
 */
#include "ui/look/VaranelLookAndFeel.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace vrn::ui
{

juce::Font uiFont(float height, bool bold)
{
    // Every custom-drawn text in these files gets its font here, at the given height, bold or
    // plain.
    return juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
}

VaranelLookAndFeel::VaranelLookAndFeel()
{
    applyColours();
}

void VaranelLookAndFeel::applyColours()
{
    const auto& p = palette();
    const auto white = juce::Colours::white;
    // The accent at alpha 0x59 of 0xFF, about 35%, for selected text and highlighted menu items.
    const auto highlight = p.accent.withAlpha(static_cast<juce::uint8>(0x59));
    // The scheme's order is window background, widget background, menu background, outline,
    // default text, default fill, highlighted text, highlighted fill and menu text. Highlighted
    // text is white in dark and the normal text colour in light.
    setColourScheme({p.background, p.control, p.card, p.border, p.text, p.accent, p.dark ? white : p.text, highlight,
                     p.text});

    // The table is applied after the scheme so its entries override the scheme's. The colours are
    // copied at this point, so after setPalette this must run again for framework widgets to
    // change.
    const std::pair<int, juce::Colour> table[] = {
        {juce::ResizableWindow::backgroundColourId, p.background},
        {juce::Label::textColourId, p.text},
        {juce::TextButton::buttonColourId, p.control},
        {juce::TextButton::buttonOnColourId, p.accent},
        {juce::TextButton::textColourOffId, p.text},
        {juce::TextButton::textColourOnId, white},
        {juce::ComboBox::backgroundColourId, p.control},
        {juce::ComboBox::outlineColourId, p.border},
        {juce::ComboBox::textColourId, p.text},
        {juce::ComboBox::arrowColourId, p.textDim},
        {juce::PopupMenu::backgroundColourId, p.card},
        {juce::PopupMenu::highlightedBackgroundColourId, highlight},
        {juce::Slider::textBoxTextColourId, p.text},
        {juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack},
        {juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack},
        {juce::Slider::rotarySliderFillColourId, p.accent},
        {juce::Slider::trackColourId, p.accent},
        {juce::TextEditor::backgroundColourId, p.control},
        {juce::TextEditor::outlineColourId, p.border},
        {juce::TextEditor::focusedOutlineColourId, p.accent},
        {juce::TextEditor::textColourId, p.text},
        {juce::ListBox::backgroundColourId, p.card},
        {juce::ListBox::outlineColourId, p.border},
        {juce::ScrollBar::thumbColourId, p.border},
        {juce::ToggleButton::textColourId, p.text},
        {juce::TooltipWindow::backgroundColourId, p.control},
        {juce::TooltipWindow::textColourId, p.text},
        {juce::ProgressBar::backgroundColourId, p.control},
        {juce::ProgressBar::foregroundColourId, p.accent},
        {juce::AlertWindow::backgroundColourId, p.card},
        {juce::AlertWindow::textColourId, p.text},
        {juce::AlertWindow::outlineColourId, p.border},
    };
    for (const auto& [id, colour] : table)
        setColour(id, colour);
}

namespace
{

float perceivedBrightness(juce::Colour c)
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // A weighted root of the squared channels: white gives 1, black 0, pure red about 0.49 and
    // pure green about 0.83.
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

bool isDisabled(const juce::Component& component)
{
    return !component.isEnabled();  // also false when a parent is disabled
}

// The component's bounds less half a pixel all round, so that a 1 px outline lies on whole pixels.
juce::Rectangle<float> outlineArea(const juce::Component& component)
{
    return component.getLocalBounds().toFloat().reduced(0.5f);
}

// The rounded box of buttons and combo boxes: filled, then outlined 1 px.
void drawRoundedBox(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour outline)
{
    g.setColour(fill);
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(outline);
    g.drawRoundedRectangle(area, 6.0f, 1.0f);
}

// Lines with curved joints and rounded ends, for arcs and the chevron.
juce::PathStrokeType roundStroke(float thickness)
{
    return {thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// An arc around centre; angles in radians clockwise from twelve o'clock, either way round.
juce::Path arc(juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    // The final true starts a new subpath, so each arc is a single open stroke.
    path.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}

// Where a rotary slider's value arc starts: at the start angle, or for a range on both sides of
// 0 at the angle of 0, so that bipolar controls fill from their centre.
float arcOrigin(juce::Slider& slider, float startAngle, float endAngle)
{
    const auto range = slider.getRange();
    // A range that does not cross 0, including one that ends at 0, fills from the start angle.
    if (range.getStart() >= 0.0 || range.getEnd() <= 0.0)
        return startAngle;
    // For a range of −12…12, 0 lies at proportion 0.5, so the fill starts halfway between the two
    // angles.
    return startAngle + static_cast<float>(slider.valueToProportionOfLength(0.0)) * (endAngle - startAngle);
}

// The keyboard focus: a ring in the accent colour just inside the control.
void drawFocusRing(juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    g.setColour(palette().accent);
    // Inset by 1 px so the 2 px line stays inside the control's edge.
    g.drawRoundedRectangle(area.reduced(1.0f), radius, 2.0f);
}

}  // namespace

void VaranelLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool vertical, int thumbStart, int thumbSize, bool over, bool)
{
    // Only the thumb is drawn, inset 3 px from both long sides of the bar.
    const auto thumb = vertical ? juce::Rectangle<int>(x + 3, thumbStart, width - 6, thumbSize)
                                : juce::Rectangle<int>(thumbStart, y + 3, thumbSize, height - 6);
    g.setColour(over ? palette().textFaint : palette().border);
    g.fillRoundedRectangle(thumb.toFloat(), 3.0f);
}

void VaranelLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool over, bool down)
{
    const auto area = outlineArea(button);
    // A button with no area draws nothing.
    if (area.isEmpty())
        return;
    // A toggled button takes the on colour whatever background is passed in.
    auto base = button.getToggleState() ? button.findColour(juce::TextButton::buttonOnColourId) : background;
    // Disabled takes precedence over pressed, and pressed over hover.
    if (isDisabled(button))
        base = base.withMultipliedAlpha(0.5f);
    else if (down)
        base = base.darker(0.2f);
    else if (over)
        base = base.brighter(0.12f);
    // A toggled button gets an outline lighter than its fill; the others get the plain border
    // colour.
    drawRoundedBox(g, area, base, button.getToggleState() ? base.brighter(0.3f) : palette().border);
    if (button.hasKeyboardFocus(false))
        drawFocusRing(g, area, 6.0f);
}

void VaranelLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    const auto background = button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    auto text = button.findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // Against a fully transparent background the text colour is kept as it is.
    if (!background.isTransparent())
    {
        const float back = perceivedBrightness(background);
        // When the two are less than 0.45 apart, the text becomes white on a dark background
        // (below 0.6) or the palette's text colour on a light one. Example: an accent background
        // at 0.5 with text at 0.8 is 0.3 apart, so the text turns white.
        if (std::abs(back - perceivedBrightness(text)) < 0.45f)
            text = back < 0.6f ? juce::Colours::white : palette().text;
    }
    if (isDisabled(button))
        text = text.withMultipliedAlpha(0.5f);
    g.setColour(text);
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // Leaves 8 px at each side and 2 px above and below; the text may wrap onto two lines.
    g.drawFittedText(tr(button.getButtonText()), 8, 2, button.getWidth() - 16, button.getHeight() - 4,
                     juce::Justification::centred, 2);
}

void VaranelLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool over, bool)
{
    const auto& p = palette();
    const bool on = button.getToggleState();
    const bool disabled = isDisabled(button);
    // The switch is 18 px tall and centred vertically.
    const float top = static_cast<float>(button.getHeight()) / 2.0f - 9.0f;

    auto track = on ? p.accent : over ? p.border.brighter(0.2f) : p.border;
    if (disabled)
        track = p.border.withAlpha(0.5f);
    g.setColour(track);
    // The track is 34×18 px from x 2, with fully round ends (radius 9).
    g.fillRoundedRectangle(2.0f, top, 34.0f, 18.0f, 9.0f);

    g.setColour(juce::Colours::white.withAlpha(disabled ? 0.5f : 1.0f));
    // A 14 px knob sits 2 px inside the track: at x 4 when off and at x 20 when on (2 + 34 − 2 −
    // 14).
    g.fillEllipse(on ? 20.0f : 4.0f, top + 2.0f, 14.0f, 14.0f);
    if (button.hasKeyboardFocus(false))
    {
        g.setColour(p.accent);
        // The focus ring lies 2 px outside the track on every side.
        g.drawRoundedRectangle(0.0f, top - 2.0f, 38.0f, 22.0f, 11.0f, 1.5f);
    }

    g.setColour(disabled ? p.textFaint : p.text);
    g.setFont(uiFont(14.0f));
    // Wrapped onto a second line or cut, never squeezed narrower.
    g.drawFittedText(tr(button.getButtonText()), 44, 0, button.getWidth() - 44, button.getHeight(),
                     juce::Justification::centredLeft, 2, 1.0f);
}

juce::AlertWindow* VaranelLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType icon,
                                                         int buttons, juce::Component* associated)
{
    // The strings are translated before the base class builds the box, so its layout is measured
    // on the translated text.
    auto* box = juce::LookAndFeel_V4::createAlertWindow(tr(title), tr(message), tr(button1), tr(button2), tr(button3),
                                                        icon, buttons, associated);
    if (box == nullptr)
        return nullptr;
    // The box grows by alertMargin on every side. The "enlarged" property tells drawAlertBox to
    // move its own content in by the same amount.
    box->setBounds(box->getBounds().expanded(alertMargin));
    box->getProperties().set("enlarged", true);
    // Only the text buttons move: right by alertMargin and down by alertMargin plus 15.
    for (int i = 0; i < box->getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::TextButton*>(box->getChildComponent(i)))
            button->setTopLeftPosition(button->getPosition() + juce::Point<int>(alertMargin, alertMargin + 15));
    return box;
}

void VaranelLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    const auto& p = palette();
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds, 8.0f);
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 8.0f, 1.0f);

    // Boxes made here are larger than the framework laid them out: their content moves in.
    const int shift = static_cast<bool>(alert.getProperties().getWithDefault("enlarged", false)) ? alertMargin : 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // A 52 px icon, 14 px in from the corner, moved in further when the box was enlarged.
        const juce::Rectangle<float> icon(static_cast<float>(shift + 14), static_cast<float>(shift + 14), 52.0f, 52.0f);
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;
        const auto colour = warning ? p.amber : p.accent;
        juce::Path shape;
        if (warning)
            shape.addTriangle(icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
        else
            shape.addEllipse(icon);
        // A translucent fill at 22% behind the mark, which is drawn in the full colour.
        g.setColour(colour.withAlpha(0.22f));
        g.fillPath(warning ? shape.createPathWithRoundedCorners(5.0f) : shape);
        g.setColour(colour);
        g.setFont(uiFont(30.0f, true));
        // "i" is shown only for the info icon; every other icon that is not a warning shows "?".
        const auto mark = warning ? juce::String("!") : type == juce::MessageBoxIconType::InfoIcon ? juce::String("i") : juce::String("?");
        // The "!" is lowered 12 px into the triangle's wider lower part.
        g.drawText(mark, icon.withTrimmedTop(warning ? 12.0f : 0.0f), juce::Justification::centred, false);
    }
    // Where the framework puts the text, moved in with the rest of the content.
    const int iconSpace = type != juce::MessageBoxIconType::NoIcon ? 80 : 0;
    juce::ignoreUnused(textArea);
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The text starts 80 px to the right when there is an icon and 30 px down. It stops 20 px plus
    // the button height above the bottom, and each offset grows by the enlargement.
    textLayout.draw(g, juce::Rectangle<int>(1 + iconSpace + shift, 30 + shift, alert.getWidth() - 2 - iconSpace - shift,
                                            alert.getHeight() - getAlertWindowButtonHeight() - 20 - shift)
                           .toFloat());
}

void VaranelLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool separator,
                                           bool active, bool highlighted, bool ticked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcut,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Translated here and in getIdealPopupMenuItemSize alike, so the item's measured width fits
    // the drawn text.
    juce::LookAndFeel_V4::drawPopupMenuItem(g, area, separator, active, highlighted, ticked, hasSubMenu, tr(text),
                                            shortcut, icon, textColour);
}

void VaranelLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool separator, int standardHeight,
                                                   int& idealWidth, int& idealHeight)
{
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize(tr(text), separator, standardHeight, idealWidth, idealHeight);
}

void VaranelLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto& p = palette();
    // hasKeyboardFocus(true) also counts focus in child components, so the outline shows the
    // accent while the box's own label is being typed in.
    drawRoundedBox(g, outlineArea(box), box.findColour(juce::ComboBox::backgroundColourId),
                   box.hasKeyboardFocus(true) ? p.accent : p.border);

    const float w = static_cast<float>(width), middle = static_cast<float>(height) / 2.0f;
    juce::Path chevron;
    // A downward chevron 8 px wide and 4.5 px tall, between 22 and 14 px from the right edge.
    chevron.startNewSubPath(w - 22.0f, middle - 2.0f);
    chevron.lineTo(w - 18.0f, middle + 2.5f);
    chevron.lineTo(w - 14.0f, middle - 2.0f);
    g.setColour(p.textDim);
    g.strokePath(chevron, roundStroke(1.6f));
}

void VaranelLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The placeholder is drawn at half the text colour's alpha.
    g.setColour(box.findColour(juce::ComboBox::textColourId).withMultipliedAlpha(0.5f));
    const auto font = getLabelFont(label);
    g.setFont(font);
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // It gets as many lines as whole font heights fit, at least one: a 40 px area with a 15 px
    // font gives 2. The scale of 1.0 means the text is never squeezed.
    g.drawFittedText(tr(box.getTextWhenNothingSelected()), area, label.getJustificationType(),
                     std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())), 1.0f);
}

void VaranelLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while the label is being edited; the editor then draws the
    // text itself.
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    if (label.isBeingEdited())
        return;
    const auto font = getLabelFont(label);
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    const int lines = std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight()));
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(isDisabled(label) ? 0.5f : 1.0f));
    g.setFont(font);
    // Editable labels and labels carrying shownAsIsProperty keep their text as it is; every other
    // label's text goes through tr.
    const bool asIs = label.isEditable() || static_cast<bool>(label.getProperties().getWithDefault(shownAsIsProperty, false));
    g.drawFittedText(asIs ? label.getText() : tr(label.getText()), area, label.getJustificationType(), lines, 1.0f);
}

void VaranelLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto& p = palette();
    const bool horizontal = slider.isHorizontal();
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat();
    // A 4 px track centred across the slider's bounds.
    const auto track = horizontal ? bounds.withSizeKeepingCentre(bounds.getWidth(), 4.0f)
                                  : bounds.withSizeKeepingCentre(4.0f, bounds.getHeight());
    g.setColour(p.border);
    g.fillRoundedRectangle(track, 2.0f);

    const auto trackColour = slider.findColour(juce::Slider::trackColourId);
    g.setColour(isDisabled(slider) ? p.textFaint : trackColour);
    // position is a pixel coordinate. A horizontal slider fills from the left end to it, a
    // vertical one from it down to the bottom.
    g.fillRoundedRectangle(horizontal ? track.withRight(position) : track.withTop(position), 2.0f);

    const auto thumbCentre = horizontal ? juce::Point<float>(position, track.getCentreY())
                                        : juce::Point<float>(track.getCentreX(), position);
    // A 16 px thumb centred on the value's position.
    const auto thumb = juce::Rectangle<float>(16.0f, 16.0f).withCentre(thumbCentre);
    g.setColour(p.text);
    g.fillEllipse(thumb);
    g.setColour(isDisabled(slider) ? p.textFaint : trackColour);  // a disabled slider shows no accent at all
    g.drawEllipse(thumb.reduced(1.0f), 2.0f);  // the outline inside the 16 px circle
    if (slider.hasKeyboardFocus(false))
    {
        g.setColour(p.accent);
        // When focused, a 1.5 px ring is drawn 3 px outside the thumb.
        g.drawEllipse(thumb.expanded(3.0f), 1.5f);
    }
}

void VaranelLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& p = palette();
    const bool disabled = isDisabled(slider);
    // Leaves a 4 px margin, and the knob fills the shorter side. A 64×64 slider gives radius 28, a
    // value arc at 25 and a body radius of 20.
    const auto area = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(4.0f);
    const float radius = std::min(area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    // position runs 0…1 along the travel, so the angle runs from startAngle to endAngle.
    const float angle = startAngle + position * (endAngle - startAngle);

    const float arcRadius = radius - 3.0f;
    g.setColour(p.border);
    // The whole travel is drawn first as the background arc.
    g.strokePath(arc(centre, arcRadius, startAngle, endAngle), roundStroke(3.5f));
    const float origin = arcOrigin(slider, startAngle, endAngle);
    if (std::abs(angle - origin) > 1.0e-4f)  // a vanishing arc would still show its round ends
    {
        g.setColour(disabled ? p.textFaint : slider.findColour(juce::Slider::rotarySliderFillColourId));
        g.strokePath(arc(centre, arcRadius, origin, angle), roundStroke(3.5f));
    }

    const float bodyRadius = radius - 8.0f;
    // With a radius of 8 px or less, only the arcs are drawn.
    if (bodyRadius <= 0.0f)
        return;
    const auto body = juce::Rectangle<float>(2.0f * bodyRadius, 2.0f * bodyRadius).withCentre(centre);
    // The body is lit from the top: a lighter control colour at the top fades to the card colour
    // at the bottom.
    g.setGradientFill(juce::ColourGradient::vertical(p.control.brighter(0.15f), body.getY(), p.card, body.getBottom()));
    g.fillEllipse(body);
    g.setColour(slider.hasKeyboardFocus(false) ? p.accent : p.border.brighter(0.1f));
    g.drawEllipse(body, slider.hasKeyboardFocus(false) ? 2.0f : 1.0f);

    // Drawn pointing up from the centre, then turned to the value's angle.
    juce::Path pointer;
    // The pointer starts 3 px inside the rim and runs 0.45 of the radius towards the centre. A
    // body radius of 20 gives y −17 to −8.
    pointer.addRoundedRectangle(-1.5f, 3.0f - bodyRadius, 3.0f, 0.45f * bodyRadius, 1.5f);
    g.setColour(disabled ? p.textFaint : p.text);
    // The pointer is rotated about the origin before it is moved to the centre, so it turns about
    // the knob's middle with the same angle convention as the arcs.
    g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(centre));
}

juce::Label* VaranelLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The framework's text box is restyled with small dim text and a transparent outline and
    // background.
    auto* box = juce::LookAndFeel_V4::createSliderTextBox(slider);
    box->setFont(uiFont(13.0f));
    box->setColour(juce::Label::textColourId, palette().textDim);
    box->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    return box;
}

juce::Rectangle<int> VaranelLookAndFeel::getTooltipBounds(const juce::String& text, juce::Point<int> screenPosition,
                                                          juce::Rectangle<int> parentArea)
{
    // Measured on the translated text, the same text drawTooltip paints.
    return juce::LookAndFeel_V4::getTooltipBounds(tr(text), screenPosition, parentArea);
}

void VaranelLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    juce::LookAndFeel_V4::drawTooltip(g, tr(text), width, height);
}

}  // namespace vrn::ui
