#include "ui/look/VaranelLookAndFeel.h"

#include "ui/Translation.h"
#include "ui/look/Palette.h"

#include <cmath>

namespace vrn::ui
{

juce::Font uiFont(float height, bool bold)
{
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
    const auto highlight = p.accent.withAlpha(static_cast<juce::uint8>(0x59));
    setColourScheme({p.background, p.control, p.card, p.border, p.text, p.accent, p.dark ? white : p.text, highlight,
                     p.text});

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
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

bool isDisabled(const juce::Component& component)
{
    return !component.isEnabled();  // also false when a parent is disabled
}

}  // namespace

void VaranelLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool over, bool down)
{
    const auto area = button.getLocalBounds().toFloat().reduced(0.5f);
    if (area.isEmpty())
        return;
    auto base = button.getToggleState() ? button.findColour(juce::TextButton::buttonOnColourId) : background;
    if (isDisabled(button))
        base = base.withMultipliedAlpha(0.5f);
    else if (down)
        base = base.darker(0.2f);
    else if (over)
        base = base.brighter(0.12f);
    g.setColour(base);
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(button.getToggleState() ? base.brighter(0.3f) : palette().border);
    g.drawRoundedRectangle(area, 6.0f, 1.0f);
}

void VaranelLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    const auto background = button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    auto text = button.findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (!background.isTransparent())
    {
        const float back = perceivedBrightness(background);
        if (std::abs(back - perceivedBrightness(text)) < 0.45f)
            text = back < 0.6f ? juce::Colours::white : palette().text;
    }
    if (isDisabled(button))
        text = text.withMultipliedAlpha(0.5f);
    g.setColour(text);
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(tr(button.getButtonText()), 8, 2, button.getWidth() - 16, button.getHeight() - 4,
                     juce::Justification::centred, 2);
}

juce::AlertWindow* VaranelLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType icon,
                                                         int buttons, juce::Component* associated)
{
    auto* box = juce::LookAndFeel_V4::createAlertWindow(tr(title), tr(message), tr(button1), tr(button2), tr(button3),
                                                        icon, buttons, associated);
    if (box == nullptr)
        return nullptr;
    box->setBounds(box->getBounds().expanded(25));
    for (int i = 0; i < box->getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::TextButton*>(box->getChildComponent(i)))
            button->setTopLeftPosition(button->getPosition() + juce::Point<int>(25, 40));
    return box;
}

}  // namespace vrn::ui
