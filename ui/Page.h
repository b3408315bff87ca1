#pragma once

// The base of every page: a vertically scrolling content area, the bindings that copy the state
// into the page's controls, and the refresh while the page is showing. Message thread only.

#include "state/AppState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vrn::ui
{

class Page : public juce::Component, public AppState::Listener
{
public:
    explicit Page(AppState& state);
    ~Page() override;

    std::function<void(int)> onNavigate;

    // About every 41 ms while the page is showing.
    virtual void tick() {}

    // The general change notification: every binding in the order added, then the page's own.
    void stateChanged() final;
    virtual void pageStateChanged() {}

    void resized() override;

    // A function that copies the state into one control; run in the order added.
    void addBinding(std::function<void()> binding) { bindings.push_back(std::move(binding)); }
    AppState& appState() { return state; }

protected:
    // Places the page's children inside the content component; returns the content's height.
    virtual int layoutContent(int width) = 0;

    juce::Component& content() { return contentComponent; }

    AppState& state;

private:
    // Notes the wheel steps that scroll the page (see WheelScroll.h).
    // With the keyboard focus (the arrow and page keys scroll it) it shows a frame.
    class ScrollArea : public juce::Viewport
    {
    public:
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paintOverChildren(juce::Graphics& g) override;
        void focusGained(FocusChangeType) override { repaint(); }
        void focusLost(FocusChangeType) override { repaint(); }
    };

    std::vector<std::function<void()>> bindings;
    ScrollArea viewport;
    juce::Component contentComponent;
};

// A page whose controls are still to come: its title and nothing else.
class PendingPage : public Page
{
public:
    PendingPage(AppState& state, juce::String title);
    void paint(juce::Graphics& g) override;

protected:
    int layoutContent(int) override { return 0; }

private:
    juce::String title;
};

}  // namespace vrn::ui
