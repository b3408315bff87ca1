/*
 * Serves as the base of each page: a viewport with only a vertical scrollbar shows a content
 * component that subclasses fill through layoutContent. The page listens to AppState, and on each
 * general change runs its bindings in order and then pageStateChanged.
 */
#include "ui/Page.h"

#include "translation/Translation.h"
#include "ui/components/WheelScroll.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

Page::Page(AppState& appState) : state(appState)
{
    viewport.setScrollBarsShown(true, false);
    viewport.setScrollBarThickness(10);
    // The content is a member, so the viewport must not delete it.
    viewport.setViewedComponent(&contentComponent, false);
    addAndMakeVisible(viewport);
    state.addListener(this);
}

Page::~Page()
{
    state.removeListener(this);
}

void Page::stateChanged()
{
    for (const auto& binding : bindings)
        binding();
    pageStateChanged();
}

void Page::ScrollArea::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto before = getViewPosition();
    // Only a wheel step that actually moved the view is noted, so wheel steps at either scroll end
    // are not counted.
    juce::Viewport::mouseWheelMove(e, wheel);
    if (getViewPosition() != before)
        wheelScroll::noteScrolled();
}

void Page::ScrollArea::paintOverChildren(juce::Graphics& g)
{
    if (!hasKeyboardFocus(false))
        return;
    g.setColour(palette().accent);
    g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(1.0f), 6.0f, 2.0f);
}

void Page::resized()
{
    viewport.setBounds(getLocalBounds());
    // The 10 px scrollbar is subtracted from the width. The content is at least 600 px wide and at
    // least as tall as the view.
    const int width = std::max(600, viewport.getWidth() - 10);
    const int height = std::max(layoutContent(width), viewport.getHeight());
    contentComponent.setSize(width, height);
}

PendingPage::PendingPage(AppState& appState, juce::String pageTitle) : Page(appState), title(std::move(pageTitle))
{
    // The placeholder content takes no clicks, neither itself nor for children.
    content().setInterceptsMouseClicks(false, false);
}

void PendingPage::paint(juce::Graphics& g)
{
    g.setColour(palette().text);
    g.setFont(uiFont(24.0f, true));
    g.drawFittedText(tr(title), getLocalBounds().reduced(24, 20).removeFromTop(34), juce::Justification::centredLeft, 1);
}

}  // namespace vrn::ui
